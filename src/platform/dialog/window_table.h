// Inside the window layer: the windows alive, by handle. A handle is a number
// that is never reused, so a stale handle finds nothing instead of another window.
#pragma once

#include <string>
#include <vector>

#include "platform/dialog/dialog_layer.h"
#include "platform/dialog/win_dialog.h"

namespace sfdialog {

struct ListItem {
  std::string text;
  LPARAM value = 0;
};

struct Window {
  HWND handle = nullptr;
  WindowKind kind = WindowKind::frame;
  int controlId = 0;
  std::string text;
  DWORD style = 0;  // WS_VISIBLE and WS_DISABLED hold visibility and enabled state
  Rect rect{};
  HWND parent = nullptr;
  std::vector<HWND> children;
  LONG userData = 0;
  bool destroying = false;
  // Dialogs.
  DLGPROC procedure = nullptr;
  std::string fontName;
  int fontPoints = 0;
  bool ended = false;
  INT_PTR endResult = 0;
  // Drop-down lists.
  std::vector<ListItem> items;
  int selection = -1;
};

// The window with this handle, or null when there is none (any more).
Window* find_window(HWND handle);
// A new window, registered under a fresh handle, attached to `parent` (may be null).
Window& new_window(WindowKind kind, HWND parent);
// Drops the window's record; its children must be gone already.
void forget_window(HWND handle);
int live_window_count();
void mark_active(HWND handle);

// Combo-box messages of a drop-down list.
LRESULT list_message(Window& list, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace sfdialog
