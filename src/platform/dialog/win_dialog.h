// The subset of the Windows window and dialog interface that the configuration
// dialogs use, provided on Linux by our own window layer (libsfdialog). The
// names are the platform's so that the same dialog code builds against
// <windows.h> on Windows; the values are our own wherever the value carries no
// meaning beyond telling one constant from another.
#pragma once

#include <cstdint>

#include "platform/dialog/export.h"

typedef int BOOL;
typedef unsigned int UINT;
typedef std::uint32_t DWORD;
typedef std::uint16_t WORD;
// LONG carries window data (GWL_USERDATA) that the dialogs fill with a pointer,
// as they do on the 32-bit target where LONG and pointers have one width. Here
// it is `long`, which is pointer-wide on LP64.
typedef long LONG;
typedef std::intptr_t INT_PTR;
typedef std::intptr_t LONG_PTR;
typedef std::uintptr_t UINT_PTR;
typedef std::uintptr_t WPARAM;
typedef std::intptr_t LPARAM;
typedef std::intptr_t LRESULT;
typedef const char* LPCSTR;
typedef char* LPSTR;

static_assert(sizeof(LONG) >= sizeof(void*), "window data must hold a pointer");

typedef struct HWND__* HWND;
typedef struct HINSTANCE__* HINSTANCE;

#define CALLBACK
typedef INT_PTR(CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#define LOWORD(value) (static_cast<WORD>(static_cast<UINT_PTR>(value) & 0xFFFF))
#define HIWORD(value) (static_cast<WORD>((static_cast<UINT_PTR>(value) >> 16) & 0xFFFF))
#define MAKEWPARAM(low, high) \
  (static_cast<WPARAM>((static_cast<DWORD>(low) & 0xFFFF) | ((static_cast<DWORD>(high) & 0xFFFF) << 16)))
// A template named by number rather than by text, as resources are.
#define MAKEINTRESOURCEA(id) (reinterpret_cast<LPCSTR>(static_cast<UINT_PTR>(static_cast<WORD>(id))))

// Control identifiers with a fixed meaning: the templates use 1 and 2 for the
// confirm and cancel buttons, and -1 for labels that nobody addresses.
#define IDOK 1
#define IDCANCEL 2
#define IDC_STATIC (-1)

// Messages a dialog procedure receives or a control answers.
#define WM_INITDIALOG 0x0001
#define WM_COMMAND 0x0002
#define WM_CLOSE 0x0003
#define WM_DESTROY 0x0004

// Notification codes in the high word of a WM_COMMAND wParam.
#define BN_CLICKED 0
#define CBN_SELCHANGE 1

// Combo-box (drop-down list) messages.
#define CB_ADDSTRING 0x0101
#define CB_GETCOUNT 0x0102
#define CB_GETCURSEL 0x0103
#define CB_SETCURSEL 0x0104
#define CB_GETITEMDATA 0x0105
#define CB_SETITEMDATA 0x0106
#define CB_RESETCONTENT 0x0107
#define CB_GETLBTEXT 0x0108
#define CB_GETLBTEXTLEN 0x0109
#define CB_ERR (-1)

// Window styles (GWL_STYLE).
#define WS_CHILD 0x00000001u
#define WS_POPUP 0x00000002u
#define WS_VISIBLE 0x00000004u
#define WS_DISABLED 0x00000008u
#define WS_CAPTION 0x00000010u
#define WS_SYSMENU 0x00000020u
#define WS_VSCROLL 0x00000040u
#define WS_TABSTOP 0x00000080u
#define DS_MODALFRAME 0x00000100u
#define DS_SETFONT 0x00000200u
#define DS_CONTROL 0x00000400u
// Control styles.
#define BS_PUSHBUTTON 0x00010000u
#define BS_DEFPUSHBUTTON 0x00020000u
#define CBS_DROPDOWNLIST 0x00040000u
#define SS_RIGHT 0x00080000u

// Indexes of GetWindowLongA / SetWindowLongA.
#define GWL_STYLE (-16)
#define GWL_USERDATA (-21)
#define GWLP_USERDATA GWL_USERDATA

// ShowWindow commands.
#define SW_HIDE 0
#define SW_SHOW 5
#define SW_SHOWNOACTIVATE 4

// SetWindowPos flags and the stacking-order marker.
#define SWP_NOSIZE 0x0001u
#define SWP_NOMOVE 0x0002u
#define SWP_NOZORDER 0x0004u
#define SWP_NOACTIVATE 0x0010u
#define HWND_TOP (static_cast<HWND>(nullptr))

// Dialogs built from the templates registered for a module instance.
SFDIALOG_API HWND CreateDialogParamA(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC procedure,
                                     LPARAM initParam);
// Runs a modal dialog until EndDialog; answers the value given to EndDialog,
// or -1 when the dialog could not be shown.
SFDIALOG_API INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC procedure,
                                     LPARAM initParam);
SFDIALOG_API BOOL EndDialog(HWND dialog, INT_PTR result);
SFDIALOG_API HWND GetDlgItem(HWND dialog, int controlId);
SFDIALOG_API LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

SFDIALOG_API BOOL EnableWindow(HWND window, BOOL enable);
SFDIALOG_API BOOL IsWindowEnabled(HWND window);
SFDIALOG_API BOOL ShowWindow(HWND window, int command);
SFDIALOG_API BOOL IsWindowVisible(HWND window);
SFDIALOG_API BOOL IsWindow(HWND window);
SFDIALOG_API BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height,
                               UINT flags);
SFDIALOG_API HWND SetParent(HWND window, HWND newParent);
SFDIALOG_API HWND GetParent(HWND window);
SFDIALOG_API LONG GetWindowLongA(HWND window, int index);
SFDIALOG_API LONG SetWindowLongA(HWND window, int index, LONG value);
// The pointer-wide forms, which code keeping a pointer in the window data uses
// (on 64-bit Windows LONG is narrower than a pointer).
SFDIALOG_API LONG_PTR GetWindowLongPtrA(HWND window, int index);
SFDIALOG_API LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value);
SFDIALOG_API BOOL SetWindowTextA(HWND window, LPCSTR text);
SFDIALOG_API int GetWindowTextA(HWND window, LPSTR buffer, int size);
SFDIALOG_API BOOL DestroyWindow(HWND window);
