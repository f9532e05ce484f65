// Host windows, labels, queries and the user-input actions.
#include "platform/dialog/window_table.h"

namespace sfdialog {

HWND create_host_window(const char* caption, int width, int height) {
  // The frame gets no parent, its rectangle starts at 0,0, and it becomes the active window before
  // its handle is returned.
  Window& frame = new_window(WindowKind::frame, nullptr);
  // A null caption becomes an empty one, since a std::string must not be assigned a null pointer.
  frame.text = caption != nullptr ? caption : "";
  frame.style = WS_CAPTION | WS_SYSMENU | WS_VISIBLE;
  frame.rect = Rect{0, 0, width, height};
  mark_active(frame.handle);
  return frame.handle;
}

HWND create_label(HWND parent, int id, const char* text, DWORD style, int x, int y, int width, int height) {
  // Checked before new_window, so an unknown parent leaves no orphan entry behind.
  if (find_window(parent) == nullptr) return nullptr;
  Window& label = new_window(WindowKind::label, parent);
  label.controlId = id;
  label.text = text != nullptr ? text : "";
  // The caller's style is only added to: a label is a visible child whatever bits are passed.
  label.style = style | WS_CHILD | WS_VISIBLE;
  label.rect = Rect{x, y, width, height};
  return label.handle;
}

WindowKind window_kind(HWND window) {
  Window* w = find_window(window);
  // An unknown handle also answers frame, so this result alone does not prove that the window
  // exists.
  return w != nullptr ? w->kind : WindowKind::frame;
}

Rect window_rect(HWND window) {
  Window* w = find_window(window);
  return w != nullptr ? w->rect : Rect{};
}

int control_id(HWND window) {
  Window* w = find_window(window);
  return w != nullptr ? w->controlId : 0;
}

std::string window_text(HWND window) {
  Window* w = find_window(window);
  return w != nullptr ? w->text : std::string();
}

std::string dialog_font_name(HWND dialog) {
  Window* w = find_window(dialog);
  return w != nullptr ? w->fontName : std::string();
}

int dialog_font_points(HWND dialog) {
  Window* w = find_window(dialog);
  return w != nullptr ? w->fontPoints : 0;
}

std::vector<HWND> child_windows(HWND window) {
  Window* w = find_window(window);
  // The caller gets a copy and can go on iterating while windows are created or destroyed.
  return w != nullptr ? w->children : std::vector<HWND>();
}

std::vector<std::string> list_texts(HWND list) {
  std::vector<std::string> texts;
  Window* w = find_window(list);
  if (w == nullptr || w->kind != WindowKind::list) return texts;
  for (const ListItem& item : w->items) texts.push_back(item.text);
  return texts;
}

int list_selection(HWND list) {
  Window* w = find_window(list);
  // CB_ERR is negative, so callers test for "nothing selected" and "not a list" alike with a check
  // below zero.
  return w != nullptr && w->kind == WindowKind::list ? w->selection : CB_ERR;
}

namespace {

bool accepts_input(const Window* control, WindowKind kind) {
  return control != nullptr && control->kind == kind && IsWindowVisible(control->handle) != FALSE &&
         IsWindowEnabled(control->handle) != FALSE;
}

void notify_parent(const Window& control, UINT notification) {
  // Packed as Win32 does for WM_COMMAND: the id in the low word, the notification in the high
  // word. Id 1001 (0x3E9) with CBN_SELCHANGE (1) gives 0x000103E9.
  SendMessageA(control.parent, WM_COMMAND, MAKEWPARAM(control.controlId, notification),
               reinterpret_cast<LPARAM>(control.handle));
}

}  // namespace

bool user_select(HWND list, int index) {
  Window* control = find_window(list);
  if (!accepts_input(control, WindowKind::list)) return false;
  if (index < 0 || static_cast<std::size_t>(index) >= control->items.size()) return false;
  // Stored before the parent is told, so that a handler asking for the selection already sees the
  // new entry. Choosing the current entry again notifies too.
  control->selection = index;
  notify_parent(*control, CBN_SELCHANGE);
  return true;
}

bool user_click(HWND button) {
  Window* control = find_window(button);
  if (!accepts_input(control, WindowKind::button)) return false;
  // Nothing reads the control after this message, because the handler may destroy it.
  notify_parent(*control, BN_CLICKED);
  return true;
}

void user_close(HWND window) {
  Window* w = find_window(window);
  if (w == nullptr) return;
  // A dialog is only asked to close, and its own handling of WM_CLOSE decides what follows; a
  // frame is destroyed at once. Other kinds ignore the call.
  if (w->kind == WindowKind::dialog) {
    SendMessageA(window, WM_CLOSE, 0, 0);
  } else if (w->kind == WindowKind::frame) {
    DestroyWindow(window);
  }
}

}  // namespace sfdialog
