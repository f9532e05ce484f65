// The whole interface a host compiles against: point the include path at
// include/ and include "sfplug/sfplug.h" (or the single headers it gathers).
//
// Every operation may be called from any thread; operations on different
// streams run concurrently. Two threads using one stream object at once must
// be serialised by the host, as with a file handle (see stream_provider.h).
#pragma once

#include "sfplug/auxiliary_object.h"
#include "sfplug/data_formats.h"
#include "sfplug/exports.h"
#include "sfplug/reader_stream.h"
#include "sfplug/records.h"
#include "sfplug/stream_provider.h"
#include "sfplug/waveformat.h"
#include "sfplug/writer_stream.h"
