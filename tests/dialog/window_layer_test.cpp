// The window and dialog layer on its own: windows, lists, templates, dialog
// procedures, modeless and modal runs on the scripted source.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dialog/dialog_layer.h"
#include "platform/dialog/scripted_source.h"
#include "platform/dialog/win_dialog.h"

namespace {

using sfdialog::ControlTemplate;
using sfdialog::DialogTemplate;
using sfdialog::WindowKind;

char instanceAnchor;
HINSTANCE test_instance() { return reinterpret_cast<HINSTANCE>(&instanceAnchor); }

constexpr int popupId = 7;
constexpr int childId = 8;
constexpr int listId = 100;

const ControlTemplate testControls[] = {
    {IDOK, WindowKind::button, "Go", BS_DEFPUSHBUTTON | WS_TABSTOP, 60, 40, 40, 14},
    {IDC_STATIC, WindowKind::label, "Pick : ", SS_RIGHT, 4, 10, 30, 8},
    {listId, WindowKind::list, "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 40, 8, 60, 40},
};

void register_test_templates() {
  sfdialog::register_template(test_instance(), popupId,
                              DialogTemplate{WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, "Test box",
                                             "MS Sans Serif", 8, 0, 0, 104, 58, testControls, 3});
  sfdialog::register_template(
      test_instance(), childId,
      DialogTemplate{WS_CHILD, "", "MS Sans Serif", 8, 0, 0, 104, 58, testControls, 3});
}

struct Message {
  UINT message;
  int id;
  int notification;
};

std::vector<Message> received;
bool closeEnds = true;

// Records what it hears; the initialisation fills the list; the close command
// and the button end the dialog with 2 and 1.
INT_PTR CALLBACK recording_procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      received.push_back({message, static_cast<int>(lParam), 0});
      SendMessageA(GetDlgItem(dialog, listId), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("one"));
      SendMessageA(GetDlgItem(dialog, listId), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("two"));
      SendMessageA(GetDlgItem(dialog, listId), CB_SETCURSEL, 0, 0);
      return TRUE;
    case WM_COMMAND:
      received.push_back({message, LOWORD(wParam), HIWORD(wParam)});
      if (LOWORD(wParam) == IDOK) EndDialog(dialog, 1);
      return TRUE;
    case WM_CLOSE:
      received.push_back({message, 0, 0});
      if (closeEnds) EndDialog(dialog, 2);
      return TRUE;
    case WM_DESTROY:
      // The controls still exist while the dialog hears its destruction.
      received.push_back({message, GetDlgItem(dialog, listId) != nullptr ? 1 : 0, 0});
      return TRUE;
    default:
      return FALSE;
  }
}

class WindowLayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    register_test_templates();
    received.clear();
    closeEnds = true;
    windowsBefore = sfdialog::window_count();
  }
  void TearDown() override { EXPECT_EQ(sfdialog::window_count(), windowsBefore); }
  int windowsBefore = 0;
};

TEST_F(WindowLayerTest, DropDownListKeepsTextsValuesAndSelection) {
  HWND host = sfdialog::create_host_window("host", 200, 100);
  HWND dialog = CreateDialogParamA(test_instance(), MAKEINTRESOURCEA(childId), host, recording_procedure, 0);
  HWND list = GetDlgItem(dialog, listId);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("three")), 2);
  EXPECT_EQ(SendMessageA(list, CB_SETITEMDATA, 2, 0x12345), 0);
  EXPECT_EQ(SendMessageA(list, CB_GETITEMDATA, 2, 0), 0x12345);
  EXPECT_EQ(SendMessageA(list, CB_GETCOUNT, 0, 0), 3);
  EXPECT_EQ(SendMessageA(list, CB_SETCURSEL, 1, 0), 1);
  EXPECT_EQ(SendMessageA(list, CB_GETCURSEL, 0, 0), 1);
  char text[16];
  EXPECT_EQ(SendMessageA(list, CB_GETLBTEXTLEN, 2, 0), 5);
  EXPECT_EQ(SendMessageA(list, CB_GETLBTEXT, 2, reinterpret_cast<LPARAM>(text)), 5);
  EXPECT_STREQ(text, "three");
  EXPECT_EQ(sfdialog::list_texts(list), (std::vector<std::string>{"one", "two", "three"}));

  EXPECT_EQ(SendMessageA(list, CB_GETITEMDATA, 3, 0), CB_ERR);
  EXPECT_EQ(SendMessageA(list, CB_SETITEMDATA, 3, 1), CB_ERR);
  EXPECT_EQ(SendMessageA(list, CB_SETCURSEL, 9, 0), CB_ERR);
  EXPECT_EQ(SendMessageA(list, CB_GETCURSEL, 0, 0), CB_ERR);
  EXPECT_EQ(SendMessageA(list, CB_RESETCONTENT, 0, 0), 0);
  EXPECT_EQ(SendMessageA(list, CB_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(SendMessageA(list, CB_SETCURSEL, 0, 0), CB_ERR);
  DestroyWindow(host);
}

TEST_F(WindowLayerTest, WindowsKeepStateDataAndParent) {
  HWND host = sfdialog::create_host_window("host", 200, 100);
  HWND other = sfdialog::create_host_window("other", 200, 100);
  HWND dialog = CreateDialogParamA(test_instance(), MAKEINTRESOURCEA(childId), host, recording_procedure, 0);
  HWND button = GetDlgItem(dialog, IDOK);

  EXPECT_TRUE(IsWindowEnabled(button));
  EXPECT_FALSE(EnableWindow(button, FALSE));
  EXPECT_FALSE(IsWindowEnabled(button));
  EXPECT_TRUE(EnableWindow(button, TRUE));

  EXPECT_FALSE(IsWindowVisible(dialog));  // a modeless dialog without WS_VISIBLE waits to be shown
  ShowWindow(dialog, SW_SHOW);
  EXPECT_TRUE(IsWindowVisible(button));

  EXPECT_EQ(SetWindowLongA(dialog, GWL_USERDATA, 42), 0);
  EXPECT_EQ(GetWindowLongA(dialog, GWL_USERDATA), 42);

  EXPECT_TRUE(SetWindowPos(dialog, nullptr, 5, 6, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE));
  sfdialog::Rect rect = sfdialog::window_rect(dialog);
  EXPECT_EQ(rect.x, 5);
  EXPECT_EQ(rect.y, 6);
  EXPECT_EQ(rect.width, 104);
  EXPECT_EQ(sfdialog::active_window(), other);

  EXPECT_EQ(SetParent(dialog, other), host);
  EXPECT_EQ(GetParent(dialog), other);
  EXPECT_EQ(SetParent(other, dialog), nullptr);  // no window becomes its own ancestor
  EXPECT_EQ(sfdialog::child_windows(host).size(), 0u);

  // Destroying the host destroys what it holds.
  DestroyWindow(other);
  EXPECT_FALSE(IsWindow(dialog));
  EXPECT_FALSE(IsWindow(button));
  EXPECT_EQ(GetDlgItem(dialog, IDOK), nullptr);
  EXPECT_EQ(SendMessageA(button, CB_GETCOUNT, 0, 0), 0);
  DestroyWindow(host);
}

TEST_F(WindowLayerTest, ModelessDialogIsBuiltFromItsTemplate) {
  HWND host = sfdialog::create_host_window("host", 200, 100);
  HWND dialog = CreateDialogParamA(test_instance(), MAKEINTRESOURCEA(childId), host, recording_procedure, 77);
  ASSERT_NE(dialog, nullptr);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].message, static_cast<UINT>(WM_INITDIALOG));
  EXPECT_EQ(received[0].id, 77);
  EXPECT_EQ(GetParent(dialog), host);
  EXPECT_EQ(sfdialog::dialog_font_name(dialog), "MS Sans Serif");
  EXPECT_EQ(sfdialog::dialog_font_points(dialog), 8);

  std::vector<HWND> controls = sfdialog::child_windows(dialog);
  ASSERT_EQ(controls.size(), 3u);
  EXPECT_EQ(sfdialog::window_kind(controls[1]), WindowKind::label);
  EXPECT_EQ(sfdialog::window_text(controls[1]), "Pick : ");
  EXPECT_EQ(sfdialog::control_id(controls[1]), IDC_STATIC);
  EXPECT_NE(GetWindowLongA(controls[1], GWL_STYLE) & static_cast<LONG>(SS_RIGHT), 0);

  // A hidden dialog takes no input.
  EXPECT_FALSE(sfdialog::user_select(GetDlgItem(dialog, listId), 1));
  ShowWindow(dialog, SW_SHOW);
  EXPECT_TRUE(sfdialog::user_select(GetDlgItem(dialog, listId), 1));
  EXPECT_FALSE(sfdialog::user_select(GetDlgItem(dialog, listId), 2));
  EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
  EXPECT_FALSE(sfdialog::user_click(GetDlgItem(dialog, IDOK)));
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[1].id, listId);
  EXPECT_EQ(received[1].notification, CBN_SELCHANGE);

  DestroyWindow(host);
  ASSERT_EQ(received.size(), 3u);
  EXPECT_EQ(received[2].message, static_cast<UINT>(WM_DESTROY));
  EXPECT_EQ(received[2].id, 1);
}

TEST_F(WindowLayerTest, DialogCreationFailsWithoutTemplateOrParent) {
  EXPECT_EQ(CreateDialogParamA(test_instance(), MAKEINTRESOURCEA(99), nullptr, recording_procedure, 0),
            nullptr);
  EXPECT_EQ(CreateDialogParamA(nullptr, MAKEINTRESOURCEA(popupId), nullptr, recording_procedure, 0), nullptr);
  EXPECT_EQ(CreateDialogParamA(test_instance(), MAKEINTRESOURCEA(childId), nullptr, recording_procedure, 0),
            nullptr);
  HWND gone = sfdialog::create_host_window("gone", 10, 10);
  DestroyWindow(gone);
  EXPECT_EQ(CreateDialogParamA(test_instance(), MAKEINTRESOURCEA(childId), gone, recording_procedure, 0),
            nullptr);
  EXPECT_TRUE(received.empty());
}

TEST_F(WindowLayerTest, ModalRunEndsWithTheValueGivenToEndDialog) {
  sfdialog::ScriptedSource script;
  int seenCount = -1;
  script
      .inspect([&](HWND dialog) {
        seenCount = static_cast<int>(SendMessageA(GetDlgItem(dialog, listId), CB_GETCOUNT, 0, 0));
      })
      .select(listId, 1)
      .click(IDOK);
  sfdialog::ScopedEventSource installed(script);
  EXPECT_EQ(DialogBoxParamA(test_instance(), MAKEINTRESOURCEA(popupId), nullptr, recording_procedure, 0), 1);
  EXPECT_EQ(seenCount, 2);
  EXPECT_EQ(script.refused(), 0);
  ASSERT_EQ(received.size(), 4u);
  EXPECT_EQ(received[1].notification, CBN_SELCHANGE);
  EXPECT_EQ(received[2].id, IDOK);
  EXPECT_EQ(received[2].notification, BN_CLICKED);
  EXPECT_EQ(received[3].message, static_cast<UINT>(WM_DESTROY));
}

TEST_F(WindowLayerTest, ModalRunGetsTheCloseCommandWhenInputRunsOut) {
  sfdialog::ScriptedSource script;
  sfdialog::ScopedEventSource installed(script);
  EXPECT_EQ(DialogBoxParamA(test_instance(), MAKEINTRESOURCEA(popupId), nullptr, recording_procedure, 0), 2);
  ASSERT_EQ(received.size(), 3u);
  EXPECT_EQ(received[1].message, static_cast<UINT>(WM_CLOSE));

  // A dialog that ignores its close command still ends, with 0.
  received.clear();
  closeEnds = false;
  EXPECT_EQ(DialogBoxParamA(test_instance(), MAKEINTRESOURCEA(popupId), nullptr, recording_procedure, 0), 0);
}

TEST_F(WindowLayerTest, ModalRunWithoutSourceOrTerminalIsNotShown) {
  sfdialog::set_terminal_enabled(false);
  EXPECT_EQ(DialogBoxParamA(test_instance(), MAKEINTRESOURCEA(popupId), nullptr, recording_procedure, 0), -1);
  sfdialog::set_terminal_enabled(true);
  EXPECT_TRUE(received.empty());
}

}  // namespace
