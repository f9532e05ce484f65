// The whole interface a host compiles against: point the include path at
// include/ and include "sfplug/sfplug.h" (or the single headers it gathers).
#pragma once

#include "sfplug/auxiliary_object.h"
#include "sfplug/exports.h"
#include "sfplug/reader_stream.h"
#include "sfplug/records.h"
#include "sfplug/stream_provider.h"
#include "sfplug/waveformat.h"
#include "sfplug/writer_stream.h"
