// The configuration dialog behind slot 8 of every provider: a provider, a rate
// with a channel count and a codec, chosen in the modal "Select codec
// format..." box (no host window) or on a page embedded in a host window, and
// handed to the host's callback on each confirmation.
#pragma once

#include <cstdint>

#include "sfplug/records.h"

// With no host window: runs the box; ResultOk after a confirmation (the
// callback has run once), ResultInvalidArgument after Cancel or the close
// command, or when the box could not be shown. With one: creates the page as
// its child, stores it through `pageWindow` (null when it could not be made)
// and answers at once, ResultOk or ResultFailed. `wantedRate` -1 means any
// rate; `wantedChannels` 1, 2 or -1 (either). A null callback is skipped.
ResultCode show_config_dialog(WindowHandle hostWindow, WindowHandle* pageWindow, const WAVEFORMATEX* source,
                              std::int32_t wantedRate, std::int32_t wantedChannels, ConfigCallback callback,
                              CallbackUser user);
