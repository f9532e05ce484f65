// Drawing windows as character cells: 4 horizontal and 8 vertical dialog units
// per cell. A window with a caption gets a frame with the caption in its top
// line; labels are drawn right-aligned when their style says so; lists show
// their selected entry; the focused control is marked "> ... <" and a disabled
// button is drawn in parentheses.
#pragma once

#include <string>
#include <vector>

#include "platform/dialog/dialog_layer.h"

namespace sfdialog {

inline constexpr int unitsPerColumn = 4;
inline constexpr int unitsPerRow = 8;
// The closed field of a drop-down list, the part drawn in one row.
inline constexpr int listFieldHeightUnits = 12;

SFDIALOG_API int column_of(int xUnits);
SFDIALOG_API int row_of(int yUnits);

// The window and everything visible inside it, one string per row. With
// `extraColumns`, the window is drawn that much wider: its own lists grow by
// it, and its own buttons that stand right of where the lists begin move
// right with them, so that the layout keeps its shape.
SFDIALOG_API std::vector<std::string> render_window(HWND window, HWND focus, int extraColumns = 0);
// The columns the window's own lists lack to show their longest entry whole
// (0 when every entry fits).
SFDIALOG_API int wanted_extra_columns(HWND window);
// The size of the window as drawn with `extraColumns`, frame included.
SFDIALOG_API int drawn_columns(HWND window, int extraColumns = 0);
SFDIALOG_API int drawn_rows(HWND window);
// The visible, enabled lists and buttons inside `window`, in reading order
// (top to bottom, then left to right): the order of Tab.
SFDIALOG_API std::vector<HWND> focus_order(HWND window);

}  // namespace sfdialog
