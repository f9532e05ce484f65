// Template and control identifiers of the configuration dialog, shared by the
// dialog code and its templates (on Windows, by the module's resources).
#pragma once

inline constexpr int ConfigPageTemplateId = 101;
inline constexpr int ConfigBoxTemplateId = 102;

// Button 1 is the confirm button ("Applay" on the page, "OK" in the box).
inline constexpr int ConfirmButtonId = 1;
inline constexpr int CancelButtonId = 2;
inline constexpr int ProviderListId = 1000;
inline constexpr int RateListId = 1001;
inline constexpr int CodecListId = 1003;
