// Drawing windows as character cells and the keys of the terminal front end,
// without a terminal.
#include "platform/dialog/terminal_render.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dialog/dialog_layer.h"
#include "platform/dialog/terminal_front_end.h"

namespace {

using sfdialog::ControlTemplate;
using sfdialog::DialogTemplate;
using sfdialog::Key;
using sfdialog::KeyPress;
using sfdialog::WindowKind;

char instanceAnchor;
HINSTANCE test_instance() { return reinterpret_cast<HINSTANCE>(&instanceAnchor); }

constexpr int boxId = 1;
constexpr int listId = 100;

const ControlTemplate boxControls[] = {
    {IDOK, WindowKind::button, "Go", BS_DEFPUSHBUTTON | WS_TABSTOP, 60, 40, 40, 14},
    {IDCANCEL, WindowKind::button, "Stop", BS_PUSHBUTTON | WS_TABSTOP, 16, 40, 40, 14},
    {IDC_STATIC, WindowKind::label, "Pick : ", SS_RIGHT, 4, 10, 30, 8},
    {listId, WindowKind::list, "", CBS_DROPDOWNLIST | WS_TABSTOP, 40, 8, 60, 40},
};

std::vector<int> clicked;
std::vector<int> selectionChanges;

INT_PTR CALLBACK procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    HWND list = GetDlgItem(dialog, listId);
    for (const char* text : {"one", "two", "three"})
      SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    SendMessageA(list, CB_SETCURSEL, 0, 0);
  } else if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    clicked.push_back(LOWORD(wParam));
  } else if (message == WM_COMMAND && HIWORD(wParam) == CBN_SELCHANGE) {
    selectionChanges.push_back(
        static_cast<int>(SendMessageA(GetDlgItem(dialog, listId), CB_GETCURSEL, 0, 0)));
  }
  return TRUE;
}

class TerminalRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sfdialog::register_template(test_instance(), boxId,
                                DialogTemplate{WS_POPUP | WS_CAPTION | WS_VISIBLE, "Test box",
                                               "MS Sans Serif", 8, 0, 0, 104, 58, boxControls, 4});
    clicked.clear();
    selectionChanges.clear();
    dialog = CreateDialogParamA(test_instance(), MAKEINTRESOURCEA(boxId), nullptr, procedure, 0);
    ASSERT_NE(dialog, nullptr);
  }
  void TearDown() override { DestroyWindow(dialog); }
  HWND dialog = nullptr;
};

TEST_F(TerminalRenderTest, UnitsBecomeCellsAtFourByEight) {
  EXPECT_EQ(sfdialog::column_of(0), 0);
  EXPECT_EQ(sfdialog::column_of(5), 1);
  EXPECT_EQ(sfdialog::column_of(6), 2);  // half a cell rounds up
  EXPECT_EQ(sfdialog::column_of(230), 58);
  EXPECT_EQ(sfdialog::row_of(3), 0);
  EXPECT_EQ(sfdialog::row_of(4), 1);
  EXPECT_EQ(sfdialog::row_of(89), 11);
}

TEST_F(TerminalRenderTest, CaptionedWindowIsFramedWithItsControlsInPlace) {
  std::vector<std::string> lines = sfdialog::render_window(dialog, GetDlgItem(dialog, listId));
  ASSERT_EQ(lines.size(), 9u);  // 7 rows of 58 units and the frame
  EXPECT_EQ(lines[0], "+- Test box ---------------+");
  EXPECT_EQ(lines[8], "+--------------------------+");
  EXPECT_EQ(lines[3], "|   Pick : > one        v< |");  // label right-aligned, focused list
  EXPECT_EQ(lines[7], "|    [  Stop  ] [   Go   ] |");
  for (std::size_t row = 1; row < 8; ++row) {
    EXPECT_EQ(lines[row].front(), '|');
    EXPECT_EQ(lines[row].back(), '|');
  }

  EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
  lines = sfdialog::render_window(dialog, nullptr);
  EXPECT_EQ(lines[3], "|   Pick : [ one        v] |");
  EXPECT_EQ(lines[7], "|    [  Stop  ] (   Go   ) |");
}

// Drawn wider, the list grows and the buttons right of where it begins move
// with it; the label stays. The box takes the width its longest entry needs,
// up to the terminal's, and a terminal narrower than the box itself gets a
// message instead.
TEST_F(TerminalRenderTest, WiderDrawingKeepsTheLayoutAndFollowsTheTerminal) {
  HWND list = GetDlgItem(dialog, listId);
  EXPECT_EQ(sfdialog::wanted_extra_columns(dialog), 0);
  SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("a much longer entry"));
  EXPECT_EQ(sfdialog::wanted_extra_columns(dialog), 19 + 5 - 15);
  SendMessageA(list, CB_SETCURSEL, 3, 0);
  std::vector<std::string> lines = sfdialog::render_window(dialog, nullptr, 9);
  EXPECT_EQ(lines[0], "+- Test box ------------------------+");
  EXPECT_EQ(lines[3], "|   Pick : [ a much longer entry v] |");
  EXPECT_EQ(lines[7], "|    [  Stop  ]          [   Go   ] |");  // Stop starts left of the list

  int drawn = -1;
  bool fits = false;
  lines = sfdialog::box_screen_lines(dialog, nullptr, 37, 11, 0, drawn, fits);
  EXPECT_TRUE(fits);
  EXPECT_EQ(drawn, 9);
  EXPECT_EQ(lines[3], "|   Pick : [ a much longer entry v] |");
  lines = sfdialog::box_screen_lines(dialog, nullptr, 30, 11, 0, drawn, fits);
  EXPECT_TRUE(fits);
  EXPECT_EQ(drawn, 2);  // what the terminal has room for
  EXPECT_EQ(lines.back(), "(Too narrow by 7 columns: long entries are cut.)");
  lines = sfdialog::box_screen_lines(dialog, nullptr, 30, 11, 5, drawn, fits);
  EXPECT_EQ(drawn, 2);  // a shrunk terminal shrinks the box
  lines = sfdialog::box_screen_lines(dialog, nullptr, 27, 11, 0, drawn, fits);
  EXPECT_FALSE(fits);
  EXPECT_EQ(lines[2], "It needs 28 columns and 11 rows;");
  sfdialog::box_screen_lines(dialog, nullptr, 28, 10, 0, drawn, fits);
  EXPECT_FALSE(fits);
  sfdialog::box_screen_lines(dialog, nullptr, 28, 11, 0, drawn, fits);
  EXPECT_TRUE(fits);
}

TEST_F(TerminalRenderTest, TabFollowsReadingOrderAndSkipsDisabledControls) {
  std::vector<HWND> order = sfdialog::focus_order(dialog);
  ASSERT_EQ(order.size(), 3u);
  EXPECT_EQ(order[0], GetDlgItem(dialog, listId));
  EXPECT_EQ(order[1], GetDlgItem(dialog, IDCANCEL));
  EXPECT_EQ(order[2], GetDlgItem(dialog, IDOK));

  sfdialog::FocusedWindow focus(dialog);
  EXPECT_EQ(focus.focus(), order[0]);
  focus.handle(KeyPress{Key::previous, 0});
  EXPECT_EQ(focus.focus(), order[2]);
  EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
  EXPECT_EQ(focus.focus(), order[0]);
  focus.handle(KeyPress{Key::next, 0});
  focus.handle(KeyPress{Key::next, 0});
  EXPECT_EQ(focus.focus(), order[0]);
}

TEST_F(TerminalRenderTest, UpAndDownChangeTheSelectionWithANotificationEach) {
  sfdialog::FocusedWindow focus(dialog);
  focus.handle(KeyPress{Key::up, 0});  // already at the top: nothing
  focus.handle(KeyPress{Key::down, 0});
  focus.handle(KeyPress{Key::down, 0});
  focus.handle(KeyPress{Key::down, 0});  // already at the bottom
  focus.handle(KeyPress{Key::up, 0});
  EXPECT_EQ(selectionChanges, (std::vector<int>{1, 2, 1}));
  EXPECT_FALSE(focus.handle(KeyPress{Key::character, 'x'}));
}

TEST_F(TerminalRenderTest, EnterPressesTheFocusedButtonOrTheDefaultOne) {
  sfdialog::FocusedWindow focus(dialog);
  focus.handle(KeyPress{Key::enter, 0});  // on the list: the default button
  focus.handle(KeyPress{Key::next, 0});
  focus.handle(KeyPress{Key::enter, 0});  // on Stop
  EXPECT_EQ(clicked, (std::vector<int>{IDOK, IDCANCEL}));
}

}  // namespace
