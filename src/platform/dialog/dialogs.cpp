// Dialogs: templates registered per module instance, modeless and modal
// creation, the end of a dialog, controls by id, and message delivery.
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/dialog/terminal_front_end.h"
#include "platform/dialog/window_table.h"

namespace sfdialog {
namespace {

// A registered template with its own copies of every text, so that it stays
// valid whatever becomes of the module that registered it.
struct StoredTemplate {
  std::string caption;
  std::string fontName;
  std::vector<std::string> texts;
  std::vector<ControlTemplate> controls;
  DialogTemplate view{};
};

using TemplateKey = std::pair<HINSTANCE, int>;

std::map<TemplateKey, std::unique_ptr<StoredTemplate>>& templates() {
  static std::map<TemplateKey, std::unique_ptr<StoredTemplate>> registered;
  return registered;
}

std::unique_ptr<StoredTemplate> copy_template(const DialogTemplate& source) {
  auto stored = std::make_unique<StoredTemplate>();
  stored->caption = source.caption != nullptr ? source.caption : "";
  stored->fontName = source.fontName != nullptr ? source.fontName : "";
  int count = source.controls != nullptr && source.controlCount > 0 ? source.controlCount : 0;
  stored->texts.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const char* text = source.controls[i].text;
    stored->texts.emplace_back(text != nullptr ? text : "");
  }
  for (int i = 0; i < count; ++i) {
    ControlTemplate control = source.controls[i];
    control.text = stored->texts[static_cast<std::size_t>(i)].c_str();
    stored->controls.push_back(control);
  }
  stored->view = source;
  stored->view.caption = stored->caption.c_str();
  stored->view.fontName = stored->fontName.c_str();
  stored->view.controls = stored->controls.data();
  stored->view.controlCount = count;
  return stored;
}

EventSource* installed_source = nullptr;
bool terminal_enabled = true;

// Template names are numbers (MAKEINTRESOURCEA); named templates are not kept.
const DialogTemplate* template_for(HINSTANCE instance, LPCSTR name) {
  UINT_PTR value = reinterpret_cast<UINT_PTR>(name);
  if (value == 0 || value > 0xFFFF) return nullptr;
  return find_template(instance, static_cast<int>(value));
}

void add_controls(Window& dialog, const DialogTemplate& dialogTemplate) {
  for (int i = 0; i < dialogTemplate.controlCount; ++i) {
    const ControlTemplate& control = dialogTemplate.controls[i];
    Window& made = new_window(control.kind, dialog.handle);
    made.controlId = control.id;
    made.text = control.kind == WindowKind::list ? "" : control.text;
    made.style = control.style | WS_CHILD | WS_VISIBLE;
    made.rect = Rect{control.x, control.y, control.width, control.height};
  }
}

HWND first_tab_stop(const Window& dialog) {
  for (HWND child : dialog.children) {
    Window* control = find_window(child);
    if (control != nullptr && (control->style & WS_TABSTOP) != 0) return child;
  }
  return nullptr;
}

// Creates the dialog and its controls and runs its initialisation; null when
// the template is unknown, the parent is not a window, or a child template
// has no parent.
HWND create_dialog(HINSTANCE instance, LPCSTR name, HWND parent, DLGPROC procedure, LPARAM initParam) {
  const DialogTemplate* dialogTemplate = template_for(instance, name);
  if (dialogTemplate == nullptr || procedure == nullptr) return nullptr;
  if (parent != nullptr && find_window(parent) == nullptr) return nullptr;
  if ((dialogTemplate->style & WS_CHILD) != 0 && parent == nullptr) return nullptr;

  Window& dialog = new_window(WindowKind::dialog, parent);
  dialog.style = dialogTemplate->style & ~WS_VISIBLE;
  dialog.text = dialogTemplate->caption;
  dialog.rect = Rect{dialogTemplate->x, dialogTemplate->y, dialogTemplate->width, dialogTemplate->height};
  dialog.fontName = dialogTemplate->fontName;
  dialog.fontPoints = dialogTemplate->fontPoints;
  dialog.procedure = procedure;
  add_controls(dialog, *dialogTemplate);

  HWND handle = dialog.handle;
  procedure(handle, WM_INITDIALOG, reinterpret_cast<WPARAM>(first_tab_stop(dialog)), initParam);
  if (find_window(handle) == nullptr) return nullptr;
  if ((dialogTemplate->style & WS_VISIBLE) != 0) ShowWindow(handle, SW_SHOW);
  return handle;
}

// Feeds input to the dialog until it ends. When the source runs dry the dialog
// gets its close command; one that will not end even then is ended with 0, so
// that a modal run always returns.
INT_PTR run_modal(HWND dialog, EventSource& source) {
  for (;;) {
    Window* window = find_window(dialog);
    if (window == nullptr) return -1;
    if (window->ended) break;
    if (!source.deliver(dialog)) {
      SendMessageA(dialog, WM_CLOSE, 0, 0);
      window = find_window(dialog);
      if (window == nullptr) return -1;
      if (!window->ended) EndDialog(dialog, 0);
    }
  }
  INT_PTR result = find_window(dialog)->endResult;
  DestroyWindow(dialog);
  return result;
}

}  // namespace

void register_template(HINSTANCE instance, int id, const DialogTemplate& dialogTemplate) {
  templates()[TemplateKey{instance, id}] = copy_template(dialogTemplate);
}

const DialogTemplate* find_template(HINSTANCE instance, int id) {
  auto found = templates().find(TemplateKey{instance, id});
  return found == templates().end() ? nullptr : &found->second->view;
}

EventSource::~EventSource() = default;

void set_event_source(EventSource* source) { installed_source = source; }
EventSource* event_source() { return installed_source; }
void set_terminal_enabled(bool enabled) { terminal_enabled = enabled; }

// The source a modal dialog runs with: the installed one, else the terminal.
EventSource* modal_source() {
  if (installed_source != nullptr) return installed_source;
  return terminal_enabled ? &terminal_event_source() : nullptr;
}

}  // namespace sfdialog

using sfdialog::find_window;
using sfdialog::Window;

HWND CreateDialogParamA(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC procedure,
                        LPARAM initParam) {
  return sfdialog::create_dialog(instance, templateName, parent, procedure, initParam);
}

INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC procedure,
                        LPARAM initParam) {
  sfdialog::EventSource* source = sfdialog::modal_source();
  if (source == nullptr || !source->open()) return -1;
  HWND dialog = sfdialog::create_dialog(instance, templateName, parent, procedure, initParam);
  INT_PTR result = -1;
  if (dialog != nullptr) {
    ShowWindow(dialog, SW_SHOW);
    result = sfdialog::run_modal(dialog, *source);
  }
  source->close();
  return result;
}

// A modeless dialog is hidden; a modal one leaves its run.
BOOL EndDialog(HWND dialog, INT_PTR result) {
  Window* window = find_window(dialog);
  if (window == nullptr || window->kind != sfdialog::WindowKind::dialog) return FALSE;
  window->ended = true;
  window->endResult = result;
  ShowWindow(dialog, SW_HIDE);
  return TRUE;
}

HWND GetDlgItem(HWND dialog, int controlId) {
  Window* window = find_window(dialog);
  if (window == nullptr) return nullptr;
  for (HWND child : window->children) {
    Window* control = find_window(child);
    if (control != nullptr && control->controlId == controlId) return child;
  }
  return nullptr;
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* target = find_window(window);
  if (target == nullptr) return 0;
  if (target->kind == sfdialog::WindowKind::list)
    return sfdialog::list_message(*target, message, wParam, lParam);
  if (target->kind == sfdialog::WindowKind::dialog && target->procedure != nullptr) {
    return target->procedure(window, message, wParam, lParam);
  }
  return 0;
}
