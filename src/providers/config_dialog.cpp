// The configuration dialog, written against the platform's dialog calls: on
// Windows those of <windows.h> with the templates as module resources; here our
// window layer's, with the templates registered for the module instance.
#include "providers/config_dialog.h"

#include <cstdio>
#include <cstring>
#include <new>

#ifdef _WIN32
#include <windows.h>
#else
#include "platform/dialog/win_dialog.h"
#endif

#include "providers/config_dialog_ids.h"
#include "sfplug/stream_provider.h"
#include "streams/module_reader_stream.h"  // FormatRecordBody
#ifndef _WIN32
#include "providers/config_dialog_templates.h"
#endif

namespace {

constexpr int maxProviders = 64;
constexpr std::uint32_t describeTextBytes = 128;
constexpr std::int32_t anyRate = -1;
constexpr std::int32_t eitherChannels = -1;
// A rateKey holds the rate in its low 16 bits and the channel index above.
constexpr std::uint32_t rateKeyChannelUnit = 0x10000;
constexpr std::uint32_t rateKeyRateMask = 0xFFFF;
// What the box ends with: confirmed, or cancelled / closed.
constexpr INT_PTR boxConfirmed = 1;
constexpr INT_PTR boxCancelled = 2;

// The window data holds the state as a LONG, which must be able to hold a
// pointer (true on the 32-bit target and on LP64).
static_assert(sizeof(LONG) >= sizeof(void*), "the dialog state is kept in the window's LONG data");

struct DialogState {
  HWND providerList = nullptr;
  HWND rateList = nullptr;
  HWND codecList = nullptr;
  WAVEFORMATEX sourceFormat{};
  std::int32_t wantedRate = anyRate;
  std::int32_t wantedChannels = eitherChannels;
  HWND hostWindow = nullptr;
  HWND dialogWindow = nullptr;
  ConfigCallback callback = nullptr;
  CallbackUser callbackUser = 0;
  StreamProvider* providers[maxProviders] = {};
  std::int32_t providerCount = 0;
  StreamProvider* currentProvider = nullptr;
  std::int32_t rateKey = 0;
  FormatBlock result{};
  // Set by the initialisation when the window takes the state over, so that
  // ShowConfigDialog knows whether it must release the state itself.
  bool* takenByWindow = nullptr;
};

DialogState* state_of(HWND dialog) {
  return reinterpret_cast<DialogState*>(static_cast<LONG_PTR>(GetWindowLongA(dialog, GWL_USERDATA)));
}

std::int32_t list_count(HWND list) {
  return static_cast<std::int32_t>(SendMessageA(list, CB_GETCOUNT, 0, 0));
}

LPARAM list_value(HWND list, std::int32_t index) {
  return SendMessageA(list, CB_GETITEMDATA, static_cast<WPARAM>(index), 0);
}

// Appends an entry; false when the list refused it.
bool add_entry(HWND list, const char* text, LPARAM value) {
  LRESULT index = SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  if (index == CB_ERR) return false;
  SendMessageA(list, CB_SETITEMDATA, static_cast<WPARAM>(index), value);
  return true;
}

// The list does not own what its values point to: release every copy first.
void clear_codec_list(DialogState& state) {
  std::int32_t count = list_count(state.codecList);
  for (std::int32_t i = 0; i < count; ++i) {
    LPARAM value = list_value(state.codecList, i);
    if (value != CB_ERR) delete reinterpret_cast<FormatRecordBody*>(value);
  }
  SendMessageA(state.codecList, CB_RESETCONTENT, 0, 0);
}

void enable_confirm(const DialogState& state, bool enable) {
  EnableWindow(GetDlgItem(state.dialogWindow, ConfirmButtonId), enable ? TRUE : FALSE);
}

std::int32_t make_rate_key(std::int32_t channelIndex, std::uint32_t rate) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(channelIndex) * rateKeyChannelUnit +
                                   (rate & rateKeyRateMask));
}

bool rate_listed(const DialogState& state, std::int32_t key) {
  std::int32_t count = list_count(state.rateList);
  for (std::int32_t i = 0; i < count; ++i) {
    if (list_value(state.rateList, i) == key) return true;
  }
  return false;
}

void add_rate(const DialogState& state, std::int32_t rate, bool stereo, std::int32_t key) {
  char text[64];
  std::snprintf(text, sizeof text, stereo ? "%d Hz, stereo" : "%d Hz, mono", rate);
  add_entry(state.rateList, text, key);
}

// What the provider says of one of its records; `described` is false when
// it refused (the other fields then hold whatever it left there).
struct RecordDescription {
  bool described = false;
  char text[describeTextBytes] = {};
  std::uint32_t rate = 0;
  std::uint32_t secondRate = 0;
  std::int32_t channelIndex = 0;
};

RecordDescription describe(StreamProvider& provider, const FormatRecord& record) {
  RecordDescription d;
  d.described = provider.DescribeFormat(&record, d.text, sizeof d.text, &d.rate, &d.secondRate,
                                        &d.channelIndex) == ResultOk;
  return d;
}

bool wants_mono(const DialogState& state) {
  return state.wantedChannels == 1 || state.wantedChannels == eitherChannels;
}
bool wants_stereo(const DialogState& state) {
  return state.wantedChannels == 2 || state.wantedChannels == eitherChannels;
}

// One rate entry per distinct (rate, channel index) of the enumeration.
std::int32_t rate_callback(CallbackUser user, const FormatBlock* block) {
  DialogState& state = *reinterpret_cast<DialogState*>(user);
  RecordDescription d = describe(*state.currentProvider, block->record);
  if (!d.described) return 0;
  std::int32_t key = make_rate_key(d.channelIndex, d.rate);
  if (rate_listed(state, key)) return 0;
  bool stereo = d.channelIndex != 0;
  if (stereo ? wants_stereo(state) : wants_mono(state))
    add_rate(state, static_cast<std::int32_t>(d.rate), stereo, key);
  return 0;
}

// One codec entry, with its own copy of the record, per enumerated record of
// the selected rate and channel count.
std::int32_t codec_callback(CallbackUser user, const FormatBlock* block) {
  DialogState& state = *reinterpret_cast<DialogState*>(user);
  RecordDescription d = describe(*state.currentProvider, block->record);
  if (!d.described) return 0;
  if (d.rate != (static_cast<std::uint32_t>(state.rateKey) & rateKeyRateMask) ||
      d.channelIndex != state.rateKey / static_cast<std::int32_t>(rateKeyChannelUnit)) {
    return 0;
  }
  auto* copy = new (std::nothrow) FormatRecordBody;
  if (copy == nullptr) return 0;
  std::memcpy(copy, &block->record.waveFormat, sizeof(FormatRecordBody));
  if (!add_entry(state.codecList, d.text, reinterpret_cast<LPARAM>(copy))) delete copy;
  return 0;
}

void rate_changed(DialogState& state) {
  clear_codec_list(state);
  LRESULT selected = SendMessageA(state.rateList, CB_GETCURSEL, 0, 0);
  if (selected == CB_ERR) {
    enable_confirm(state, false);
    return;
  }
  state.rateKey = static_cast<std::int32_t>(list_value(state.rateList, static_cast<std::int32_t>(selected)));
  state.currentProvider->EnumerateFormats(nullptr, codec_callback, reinterpret_cast<CallbackUser>(&state));
  SendMessageA(state.codecList, CB_SETCURSEL, 0, 0);
  enable_confirm(state, list_count(state.codecList) > 0);
}

void add_wanted_rates(const DialogState& state) {
  std::int32_t rateBits = state.wantedRate & static_cast<std::int32_t>(rateKeyRateMask);
  if (wants_mono(state)) add_rate(state, state.wantedRate, false, rateBits);
  if (wants_stereo(state)) {
    add_rate(state, state.wantedRate, true, rateBits + static_cast<std::int32_t>(rateKeyChannelUnit));
  }
}

void provider_changed(DialogState& state) {
  LRESULT selected = SendMessageA(state.providerList, CB_GETCURSEL, 0, 0);
  if (selected == CB_ERR) return;
  SendMessageA(state.rateList, CB_RESETCONTENT, 0, 0);
  clear_codec_list(state);
  state.currentProvider =
      reinterpret_cast<StreamProvider*>(list_value(state.providerList, static_cast<std::int32_t>(selected)));
  if (state.wantedRate == anyRate) {
    state.currentProvider->EnumerateFormats(nullptr, rate_callback, reinterpret_cast<CallbackUser>(&state));
  } else {
    add_wanted_rates(state);
  }
  SendMessageA(state.rateList, CB_SETCURSEL, 0, 0);
  rate_changed(state);
}

// The PCM the host gets: its own source format when that is PCM at all,
// otherwise 16-bit PCM at the chosen rate and channel count.
WAVEFORMATEX callback_pcm(DialogState& state) {
  if (state.sourceFormat.wFormatTag == WAVE_FORMAT_PCM) return state.sourceFormat;
  RecordDescription d = describe(*state.currentProvider, state.result.record);
  return plain_pcm_format(d.channelIndex != 0 ? 2 : 1, d.rate, 16);
}

void confirm(DialogState& state) {
  LRESULT selected = SendMessageA(state.codecList, CB_GETCURSEL, 0, 0);
  if (selected == CB_ERR) return;
  LPARAM value = list_value(state.codecList, static_cast<std::int32_t>(selected));
  if (value == CB_ERR || value == 0) return;
  std::memset(&state.result, 0, sizeof state.result);
  state.result.record.providerId = state.currentProvider->GetId();
  std::memcpy(&state.result.record.waveFormat, reinterpret_cast<const FormatRecordBody*>(value),
              sizeof(FormatRecordBody));
  WAVEFORMATEX pcm = callback_pcm(state);
  if (state.callback != nullptr) state.callback(state.callbackUser, &pcm, &state.result);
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
  SetWindowLongA(dialog, GWL_USERDATA, static_cast<LONG>(reinterpret_cast<LONG_PTR>(&state)));
  if (state.takenByWindow != nullptr) *state.takenByWindow = true;
  state.takenByWindow = nullptr;
  state.dialogWindow = dialog;
  state.providerList = GetDlgItem(dialog, ProviderListId);
  state.rateList = GetDlgItem(dialog, RateListId);
  state.codecList = GetDlgItem(dialog, CodecListId);
  if (state.hostWindow != nullptr) embed_page(state);
  char name[128];
  for (std::int32_t i = 0; i < state.providerCount; ++i) {
    name[0] = '\0';
    state.providers[i]->GetName(name, sizeof name);
    name[sizeof name - 1] = '\0';
    add_entry(state.providerList, name, reinterpret_cast<LPARAM>(state.providers[i]));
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
  SetWindowLongA(dialog, GWL_USERDATA, 0);
  clear_codec_list(*state);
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
  std::uint32_t count =
      listed.providerCount != nullptr && listed.providerAt != nullptr ? listed.providerCount() : 0;
  for (std::uint32_t i = 0; i < count && state->providerCount < maxProviders; ++i) {
    StreamProvider* provider = listed.providerAt(i);
    if (provider != nullptr) state->providers[state->providerCount++] = provider;
  }
  if (source != nullptr) std::memcpy(&state->sourceFormat, source, sizeof(WAVEFORMATEX));
  state->wantedRate = wantedRate;
  state->wantedChannels = wantedChannels;
  state->hostWindow = static_cast<HWND>(hostWindow);
  state->callback = callback;
  state->callbackUser = user;
  return state;
}

HINSTANCE templates_instance(const ConfigDialogSource& source) {
  HINSTANCE instance = static_cast<HINSTANCE>(source.instance);
#ifndef _WIN32
  register_config_dialog_templates(instance);
#endif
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
