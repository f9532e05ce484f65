// The two dialog templates of the configuration dialog, 101 (the page) and 102
// (the modal box), with their control identifiers. On Windows they are
// resources of the module; elsewhere the module registers them with the window
// layer under its instance handle before it opens a dialog.
#pragma once

#include "platform/dialog/dialog_layer.h"

inline constexpr int ConfigPageTemplateId = 101;
inline constexpr int ConfigBoxTemplateId = 102;

// Button 1 is the confirm button ("Applay" on the page, "OK" in the box).
inline constexpr int ConfirmButtonId = 1;
inline constexpr int CancelButtonId = 2;
inline constexpr int ProviderListId = 1000;
inline constexpr int RateListId = 1001;
inline constexpr int CodecListId = 1003;

const sfdialog::DialogTemplate& config_page_template();
const sfdialog::DialogTemplate& config_box_template();

// Makes both templates known as resources of `instance` (the module's).
void register_config_dialog_templates(HINSTANCE instance);
