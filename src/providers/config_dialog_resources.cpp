// The templates as resources of the module (Windows): the resource script,
// made from config_dialog_layout.h, is linked into the module, so there is
// nothing to register.
#include "providers/config_dialog_templates.h"

void register_config_dialog_templates(HINSTANCE) {}
