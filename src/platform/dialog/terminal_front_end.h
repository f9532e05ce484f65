// The terminal front end: draws a window on the controlling terminal and turns
// keys into user input. Tab and Shift-Tab move the focus, Up and Down change the
// focused list's selection (each change is a selection-change notification),
// Enter presses the focused button or else the default button, Esc is the
// close command. The terminal is put back as it was on every way out: the end
// of the dialog, end of input, and the interrupt, hang-up and termination signals.
#pragma once

#include <termios.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/dialog/dialog_layer.h"

namespace sfdialog {

enum class Key { none, next, previous, up, down, enter, escape, character, end };

struct KeyPress {
  Key key = Key::none;
  char character = 0;
};

// The controlling terminal in raw mode on a screen of its own.
class SFDIALOG_API Terminal {
 public:
  // Null when the process has no controlling terminal.
  static std::unique_ptr<Terminal> open();
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  void draw(const std::vector<std::string>& lines);
  // The terminal's size in cells; 0 for what the terminal does not tell.
  int columns() const;
  int rows() const;
  // Blocks for the next key; Key::end when input has ended.
  KeyPress read_key();

 private:
  Terminal(int fd, const termios& saved) : fd_(fd), saved_(saved) {}
  int fd_;
  termios saved_;
};

// The focus inside one window and the keys that act on its controls.
class SFDIALOG_API FocusedWindow {
 public:
  explicit FocusedWindow(HWND window) : window_(window) {}
  HWND window() const { return window_; }
  // The focused control; when it can no longer take the focus, the first that can.
  HWND focus();
  // Tab, Shift-Tab, Up, Down and Enter; false for any other key.
  bool handle(const KeyPress& key);

 private:
  void move(int step);
  void change_selection(int step);
  void press();
  HWND window_;
  HWND focus_ = nullptr;
};

// The text drawn for a window: the window, then a line of key help.
SFDIALOG_API std::vector<std::string> screen_lines(HWND window, HWND focus, const std::string& help);

// The text drawn for a modal box on a terminal of `columns` × `rows` cells (0:
// not known, no limit). The box is as wide as its longest list entry needs,
// up to the terminal's width, but never narrower than `minimumExtra` columns
// beyond its own width (so that it does not shrink while it is shown); the
// extra width drawn is stored through `drawnExtra`. A terminal too small for
// the box at its own size gets a plain message instead, and `fits` is false.
SFDIALOG_API std::vector<std::string> box_screen_lines(HWND box, HWND focus, int columns, int rows,
                                                       int minimumExtra, int& drawnExtra, bool& fits);

// Whether the process has a controlling terminal to draw on.
SFDIALOG_API bool terminal_available();

// The source that runs modal dialogs in the terminal.
SFDIALOG_API EventSource& terminal_event_source();

// Runs a host window in the terminal until it is destroyed; Esc, q and the end
// of input destroy it. False, without running, when there is no terminal.
SFDIALOG_API bool run_host_window(HWND host);

}  // namespace sfdialog
