// Keys acting on a window's controls, the modal source on the terminal, and
// the run of a host window.
#include "platform/dialog/terminal_front_end.h"

#include <algorithm>

#include "platform/dialog/terminal_render.h"

namespace sfdialog {
namespace {

constexpr char dialogHelp[] = "Tab/Shift-Tab: move   Up/Down: choose   Enter: press   Esc: close";
constexpr char tooSmallHelp[] = "Enlarge it and press a key, or Esc.";
constexpr char hostHelp[] = "Tab/Shift-Tab: move   Up/Down: choose   Enter: press   Esc or q: close";

bool is_default_button(HWND control) {
  return window_kind(control) == WindowKind::button &&
         (static_cast<DWORD>(GetWindowLongA(control, GWL_STYLE)) & BS_DEFPUSHBUTTON) != 0;
}

// The default button of the dialog that holds `control` (or of the window).
HWND default_button(HWND window, HWND control) {
  // The search covers the siblings of the focused control, so inside a nested dialog Enter finds
  // that dialog's default button, not the outer window's.
  HWND dialog = control != nullptr ? GetParent(control) : window;
  for (HWND child : child_windows(dialog)) {
    if (is_default_button(child)) return child;
  }
  return nullptr;
}

// Keeps the terminal and the focus between deliveries. Each delivery draws the box, waits for one
// key and applies it, so the screen shows the effect of a key only at the next delivery.
class TerminalSource : public EventSource {
 public:
  bool open() override {
    terminal_ = Terminal::open();
    return terminal_ != nullptr;
  }

  bool deliver(HWND dialog) override {
    // Another dialog than last time starts with a fresh focus and forgets the width reached by the
    // previous box.
    if (focus_ == nullptr || focus_->window() != dialog) {
      focus_ = std::make_unique<FocusedWindow>(dialog);
      extra_ = 0;
    }
    bool fits = true;
    // extra_ goes in by value as the minimum and comes back through the reference as the width
    // drawn, so passing it twice is harmless.
    terminal_->draw(box_screen_lines(dialog, focus_->focus(), terminal_->columns(), terminal_->rows(), extra_,
                                     extra_, fits));
    KeyPress key = terminal_->read_key();
    if (key.key == Key::end) return false;
    if (key.key == Key::escape) {
      // Handled before the size check, so that a box too large for the terminal can still be
      // closed.
      user_close(dialog);
    } else if (fits) {
      // A box the user cannot see takes no input but Esc: a key only redraws.
      focus_->handle(key);
    }
    return true;
  }

  void close() override {
    // Dropping the focus makes the next run start afresh even if its dialog has the same handle;
    // destroying the terminal restores the screen and the key mode.
    focus_.reset();
    terminal_.reset();
  }

 private:
  std::unique_ptr<Terminal> terminal_;
  std::unique_ptr<FocusedWindow> focus_;
  int extra_ = 0;  // the widest the box has been drawn, beyond its own width
};

}  // namespace

HWND FocusedWindow::focus() {
  // Worked out again on each call, because a key's handler may have hidden, disabled or destroyed
  // the control that had the focus.
  std::vector<HWND> order = focus_order(window_);
  if (std::find(order.begin(), order.end(), focus_) == order.end()) {
    focus_ = order.empty() ? nullptr : order.front();
  }
  return focus_;
}

void FocusedWindow::move(int step) {
  std::vector<HWND> order = focus_order(window_);
  if (order.empty()) return;
  auto at = std::find(order.begin(), order.end(), focus());
  int index = at == order.end() ? 0 : static_cast<int>(at - order.begin());
  int count = static_cast<int>(order.size());
  // The remainder of a negative number is negative in C++, hence the added count. With 3 controls,
  // Shift-Tab on index 0 gives (-1 % 3 + 3) % 3 = 2, the last one.
  focus_ = order[static_cast<std::size_t>(((index + step) % count + count) % count)];
}

void FocusedWindow::change_selection(int step) {
  HWND list = focus();
  if (window_kind(list) != WindowKind::list) return;
  int count = static_cast<int>(SendMessageA(list, CB_GETCOUNT, 0, 0));
  int selected = list_selection(list);
  // With nothing selected, Up and Down both choose the first entry.
  int wanted = selected < 0 ? 0 : selected + step;
  // The selection stops at the ends instead of wrapping: with 3 entries and the last selected,
  // Down asks for 3 and nothing is sent. An empty list fails the same test.
  if (wanted < 0 || wanted >= count || wanted == selected) return;
  user_select(list, wanted);
}

void FocusedWindow::press() {
  HWND control = focus();
  if (window_kind(control) == WindowKind::button) {
    user_click(control);
    return;
  }
  // Reached when the focus is on a list or when nothing can take it; without a default button
  // Enter does nothing.
  if (HWND button = default_button(window_, control)) user_click(button);
}

// True means that the key is one of those handled here, even when it changed nothing.
bool FocusedWindow::handle(const KeyPress& key) {
  switch (key.key) {
    case Key::next:
      move(1);
      return true;
    case Key::previous:
      move(-1);
      return true;
    case Key::up:
      change_selection(-1);
      return true;
    case Key::down:
      change_selection(1);
      return true;
    case Key::enter:
      press();
      return true;
    default:
      return false;
  }
}

std::vector<std::string> screen_lines(HWND window, HWND focus, const std::string& help) {
  std::vector<std::string> lines = render_window(window, focus);
  lines.push_back("");
  lines.push_back(help);
  return lines;
}

std::vector<std::string> box_screen_lines(HWND box, HWND focus, int columns, int rows, int minimumExtra,
                                          int& drawnExtra, bool& fits) {
  int ownColumns = drawn_columns(box);
  // The box, a blank line and the line of key help.
  int neededRows = drawn_rows(box) + 2;
  // A size of 0 or less means not known and counts as large enough.
  fits = (columns <= 0 || columns >= ownColumns) && (rows <= 0 || rows >= neededRows);
  if (!fits) {
    // Handing the minimum back unchanged keeps the caller's width until the terminal is enlarged.
    drawnExtra = minimumExtra;
    // Short lines: the terminal may be very narrow.
    return {
        "The terminal is too small for",
        "the box \"" + window_text(box) + "\".",
        "It needs " + std::to_string(ownColumns) + " columns and " + std::to_string(neededRows) + " rows;",
        "this one has " + std::to_string(columns) + " columns and " + std::to_string(rows) + " rows.",
        "",
        tooSmallHelp};
  }
  int wanted = std::max(wanted_extra_columns(box), minimumExtra);
  // With an own width of 73 on 80 columns the room is 7. If the entries want 4 but the minimum is
  // 9, 7 is drawn, and a caller that feeds the result back has 7 as its next minimum. The fit test
  // above keeps the room from being negative.
  int room = columns > 0 ? columns - ownColumns : wanted;
  drawnExtra = std::min(wanted, room);
  std::vector<std::string> lines = render_window(box, focus, drawnExtra);
  lines.push_back("");
  lines.push_back(dialogHelp);
  // Entries that want 9 extra columns where 7 are drawn are reported as too narrow by 2.
  if (drawnExtra < wanted_extra_columns(box)) {
    lines.push_back("(Too narrow by " + std::to_string(wanted_extra_columns(box) - drawnExtra) +
                    " columns: long entries are cut.)");
  }
  return lines;
}

EventSource& terminal_event_source() {
  // One instance for the process, built on the first call; if it still holds a terminal at normal
  // exit, its destruction restores it.
  static TerminalSource source;
  return source;
}

bool run_host_window(HWND host) {
  std::unique_ptr<Terminal> terminal = Terminal::open();
  if (terminal == nullptr) return false;
  FocusedWindow focus(host);
  // Tested before each draw, since a key's handler may itself destroy the host.
  while (IsWindow(host) != FALSE) {
    terminal->draw(screen_lines(host, focus.focus(), hostHelp));
    KeyPress key = terminal->read_key();
    // The end of input has to close the window: further reads would return at once and the loop
    // would never finish.
    bool closing = key.key == Key::end || key.key == Key::escape ||
                   (key.key == Key::character && (key.character == 'q' || key.character == 'Q'));
    if (closing) {
      DestroyWindow(host);
    } else {
      focus.handle(key);
    }
  }
  return true;
}

}  // namespace sfdialog
