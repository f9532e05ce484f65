// Drop-down lists: unsorted entries of text with an item value, and at most one
// selected entry. Like the platform's, clearing a list does not release what
// its item values point to; that is the owner's business.
#include <cstring>

#include "platform/dialog/window_table.h"

namespace sfdialog {
namespace {

bool valid_index(const Window& list, WPARAM index) { return index < list.items.size(); }

LRESULT add_string(Window& list, LPARAM text) {
  if (text == 0) return CB_ERR;
  list.items.push_back(ListItem{reinterpret_cast<const char*>(text), 0});
  return static_cast<LRESULT>(list.items.size() - 1);
}

// An index out of range (CB_ERR among them) leaves the list without selection.
LRESULT set_selection(Window& list, WPARAM index) {
  if (!valid_index(list, index)) {
    list.selection = -1;
    return CB_ERR;
  }
  list.selection = static_cast<int>(index);
  return list.selection;
}

// The caller's buffer must hold CB_GETLBTEXTLEN characters and a terminator.
LRESULT copy_text(const Window& list, WPARAM index, LPARAM buffer) {
  if (!valid_index(list, index) || buffer == 0) return CB_ERR;
  const std::string& text = list.items[index].text;
  std::memcpy(reinterpret_cast<char*>(buffer), text.c_str(), text.size() + 1);
  return static_cast<LRESULT>(text.size());
}

}  // namespace

LRESULT list_message(Window& list, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case CB_ADDSTRING:
      return add_string(list, lParam);
    case CB_GETCOUNT:
      return static_cast<LRESULT>(list.items.size());
    case CB_GETCURSEL:
      return list.selection >= 0 ? list.selection : CB_ERR;
    case CB_SETCURSEL:
      return set_selection(list, wParam);
    case CB_GETITEMDATA:
      return valid_index(list, wParam) ? list.items[wParam].value : CB_ERR;
    case CB_SETITEMDATA:
      if (!valid_index(list, wParam)) return CB_ERR;
      list.items[wParam].value = lParam;
      return 0;
    case CB_RESETCONTENT:
      list.items.clear();
      list.selection = -1;
      return 0;
    case CB_GETLBTEXT:
      return copy_text(list, wParam, lParam);
    case CB_GETLBTEXTLEN:
      return valid_index(list, wParam) ? static_cast<LRESULT>(list.items[wParam].text.size()) : CB_ERR;
    default:
      return 0;
  }
}

}  // namespace sfdialog
