#include "providers/config_dialog_templates.h"

namespace {

using sfdialog::ControlTemplate;
using sfdialog::DialogTemplate;
using sfdialog::WindowKind;

constexpr DWORD listStyle = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
constexpr DWORD defaultButtonStyle = BS_DEFPUSHBUTTON | WS_TABSTOP;
constexpr DWORD buttonStyle = BS_PUSHBUTTON | WS_TABSTOP;
constexpr DWORD labelStyle = SS_RIGHT;
constexpr char fontName[] = "MS Sans Serif";
constexpr int fontPoints = 8;

// Sizes in dialog units; a list's height is that of its opened list.
const ControlTemplate pageControls[] = {
    {ConfirmButtonId, WindowKind::button, "Applay", defaultButtonStyle, 166, 66, 50, 14},
    {IDC_STATIC, WindowKind::label, "Provider name : ", labelStyle, 5, 10, 54, 8},
    {ProviderListId, WindowKind::list, "", listStyle, 63, 7, 154, 49},
    {IDC_STATIC, WindowKind::label, "Sampling rate : ", labelStyle, 8, 28, 51, 8},
    {RateListId, WindowKind::list, "", listStyle, 63, 25, 154, 79},
    {IDC_STATIC, WindowKind::label, "Codec : ", labelStyle, 16, 46, 43, 8},
    {CodecListId, WindowKind::list, "", listStyle, 63, 44, 154, 73},
};

const ControlTemplate boxControls[] = {
    {ConfirmButtonId, WindowKind::button, "OK", defaultButtonStyle, 173, 68, 50, 14},
    {CancelButtonId, WindowKind::button, "Cancel", buttonStyle, 120, 68, 50, 14},
    {IDC_STATIC, WindowKind::label, "Provider name : ", labelStyle, 7, 10, 61, 8},
    {ProviderListId, WindowKind::list, "", listStyle, 69, 7, 154, 49},
    {IDC_STATIC, WindowKind::label, "Sampling rate : ", labelStyle, 7, 28, 61, 8},
    {RateListId, WindowKind::list, "", listStyle, 69, 25, 154, 79},
    {IDC_STATIC, WindowKind::label, "Codec : ", labelStyle, 8, 46, 61, 8},
    {CodecListId, WindowKind::list, "", listStyle, 69, 44, 154, 73},
};

const DialogTemplate pageTemplate{WS_CHILD | DS_CONTROL | DS_SETFONT,
                                  "",
                                  fontName,
                                  fontPoints,
                                  0,
                                  0,
                                  222,
                                  87,
                                  pageControls,
                                  static_cast<int>(sizeof pageControls / sizeof pageControls[0])};

const DialogTemplate boxTemplate{WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
                                 "Select codec format...",
                                 fontName,
                                 fontPoints,
                                 0,
                                 0,
                                 230,
                                 89,
                                 boxControls,
                                 static_cast<int>(sizeof boxControls / sizeof boxControls[0])};

}  // namespace

const DialogTemplate& config_page_template() { return pageTemplate; }
const DialogTemplate& config_box_template() { return boxTemplate; }

void register_config_dialog_templates(HINSTANCE instance) {
  sfdialog::register_template(instance, ConfigPageTemplateId, pageTemplate);
  sfdialog::register_template(instance, ConfigBoxTemplateId, boxTemplate);
}
