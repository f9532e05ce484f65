// The configuration dialog's windows, written against the platform's dialog
// calls: on Windows the system's, with the templates as module resources;
// elsewhere our window layer's, with the templates registered for the module
// instance. The lists show what config_dialog_state.h holds; each entry's
// item data is its position in that storage, plus one (0 is no entry).
#include "providers/config_dialog.h"

#include <cstdio>
#include <new>

#include "platform/dialog_calls.h"
#include "providers/config_dialog_ids.h"
#include "providers/config_dialog_state.h"
#include "providers/config_dialog_templates.h"
#include "sfplug/stream_provider.h"

namespace {

// What the box ends with: confirmed, or cancelled / closed.
constexpr INT_PTR boxConfirmed = 1;
constexpr INT_PTR boxCancelled = 2;

struct DialogState {
  DialogChoices choices;
  HWND providerList = nullptr;
  HWND rateList = nullptr;
  HWND codecList = nullptr;
  HWND hostWindow = nullptr;
  HWND dialogWindow = nullptr;
  // Set by the initialisation when the window takes the state over, so that
  // ShowConfigDialog knows whether it must release the state itself.
  bool* takenByWindow = nullptr;
};

DialogState* state_of(HWND dialog) {
  return reinterpret_cast<DialogState*>(GetWindowLongPtrA(dialog, GWLP_USERDATA));
}

std::int32_t list_count(HWND list) {
  return static_cast<std::int32_t>(SendMessageA(list, CB_GETCOUNT, 0, 0));
}

// Appends an entry for position `index` of the state's storage; a list that
// refuses it simply lacks the entry.
void add_entry(HWND list, const char* text, std::int32_t index) {
  LRESULT at = SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  if (at == CB_ERR) return;
  SendMessageA(list, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(index) + 1);
}

// The storage position of the selected entry, or -1 when none is selected.
std::int32_t selected_index(HWND list) {
  LRESULT selected = SendMessageA(list, CB_GETCURSEL, 0, 0);
  if (selected == CB_ERR) return -1;
  LRESULT value = SendMessageA(list, CB_GETITEMDATA, static_cast<WPARAM>(selected), 0);
  if (value == CB_ERR || value <= 0) return -1;
  return static_cast<std::int32_t>(value - 1);
}

void enable_confirm(const DialogState& state, bool enable) {
  EnableWindow(GetDlgItem(state.dialogWindow, ConfirmButtonId), enable ? TRUE : FALSE);
}

void draw_rates(const DialogState& state) {
  SendMessageA(state.rateList, CB_RESETCONTENT, 0, 0);
  char text[64];
  for (std::int32_t i = 0; i < state.choices.rateCount; ++i) {
    const RateChoice& rate = state.choices.rates[i];
    std::snprintf(text, sizeof text, rate.stereo ? "%d Hz, stereo" : "%d Hz, mono", rate.rate);
    add_entry(state.rateList, text, i);
  }
}

void draw_codecs(const DialogState& state) {
  SendMessageA(state.codecList, CB_RESETCONTENT, 0, 0);
  for (std::int32_t i = 0; i < state.choices.codecCount; ++i)
    add_entry(state.codecList, state.choices.codecs[i].text, i);
}

void rate_changed(DialogState& state) {
  clear_codecs(state.choices);
  std::int32_t rate = selected_index(state.rateList);
  if (rate < 0) {
    draw_codecs(state);
    enable_confirm(state, false);
    return;
  }
  choose_rate(state.choices, rate);
  draw_codecs(state);
  SendMessageA(state.codecList, CB_SETCURSEL, 0, 0);
  enable_confirm(state, list_count(state.codecList) > 0);
}

void provider_changed(DialogState& state) {
  if (!choose_provider(state.choices, selected_index(state.providerList))) return;
  draw_rates(state);
  draw_codecs(state);
  SendMessageA(state.rateList, CB_SETCURSEL, 0, 0);
  rate_changed(state);
}

void confirm(DialogState& state) {
  FormatBlock block;
  WAVEFORMATEX pcm{};
  if (!confirmation(state.choices, selected_index(state.codecList), block, pcm)) return;
  const DialogRequest& request = state.choices.request;
  if (request.callback != nullptr) request.callback(request.user, &pcm, &block);
  if (state.hostWindow != nullptr) {
    enable_confirm(state, false);  // until the next selection change
  } else {
    EndDialog(state.dialogWindow, boxConfirmed);
  }
}

// The page sits in the host window's top-left corner as a plain child, and
// appears without taking the activation or changing the stacking order.
void embed_page(const DialogState& state) {
  HWND page = state.dialogWindow;
  DWORD style = static_cast<DWORD>(GetWindowLongA(page, GWL_STYLE));
  style = (style & ~(WS_POPUP | WS_CAPTION | WS_SYSMENU)) | WS_CHILD;
  SetWindowLongA(page, GWL_STYLE, static_cast<LONG>(style));
  SetParent(page, state.hostWindow);
  SetWindowPos(page, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(GetDlgItem(page, CancelButtonId), SW_HIDE);
  ShowWindow(page, SW_SHOWNOACTIVATE);
}

void initialise(HWND dialog, DialogState& state) {
  SetWindowLongPtrA(dialog, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&state));
  if (state.takenByWindow != nullptr) *state.takenByWindow = true;
  state.takenByWindow = nullptr;
  state.dialogWindow = dialog;
  state.providerList = GetDlgItem(dialog, ProviderListId);
  state.rateList = GetDlgItem(dialog, RateListId);
  state.codecList = GetDlgItem(dialog, CodecListId);
  if (state.hostWindow != nullptr) embed_page(state);
  char name[128];
  for (std::int32_t i = 0; i < state.choices.providerCount; ++i) {
    name[0] = '\0';
    state.choices.providers[i]->GetName(name, sizeof name);
    name[sizeof name - 1] = '\0';
    add_entry(state.providerList, name, i);
  }
  SendMessageA(state.providerList, CB_SETCURSEL, 0, 0);
  provider_changed(state);
}

void command(DialogState& state, int controlId, int notification) {
  if (notification == CBN_SELCHANGE) {
    enable_confirm(state, true);
    if (controlId == ProviderListId) provider_changed(state);
    if (controlId == RateListId) rate_changed(state);
    return;
  }
  if (notification != BN_CLICKED) return;
  if (controlId == ConfirmButtonId) confirm(state);
  if (controlId == CancelButtonId && state.hostWindow == nullptr) EndDialog(state.dialogWindow, boxCancelled);
}

void destroy(HWND dialog, DialogState* state) {
  SetWindowLongPtrA(dialog, GWLP_USERDATA, 0);
  delete state;
}

INT_PTR CALLBACK config_dialog_procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    initialise(dialog, *reinterpret_cast<DialogState*>(lParam));
    return TRUE;
  }
  DialogState* state = state_of(dialog);
  if (state == nullptr) return FALSE;
  switch (message) {
    case WM_COMMAND:
      command(*state, LOWORD(wParam), HIWORD(wParam));
      return TRUE;
    case WM_CLOSE:
      EndDialog(dialog, boxCancelled);
      return TRUE;
    case WM_DESTROY:
      destroy(dialog, state);
      return TRUE;
    default:
      return FALSE;
  }
}

DialogState* make_state(const ConfigDialogSource& listed, WindowHandle hostWindow, const WAVEFORMATEX* source,
                        std::int32_t wantedRate, std::int32_t wantedChannels, ConfigCallback callback,
                        CallbackUser user) {
  auto* state = new (std::nothrow) DialogState;
  if (state == nullptr) return nullptr;
  list_providers(state->choices, listed);
  DialogRequest& request = state->choices.request;
  if (source != nullptr) request.source = *source;
  request.wantedRate = wantedRate;
  request.wantedChannels = wantedChannels;
  request.callback = callback;
  request.user = user;
  state->hostWindow = static_cast<HWND>(hostWindow);
  return state;
}

HINSTANCE templates_instance(const ConfigDialogSource& source) {
  HINSTANCE instance = static_cast<HINSTANCE>(source.instance);
  register_config_dialog_templates(instance);
  return instance;
}

ResultCode show_page(HINSTANCE instance, DialogState* state, WindowHandle* pageWindow) {
  bool taken = false;
  state->takenByWindow = &taken;
  HWND page = CreateDialogParamA(instance, MAKEINTRESOURCEA(ConfigPageTemplateId), state->hostWindow,
                                 config_dialog_procedure, reinterpret_cast<LPARAM>(state));
  if (!taken) delete state;
  if (pageWindow != nullptr) *pageWindow = page;
  return page != nullptr ? ResultOk : ResultFailed;
}

ResultCode show_box(HINSTANCE instance, DialogState* state) {
  bool taken = false;
  state->takenByWindow = &taken;
  INT_PTR ended = DialogBoxParamA(instance, MAKEINTRESOURCEA(ConfigBoxTemplateId), nullptr,
                                  config_dialog_procedure, reinterpret_cast<LPARAM>(state));
  if (!taken) delete state;
  return ended == boxConfirmed ? ResultOk : ResultInvalidArgument;
}

}  // namespace

ResultCode show_config_dialog(const ConfigDialogSource& listed, WindowHandle hostWindow,
                              WindowHandle* pageWindow, const WAVEFORMATEX* source, std::int32_t wantedRate,
                              std::int32_t wantedChannels, ConfigCallback callback, CallbackUser user) {
  DialogState* state = make_state(listed, hostWindow, source, wantedRate, wantedChannels, callback, user);
  if (hostWindow != nullptr) {
    if (state == nullptr) {
      if (pageWindow != nullptr) *pageWindow = nullptr;
      return ResultFailed;
    }
    return show_page(templates_instance(listed), state, pageWindow);
  }
  return state != nullptr ? show_box(templates_instance(listed), state) : ResultInvalidArgument;
}
