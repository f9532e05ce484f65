// The templates for the window layer, made from config_dialog_layout.h (the
// same layout the module's resources are made from on Windows).
#include "providers/config_dialog_templates.h"

#include "platform/dialog/dialog_layer.h"

namespace {

using sfdialog::ControlTemplate;
using sfdialog::DialogTemplate;
using sfdialog::WindowKind;

// The control kinds of the layout, with the styles the resource script gives
// them.
struct ControlKind {
  WindowKind windowKind;
  DWORD style;
};
namespace kinds {
constexpr ControlKind DEFAULT_BUTTON{WindowKind::button, BS_DEFPUSHBUTTON | WS_TABSTOP};
constexpr ControlKind BUTTON{WindowKind::button, BS_PUSHBUTTON | WS_TABSTOP};
constexpr ControlKind LABEL{WindowKind::label, SS_RIGHT};
constexpr ControlKind LIST{WindowKind::list, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP};
}  // namespace kinds

#define SFPLUG_LAYER_CONTROL(kind, id, text, x, y, width, height) \
  ControlTemplate{id, kinds::kind.windowKind, text, kinds::kind.style, x, y, width, height},

const ControlTemplate pageControls[] = {SFPLUG_PAGE_CONTROLS(SFPLUG_LAYER_CONTROL)};
const ControlTemplate boxControls[] = {SFPLUG_BOX_CONTROLS(SFPLUG_LAYER_CONTROL)};

#undef SFPLUG_LAYER_CONTROL

const DialogTemplate pageTemplate{SFPLUG_PAGE_STYLE,
                                  SFPLUG_PAGE_CAPTION,
                                  SFPLUG_DIALOG_FONT_NAME,
                                  SFPLUG_DIALOG_FONT_POINTS,
                                  0,
                                  0,
                                  SFPLUG_PAGE_WIDTH,
                                  SFPLUG_PAGE_HEIGHT,
                                  pageControls,
                                  static_cast<int>(sizeof pageControls / sizeof pageControls[0])};

const DialogTemplate boxTemplate{SFPLUG_BOX_STYLE,
                                 SFPLUG_BOX_CAPTION,
                                 SFPLUG_DIALOG_FONT_NAME,
                                 SFPLUG_DIALOG_FONT_POINTS,
                                 0,
                                 0,
                                 SFPLUG_BOX_WIDTH,
                                 SFPLUG_BOX_HEIGHT,
                                 boxControls,
                                 static_cast<int>(sizeof boxControls / sizeof boxControls[0])};

}  // namespace

void register_config_dialog_templates(HINSTANCE instance) {
  sfdialog::register_template(instance, ConfigPageTemplateId, pageTemplate);
  sfdialog::register_template(instance, ConfigBoxTemplateId, boxTemplate);
}
