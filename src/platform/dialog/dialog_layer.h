// The window layer's own interface, beside the platform-named calls of
// win_dialog.h: dialog templates as data and their registration for a module
// instance, host windows, geometry and tree queries, the user-input actions that
// every front end performs, and the choice of event source for modal dialogs.
#pragma once

#include <string>
#include <vector>

#include "platform/dialog/export.h"
#include "platform/dialog/win_dialog.h"

namespace sfdialog {

// The kinds of window the layer knows.
enum class WindowKind { frame, dialog, button, list, label };

// One control of a dialog template. Positions and sizes are in dialog units;
// a drop-down list's height is the height of its opened list.
struct ControlTemplate {
  int id;  // IDC_STATIC for labels nobody addresses
  WindowKind kind;
  const char* text;
  DWORD style;
  int x, y, width, height;
};

struct DialogTemplate {
  DWORD style;
  const char* caption;  // empty for a dialog without caption
  const char* fontName;
  int fontPoints;
  int x, y, width, height;
  const ControlTemplate* controls;
  int controlCount;
};

// Makes a template known under (module instance, numeric id), as a resource of
// that module. The layer keeps its own copy; registering an id again replaces it.
SFDIALOG_API void register_template(HINSTANCE instance, int id, const DialogTemplate& dialogTemplate);
// The registered copy, or null.
SFDIALOG_API const DialogTemplate* find_template(HINSTANCE instance, int id);

struct Rect {
  int x, y, width, height;  // dialog units, relative to the parent's client area
};

// A host's own top-level window with a caption; it holds what the host puts in it.
SFDIALOG_API HWND create_host_window(const char* caption, int width, int height);
// A label inside any window, left-aligned unless `style` has SS_RIGHT.
SFDIALOG_API HWND create_label(HWND parent, int id, const char* text, DWORD style, int x, int y, int width,
                               int height);

SFDIALOG_API WindowKind window_kind(HWND window);
SFDIALOG_API Rect window_rect(HWND window);
SFDIALOG_API int control_id(HWND window);
SFDIALOG_API std::string window_text(HWND window);
// The font a dialog was created with (from its template).
SFDIALOG_API std::string dialog_font_name(HWND dialog);
SFDIALOG_API int dialog_font_points(HWND dialog);
// Children in creation order (the stacking order, bottom first).
SFDIALOG_API std::vector<HWND> child_windows(HWND window);
// The most recently activated top-level window, or null.
SFDIALOG_API HWND active_window();
SFDIALOG_API std::vector<std::string> list_texts(HWND list);
SFDIALOG_API int list_selection(HWND list);
// Number of windows alive (for tests that check nothing is left behind).
SFDIALOG_API int window_count();

// What a user does, as every front end delivers it. Each acts only on a visible,
// enabled control and answers whether it did.
// Picks entry `index` of a drop-down list: selects it and notifies the list's
// dialog with CBN_SELCHANGE.
SFDIALOG_API bool user_select(HWND list, int index);
// Presses a push button: notifies its dialog with BN_CLICKED.
SFDIALOG_API bool user_click(HWND button);
// The window's close command: WM_CLOSE to a dialog; a host window is destroyed.
SFDIALOG_API void user_close(HWND window);

// The source of user input for modal dialogs.
class SFDIALOG_API EventSource {
 public:
  virtual ~EventSource();
  // Before the dialog is created; false when the source cannot show it.
  virtual bool open() = 0;
  // Delivers the next input to `dialog` (blocking until there is one); false
  // when no more input will come.
  virtual bool deliver(HWND dialog) = 0;
  // After the dialog is gone.
  virtual void close() = 0;
};

// Installs the source for modal dialogs (null: none). Without one, modal
// dialogs run in the terminal when there is one and the terminal is enabled.
SFDIALOG_API void set_event_source(EventSource* source);
SFDIALOG_API EventSource* event_source();
SFDIALOG_API void set_terminal_enabled(bool enabled);

// Installs a source for the life of the object, then puts back the previous one.
class ScopedEventSource {
 public:
  explicit ScopedEventSource(EventSource& source) : previous_(event_source()) { set_event_source(&source); }
  ~ScopedEventSource() { set_event_source(previous_); }
  ScopedEventSource(const ScopedEventSource&) = delete;
  ScopedEventSource& operator=(const ScopedEventSource&) = delete;

 private:
  EventSource* previous_;
};

}  // namespace sfdialog
