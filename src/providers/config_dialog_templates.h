// The two dialog templates of the configuration dialog, 101 (the page) and 102
// (the modal box). On Windows they are resources of the module, which the
// loader maps with it; elsewhere the module registers them with the window
// layer under its instance handle before it opens a dialog.
#pragma once

#include "platform/dialog_calls.h"
#include "providers/config_dialog_ids.h"

// Makes both templates known as resources of `instance` (the module's).
void register_config_dialog_templates(HINSTANCE instance);
