// Template and control identifiers of the configuration dialog, shared by the
// dialog code and its templates (both made from config_dialog_layout.h).
#pragma once

#include "providers/config_dialog_layout.h"

inline constexpr int ConfigPageTemplateId = SFPLUG_PAGE_TEMPLATE_ID;
inline constexpr int ConfigBoxTemplateId = SFPLUG_BOX_TEMPLATE_ID;

// Button 1 is the confirm button ("Applay" on the page, "OK" in the box).
inline constexpr int ConfirmButtonId = SFPLUG_CONFIRM_BUTTON_ID;
inline constexpr int CancelButtonId = SFPLUG_CANCEL_BUTTON_ID;
inline constexpr int ProviderListId = SFPLUG_PROVIDER_LIST_ID;
inline constexpr int RateListId = SFPLUG_RATE_LIST_ID;
inline constexpr int CodecListId = SFPLUG_CODEC_LIST_ID;
