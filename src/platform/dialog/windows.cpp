// The general window calls: state, geometry, parent and child, window data,
// destruction.
#include <cstring>

#include "platform/dialog/window_table.h"

using sfdialog::find_window;
using sfdialog::Window;

namespace {

void set_style_bit(Window& window, DWORD bit, bool on) {
  window.style = on ? (window.style | bit) : (window.style & ~bit);
}

bool is_ancestor(HWND candidate, HWND window) {
  for (Window* w = find_window(window); w != nullptr; w = find_window(w->parent)) {
    if (w->handle == candidate) return true;
  }
  return false;
}

}  // namespace

BOOL IsWindow(HWND window) { return find_window(window) != nullptr ? TRUE : FALSE; }

// Answers whether the window was disabled before the call, as the platform does.
BOOL EnableWindow(HWND window, BOOL enable) {
  Window* w = find_window(window);
  if (w == nullptr) return FALSE;
  BOOL wasDisabled = (w->style & WS_DISABLED) != 0 ? TRUE : FALSE;
  set_style_bit(*w, WS_DISABLED, enable == FALSE);
  return wasDisabled;
}

BOOL IsWindowEnabled(HWND window) {
  Window* w = find_window(window);
  return w != nullptr && (w->style & WS_DISABLED) == 0 ? TRUE : FALSE;
}

// Answers whether the window was visible before the call.
BOOL ShowWindow(HWND window, int command) {
  Window* w = find_window(window);
  if (w == nullptr) return FALSE;
  BOOL wasVisible = (w->style & WS_VISIBLE) != 0 ? TRUE : FALSE;
  set_style_bit(*w, WS_VISIBLE, command != SW_HIDE);
  if (command == SW_SHOW && w->parent == nullptr) sfdialog::mark_active(window);
  return wasVisible;
}

BOOL IsWindowVisible(HWND window) {
  for (Window* w = find_window(window); w != nullptr; w = find_window(w->parent)) {
    if ((w->style & WS_VISIBLE) == 0) return FALSE;
  }
  return find_window(window) != nullptr ? TRUE : FALSE;
}

BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
  Window* w = find_window(window);
  if (w == nullptr) return FALSE;
  if ((flags & SWP_NOMOVE) == 0) {
    w->rect.x = x;
    w->rect.y = y;
  }
  if ((flags & SWP_NOSIZE) == 0) {
    w->rect.width = width < 0 ? 0 : width;
    w->rect.height = height < 0 ? 0 : height;
  }
  Window* owner = find_window(w->parent);
  if ((flags & SWP_NOZORDER) == 0 && owner != nullptr && insertAfter == HWND_TOP) {
    std::erase(owner->children, window);
    owner->children.push_back(window);
  }
  if ((flags & SWP_NOACTIVATE) == 0) {
    HWND top = window;
    for (Window* up = w; up != nullptr; up = find_window(up->parent)) top = up->handle;
    sfdialog::mark_active(top);
  }
  return TRUE;
}

// Moves the window under a new parent (null: top level); answers the old parent,
// or null on failure.
HWND SetParent(HWND window, HWND newParent) {
  Window* w = find_window(window);
  if (w == nullptr) return nullptr;
  if (newParent != nullptr && (find_window(newParent) == nullptr || is_ancestor(window, newParent))) {
    return nullptr;
  }
  HWND oldParent = w->parent;
  if (Window* old = find_window(oldParent)) std::erase(old->children, window);
  w->parent = newParent;
  if (Window* now = find_window(newParent)) now->children.push_back(window);
  return oldParent;
}

HWND GetParent(HWND window) {
  Window* w = find_window(window);
  return w != nullptr ? w->parent : nullptr;
}

LONG GetWindowLongA(HWND window, int index) {
  Window* w = find_window(window);
  if (w == nullptr) return 0;
  if (index == GWL_STYLE) return static_cast<LONG>(w->style);
  if (index == GWL_USERDATA) return w->userData;
  return 0;
}

// Answers the previous value.
LONG SetWindowLongA(HWND window, int index, LONG value) {
  Window* w = find_window(window);
  if (w == nullptr) return 0;
  LONG previous = GetWindowLongA(window, index);
  if (index == GWL_STYLE) w->style = static_cast<DWORD>(value);
  if (index == GWL_USERDATA) w->userData = value;
  return previous;
}

LONG_PTR GetWindowLongPtrA(HWND window, int index) { return GetWindowLongA(window, index); }

LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value) {
  return SetWindowLongA(window, index, static_cast<LONG>(value));
}

BOOL SetWindowTextA(HWND window, LPCSTR text) {
  Window* w = find_window(window);
  if (w == nullptr) return FALSE;
  w->text = text != nullptr ? text : "";
  return TRUE;
}

// Copies at most size - 1 characters and a terminator; answers the count copied.
int GetWindowTextA(HWND window, LPSTR buffer, int size) {
  Window* w = find_window(window);
  if (w == nullptr || buffer == nullptr || size <= 0) return 0;
  std::size_t count = w->text.size() < static_cast<std::size_t>(size - 1)
                          ? w->text.size()
                          : static_cast<std::size_t>(size - 1);
  std::memcpy(buffer, w->text.data(), count);
  buffer[count] = '\0';
  return static_cast<int>(count);
}

// The window hears WM_DESTROY while its children still exist, then the
// children go, last created first, then the window itself.
BOOL DestroyWindow(HWND window) {
  Window* w = find_window(window);
  if (w == nullptr || w->destroying) return FALSE;
  w->destroying = true;
  if (w->kind == sfdialog::WindowKind::dialog && w->procedure != nullptr) {
    w->procedure(window, WM_DESTROY, 0, 0);
  }
  w = find_window(window);
  while (w != nullptr && !w->children.empty()) {
    HWND child = w->children.back();
    if (DestroyWindow(child) == FALSE) std::erase(w->children, child);
    w = find_window(window);
  }
  sfdialog::forget_window(window);
  return TRUE;
}
