/*
 * Turns a window tree into plain rows of text and gives the order in which its controls take the
 * focus. render_window sizes a Canvas from the window's rectangle, puts down the frame, then walks
 * the visible children recursively, so what is drawn later overwrites what lies under it.
 * Rectangles are relative to the parent and in layout units; column_of and row_of convert them,
 * and an origin cell is carried down. focus_order walks the same tree with the same conversions,
 * so the focus follows the drawn rows. Nothing is kept between calls.
 */
#include "platform/dialog/terminal_render.h"

#include <algorithm>
#include <tuple>

namespace sfdialog {
namespace {

struct Cell {
  int row, column;
};

// How the window's own controls are drawn wider: lists grow by `columns`,
// buttons that start at or right of `fromColumn` move by it.
struct Widening {
  int columns = 0;
  // Counted from the window's inner left edge, without the border, like the control columns it is
  // compared with.
  int fromColumn = 0;
};

// The characters a list face needs around its entry: "[ ", " v]".
constexpr int listFaceColumns = 5;

// Rows of text with clipping to a column range.
class Canvas {
 public:
  Canvas(int rows, int columns)
      : lines_(static_cast<std::size_t>(rows), std::string(static_cast<std::size_t>(columns), ' ')) {}

  // Writes one byte per cell and drops whatever falls outside the row range, the clip range or the
  // line, so callers may pass negative or overlong positions. The right limit is exclusive.
  void put(int row, int column, const std::string& text, int clipLeft, int clipRight) {
    if (row < 0 || static_cast<std::size_t>(row) >= lines_.size()) return;
    std::string& line = lines_[static_cast<std::size_t>(row)];
    int right = std::min(clipRight, static_cast<int>(line.size()));
    int left = std::max(clipLeft, 0);
    for (std::size_t i = 0; i < text.size(); ++i) {
      int at = column + static_cast<int>(i);
      if (at >= left && at < right) line[static_cast<std::size_t>(at)] = text[i];
    }
  }

  std::vector<std::string> lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;
};

bool has_style(HWND window, DWORD bit) {
  return (static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)) & bit) != 0;
}

bool shown(HWND window) { return has_style(window, WS_VISIBLE); }

int line_height_units(HWND control) {
  // In Win32 the height of a drop-down list includes the part that drops down, so a list uses the
  // fixed height of its closed field; otherwise its middle would land rows too low.
  return window_kind(control) == WindowKind::list ? listFieldHeightUnits : window_rect(control).height;
}

// The row a one-line control sits on: the row of its vertical middle.
int control_row(HWND control) {
  Rect rect = window_rect(control);
  return row_of(rect.y + line_height_units(control) / 2);
}

std::string trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string fit(const std::string& text, int width) {
  if (width <= 0) return std::string();
  return text.size() > static_cast<std::size_t>(width) ? text.substr(0, static_cast<std::size_t>(width))
                                                       : text;
}

std::string button_face(HWND button, int width, bool focused) {
  int inner = std::max(width - 2, 0);
  std::string text = fit(window_text(button), inner);
  // An odd space left over goes to the right: "Yes" in a width of 10 has 8 inner columns, 2 blanks
  // before it and 3 after.
  int before = (inner - static_cast<int>(text.size())) / 2;
  std::string face(static_cast<std::size_t>(inner), ' ');
  face.replace(static_cast<std::size_t>(before), text.size(), text);
  bool enabled = IsWindowEnabled(button) != FALSE;
  // The focus marks replace the brackets that show whether the button is enabled.
  char open = focused ? '>' : (enabled ? '[' : '(');
  char close = focused ? '<' : (enabled ? ']' : ')');
  return open + face + close;
}

std::string list_face(HWND list, int width, bool focused) {
  int inner = std::max(width - 2, 0);
  std::vector<std::string> texts = list_texts(list);
  int selected = list_selection(list);
  std::string text = selected >= 0 ? texts[static_cast<std::size_t>(selected)] : std::string();
  // Of the inner columns one goes to the leading blank and two to " v". A width of 18 leaves 16
  // inside and 13 for the text, which is the width less listFaceColumns.
  std::string face = " " + fit(text, std::max(inner - 3, 0));
  // Pads a short entry, so that the arrow stays at the right edge.
  face.resize(static_cast<std::size_t>(std::max(inner - 2, 0)), ' ');
  face += inner >= 2 ? " v" : "";
  return std::string(1, focused ? '>' : '[') + face + (focused ? '<' : ']');
}

void draw_control(Canvas& canvas, HWND control, Cell origin, int clipLeft, int clipRight, HWND focus,
                  Widening widening) {
  Rect rect = window_rect(control);
  int left = origin.column + column_of(rect.x);
  // Both edges are converted separately instead of adding a rounded width, so controls that share
  // an edge in units also share it in columns.
  int right = origin.column + column_of(rect.x + rect.width);
  WindowKind kind = window_kind(control);
  // A list keeps its left edge and grows to the right; a button keeps its width and moves as a
  // whole. Labels stay where they are.
  if (kind == WindowKind::list) {
    right += widening.columns;
  } else if (kind == WindowKind::button && column_of(rect.x) >= widening.fromColumn) {
    left += widening.columns;
    right += widening.columns;
  }
  int row = origin.row + control_row(control);
  switch (kind) {
    case WindowKind::label: {
      std::string text = trimmed(window_text(control));
      // Right-aligned text ends at the label's right edge and may start left of its rectangle.
      // Labels are clipped to the parent's columns, not to their own width.
      int start = has_style(control, SS_RIGHT) ? right - static_cast<int>(text.size()) : left;
      canvas.put(row, start, text, clipLeft, clipRight);
      break;
    }
    case WindowKind::button:
      canvas.put(row, left, button_face(control, right - left, control == focus), clipLeft, clipRight);
      break;
    case WindowKind::list:
      canvas.put(row, left, list_face(control, right - left, control == focus), clipLeft, clipRight);
      break;
    default:
      break;
  }
}

void draw_frame(Canvas& canvas, int rows, int columns, const std::string& caption) {
  std::string top = "+" + std::string(static_cast<std::size_t>(std::max(columns - 2, 0)), '-') + "+";
  canvas.put(0, 0, top, 0, columns);
  // The six columns held back are the two corners, a dash on each side and the two blanks around
  // the caption. A frame of 20 columns shows up to 14 characters.
  canvas.put(0, 2, " " + fit(caption, columns - 6) + " ", 1, columns - 1);
  for (int row = 1; row < rows - 1; ++row) {
    canvas.put(row, 0, "|", 0, columns);
    canvas.put(row, columns - 1, "|", 0, columns);
  }
  canvas.put(rows - 1, 0, top, 0, columns);
}

void draw_children(Canvas& canvas, HWND parent, Cell origin, int clipLeft, int clipRight, HWND focus,
                   Widening widening = Widening{}) {
  for (HWND child : child_windows(parent)) {
    // Skipping a hidden window also skips everything inside it.
    if (!shown(child)) continue;
    WindowKind kind = window_kind(child);
    if (kind == WindowKind::dialog || kind == WindowKind::frame) {
      Rect rect = window_rect(child);
      Cell inner{origin.row + row_of(rect.y), origin.column + column_of(rect.x)};
      // The nested window's columns are intersected with the outer clip range, so its controls
      // cannot spill over either window's sides.
      int right = std::min(clipRight, inner.column + column_of(rect.width));
      // No widening is passed on: only the lists and buttons directly in the rendered window are
      // adjusted, matching wanted_extra_columns, which measures only direct children.
      draw_children(canvas, child, inner, std::max(clipLeft, inner.column), right, focus);
    } else {
      draw_control(canvas, child, origin, clipLeft, clipRight, focus, widening);
    }
  }
}

struct Focusable {
  int row, column;
  HWND control;
};

// Follows the same visibility rule as the drawing. Border and widening are left out of the
// positions, which serve only for sorting.
void collect_focusable(HWND parent, Cell origin, std::vector<Focusable>& found) {
  for (HWND child : child_windows(parent)) {
    if (!shown(child)) continue;
    WindowKind kind = window_kind(child);
    Rect rect = window_rect(child);
    if (kind == WindowKind::dialog || kind == WindowKind::frame) {
      collect_focusable(child, Cell{origin.row + row_of(rect.y), origin.column + column_of(rect.x)}, found);
    } else if ((kind == WindowKind::list || kind == WindowKind::button) && IsWindowEnabled(child) != FALSE) {
      found.push_back(Focusable{origin.row + control_row(child), origin.column + column_of(rect.x), child});
    }
  }
}

}  // namespace

// Half a cell rounds up, so that a control starts on the cell it mostly covers.
int column_of(int xUnits) { return xUnits <= 0 ? 0 : (xUnits + unitsPerColumn / 2) / unitsPerColumn; }
// Zero and negative units give 0, as in column_of, so the canvas sizes built from these cannot
// become negative and turn huge when cast to std::size_t.
int row_of(int yUnits) { return yUnits <= 0 ? 0 : (yUnits + unitsPerRow / 2) / unitsPerRow; }

// The largest shortfall among the visible lists: a 20-character entry in a list 18 columns wide
// needs 20 + 5 - 18 = 7 more. Entries that fit leave the result at 0.
int wanted_extra_columns(HWND window) {
  int wanted = 0;
  for (HWND child : child_windows(window)) {
    if (!shown(child) || window_kind(child) != WindowKind::list) continue;
    Rect rect = window_rect(child);
    int width = column_of(rect.x + rect.width) - column_of(rect.x);
    for (const std::string& text : list_texts(child))
      wanted = std::max(wanted, static_cast<int>(text.size()) + listFaceColumns - width);
  }
  return wanted;
}

int drawn_columns(HWND window, int extraColumns) {
  // Only a window with a caption has a frame, which adds one cell on each side.
  int border = has_style(window, WS_CAPTION) ? 1 : 0;
  return column_of(window_rect(window).width) + 2 * border + std::max(extraColumns, 0);
}

int drawn_rows(HWND window) {
  int border = has_style(window, WS_CAPTION) ? 1 : 0;
  return row_of(window_rect(window).height) + 2 * border;
}

std::vector<std::string> render_window(HWND window, HWND focus, int extraColumns) {
  bool framed = has_style(window, WS_CAPTION);
  int border = framed ? 1 : 0;
  Widening widening;
  widening.columns = std::max(extraColumns, 0);
  // Starts at the full drawn width and drops to the column of the leftmost visible list. With 7
  // extra columns, a list over columns 10 to 30 then ends at 37, a button at 32 moves to 39, and a
  // button at 4 stays.
  widening.fromColumn = drawn_columns(window, widening.columns);
  for (HWND child : child_windows(window)) {
    if (shown(child) && window_kind(child) == WindowKind::list)
      widening.fromColumn = std::min(widening.fromColumn, column_of(window_rect(child).x));
  }
  int columns = drawn_columns(window, widening.columns);
  int rows = drawn_rows(window);
  Canvas canvas(rows, columns);
  if (framed) draw_frame(canvas, rows, columns, window_text(window));
  // The border is both the origin of the children and their clip margin, so their text cannot
  // overwrite the side lines of the frame.
  draw_children(canvas, window, Cell{border, border}, border, columns - border, focus, widening);
  return canvas.lines();
}

std::vector<HWND> focus_order(HWND window) {
  std::vector<Focusable> found;
  collect_focusable(window, Cell{0, 0}, found);
  // Row first, then column; controls on the same cell keep their order as children, because the
  // sort is stable.
  std::stable_sort(found.begin(), found.end(), [](const Focusable& a, const Focusable& b) {
    return std::tie(a.row, a.column) < std::tie(b.row, b.column);
  });
  std::vector<HWND> order;
  for (const Focusable& entry : found) order.push_back(entry.control);
  return order;
}

}  // namespace sfdialog
