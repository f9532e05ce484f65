// The configuration dialog behind slot 8 of every provider: a provider, a rate
// with a channel count and a codec, chosen in the modal "Select codec
// format..." box (no host window) or on a page embedded in a host window, and
// handed to the host's callback on each confirmation.
#pragma once

#include <cstdint>

#include "sfplug/records.h"

class StreamProvider;

// What the dialog lists and where its templates are found: the module's
// providers in their order, through two calls (null calls list none), and the
// module instance. The plug-in frame supplies it (set_config_dialog_source), so
// the dialog never calls the module's exports.
struct ConfigDialogSource {
  std::uint32_t (*providerCount)() = nullptr;
  StreamProvider* (*providerAt)(std::uint32_t index) = nullptr;
  void* instance = nullptr;
};

// With no host window: runs the box; ResultOk after a confirmation (the
// callback has run once), ResultInvalidArgument after Cancel or the close
// command, or when the box could not be shown. With one: creates the page as
// its child, stores it through `pageWindow` (null when it could not be made)
// and answers at once, ResultOk or ResultFailed. `wantedRate` -1 means any
// rate; `wantedChannels` 1, 2 or -1 (either). A null callback is skipped.
ResultCode show_config_dialog(const ConfigDialogSource& listed, WindowHandle hostWindow,
                              WindowHandle* pageWindow, const WAVEFORMATEX* source, std::int32_t wantedRate,
                              std::int32_t wantedChannels, ConfigCallback callback, CallbackUser user);
