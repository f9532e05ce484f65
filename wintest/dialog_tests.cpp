// Both forms of the configuration dialog under the system's dialog manager,
// driven by messages as a user's choices arrive (CB_SETCURSEL with
// CBN_SELCHANGE to the dialog, BM_CLICK on the buttons), with the record the
// callback receives checked. Each form is photographed: the runner takes the
// PNG when asked through a request file and answers with the number of
// colours in it, which must show more than a blank screen.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "harness.h"

namespace wintest {

namespace {

constexpr int confirmId = 1;
constexpr int cancelId = 2;
constexpr int providerListId = 1000;
constexpr int rateListId = 1001;
constexpr int codecListId = 1003;
constexpr char boxCaption[] = "Select codec format...";
constexpr DWORD screenshotWaitMs = 20000;

struct Confirmation {
  int calls = 0;
  WAVEFORMATEX pcm{};
  FormatBlock block{};
};

std::int32_t record_confirmation(CallbackUser user, const WAVEFORMATEX* pcm, const FormatBlock* block) {
  auto* confirmation = reinterpret_cast<Confirmation*>(user);
  ++confirmation->calls;
  confirmation->pcm = *pcm;
  confirmation->block = *block;
  return 0;
}

void pump_messages(DWORD milliseconds) {
  DWORD start = GetTickCount();
  do {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    Sleep(10);
  } while (GetTickCount() - start < milliseconds);
}

bool file_exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Asks the runner for a PNG of `window`'s screen area and waits for its
// answer; the number of colours in the picture, or -1 when none came.
long take_screenshot(Context& context, const char* name, HWND window) {
  RedrawWindow(window, nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  pump_messages(300);
  RECT rect{};
  GetWindowRect(window, &rect);
  std::string base = context.screenshotDir + "\\" + name;
  std::string answer = base + ".done";
  DeleteFileA(answer.c_str());
  std::string request = base + ".request";
  std::string partial = request + ".part";
  std::FILE* file = std::fopen(partial.c_str(), "w");
  if (file == nullptr) return -1;
  std::fprintf(file, "%ldx%ld+%ld+%ld\n", rect.right - rect.left, rect.bottom - rect.top, rect.left,
               rect.top);
  std::fclose(file);
  MoveFileA(partial.c_str(), request.c_str());
  DWORD start = GetTickCount();
  while (!file_exists(answer) && GetTickCount() - start < screenshotWaitMs) pump_messages(50);
  long colours = -1;
  if (std::FILE* done = std::fopen(answer.c_str(), "r")) {
    if (std::fscanf(done, "%ld", &colours) != 1) colours = -1;
    std::fclose(done);
  }
  if (!file_exists(base + ".png")) return -1;
  return colours;
}

// The X server draws what wine sends it a little later: a picture that came
// out blank is taken once more after a pause.
long screenshot(Context& context, const char* name, HWND window) {
  long colours = take_screenshot(context, name, window);
  if (colours <= 2) {
    pump_messages(1000);
    colours = take_screenshot(context, name, window);
  }
  return colours;
}

std::string list_text(HWND list, int index) {
  char text[256] = {};
  LRESULT length = SendMessageA(list, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
  if (length < 0 || length >= static_cast<LRESULT>(sizeof text)) return "";
  SendMessageA(list, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
  return text;
}

// A user's pick in a drop-down list: the selection, then the notification
// the list sends its dialog.
void choose(HWND dialog, int listId, int index) {
  HWND list = GetDlgItem(dialog, listId);
  SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(listId, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
}

struct RateChoice {
  std::uint32_t rate = 0;
  std::uint16_t channels = 0;
};

RateChoice chosen_rate(HWND dialog) {
  HWND list = GetDlgItem(dialog, rateListId);
  std::string text = list_text(list, static_cast<int>(SendMessageA(list, CB_GETCURSEL, 0, 0)));
  RateChoice choice;
  choice.rate = static_cast<std::uint32_t>(std::strtoul(text.c_str(), nullptr, 10));
  choice.channels = text.find("stereo") != std::string::npos ? 2 : 1;
  return choice;
}

// What the callback must have received for the choice on screen: 16-bit PCM
// of the chosen rate and channels (no source format was given), and the
// chosen provider's record with the codec's data format.
void check_confirmation(Case& c, const Confirmation& got, std::uint32_t providerId, std::int32_t dataFormat,
                        const RateChoice& rate) {
  WT_CHECK(c, got.calls == 1);
  WT_CHECK(c, got.pcm.wFormatTag == WAVE_FORMAT_PCM && got.pcm.wBitsPerSample == 16 && got.pcm.cbSize == 0);
  WT_CHECK_MSG(c, got.pcm.nSamplesPerSec == rate.rate, to_text(got.pcm.nSamplesPerSec));
  WT_CHECK(c, got.pcm.nChannels == rate.channels);
  WT_CHECK(c, got.pcm.nBlockAlign == rate.channels * 2);
  WT_CHECK_MSG(c, got.block.record.providerId == providerId, to_text(got.block.record.providerId));
  WT_CHECK_MSG(c, got.block.record.dataFormat == dataFormat, to_text(got.block.record.dataFormat));
  WT_CHECK(c, got.block.record.waveFormat.nSamplesPerSec == rate.rate);
  WT_CHECK(c, got.block.record.waveFormat.nChannels == rate.channels);
  bool zeros = true;
  for (std::uint8_t byte : got.block.reserved) zeros = zeros && byte == 0;
  WT_CHECK(c, zeros);
}

LRESULT CALLBACK host_procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

HWND make_host_window() {
  static bool registered = false;
  const char* className = "SfplugTestHost";
  if (!registered) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = host_procedure;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.lpszClassName = className;
    registered = RegisterClassA(&windowClass) != 0;
  }
  return CreateWindowExA(0, className, "sfplug test host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 420, 200,
                         nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
}

// The page inside a host window: lists filled from the registry, a choice
// of provider, rate and codec, Applay twice with the record checked.
void page_dialog(Case& c, Context& context) {
  HWND host = make_host_window();
  if (!WT_CHECK(c, host != nullptr)) return;
  pump_messages(200);
  Confirmation confirmation;
  HWND page = nullptr;
  StreamProvider* provider = context.module.provider(0);
  ResultCode shown = provider->ShowConfigDialog(host, reinterpret_cast<WindowHandle*>(&page), nullptr,
                                                0xFFFFFFFFu, 0xFFFFFFFFu, record_confirmation,
                                                reinterpret_cast<CallbackUser>(&confirmation));
  WT_CHECK(c, shown == ResultOk);
  if (!WT_CHECK(c, page != nullptr && IsWindow(page))) {
    DestroyWindow(host);
    return;
  }
  WT_CHECK(c, GetParent(page) == host);
  WT_CHECK(c, IsWindowVisible(page));
  WT_CHECK(c, (GetWindowLongA(page, GWL_STYLE) & WS_CHILD) != 0);
  WT_CHECK(c, !IsWindowVisible(GetDlgItem(page, cancelId)));
  char caption[32] = {};
  GetWindowTextA(GetDlgItem(page, confirmId), caption, sizeof caption);
  WT_CHECK_MSG(c, std::strcmp(caption, "Applay") == 0, caption);

  HWND providers = GetDlgItem(page, providerListId);
  WT_CHECK(c, SendMessageA(providers, CB_GETCOUNT, 0, 0) == 4);
  WT_CHECK(c, list_text(providers, 0) == "AIFF/AIFC" && list_text(providers, 3) == "NIST");
  WT_CHECK(c, SendMessageA(providers, CB_GETCURSEL, 0, 0) == 0);
  WT_CHECK(c, SendMessageA(GetDlgItem(page, rateListId), CB_GETCOUNT, 0, 0) == 14);
  WT_CHECK(c, SendMessageA(GetDlgItem(page, codecListId), CB_GETCOUNT, 0, 0) == 14);

  choose(page, providerListId, 2);  // IRCAM: five codecs
  WT_CHECK(c, SendMessageA(GetDlgItem(page, codecListId), CB_GETCOUNT, 0, 0) == 5);
  choose(page, rateListId, 3);
  choose(page, codecListId, 1);  // A-law
  WT_CHECK(c, list_text(GetDlgItem(page, codecListId), 1).find("A-Law") != std::string::npos);
  RateChoice rate = chosen_rate(page);
  WT_CHECK(c, rate.rate != 0);

  long colours = screenshot(context, "page", host);
  WT_CHECK_MSG(c, colours > 2, "page screenshot colours " + to_text(colours));

  HWND apply = GetDlgItem(page, confirmId);
  WT_CHECK(c, IsWindowEnabled(apply));
  SendMessageA(apply, BM_CLICK, 0, 0);
  check_confirmation(c, confirmation, 0x1113000Eu, 6, rate);
  // The page stays; Applay waits for the next change of selection.
  WT_CHECK(c, IsWindow(page) && !IsWindowEnabled(apply));
  choose(page, codecListId, 2);
  WT_CHECK(c, IsWindowEnabled(apply));
  SendMessageA(apply, BM_CLICK, 0, 0);
  WT_CHECK(c, confirmation.calls == 2 && confirmation.block.record.dataFormat == 1);

  DestroyWindow(host);
  WT_CHECK(c, !IsWindow(page));
}

// The modal box runs its own message loop inside ShowConfigDialog; a thread
// timer delivers the user's actions from within that loop.
struct BoxScript {
  Context* context = nullptr;
  enum class Ending { confirm, cancel, close } ending = Ending::confirm;
  bool photograph = false;
  int ticks = 0;
  bool acted = false;
  bool found = false;
  bool captionRight = false;
  RateChoice rate;
  long colours = -1;
};
BoxScript* activeScript = nullptr;

void CALLBACK box_tick(HWND, UINT, UINT_PTR timer, DWORD) {
  BoxScript& script = *activeScript;
  HWND box = FindWindowA(nullptr, boxCaption);
  ++script.ticks;
  // The box is made hidden and shown once its loop first waits for input.
  if (box != nullptr && !script.acted && !IsWindowVisible(box)) return;
  if (box == nullptr || script.acted) {
    // No box after two seconds, or still open two seconds after the
    // action: end it, so that a fault fails the case instead of hanging.
    if (script.ticks > 40 && box != nullptr) EndDialog(box, 99);
    if (script.ticks > 40 && box == nullptr) KillTimer(nullptr, timer);
    return;
  }
  script.found = true;
  script.acted = true;
  script.ticks = 0;
  char caption[64] = {};
  GetWindowTextA(box, caption, sizeof caption);
  script.captionRight = std::strcmp(caption, boxCaption) == 0;
  if (script.ending == BoxScript::Ending::close) {
    SendMessageA(box, WM_CLOSE, 0, 0);
    return;
  }
  choose(box, providerListId, 3);  // NIST
  choose(box, rateListId, 1);
  choose(box, codecListId, 2);  // signed big-endian 16-bit
  script.rate = chosen_rate(box);
  if (script.photograph) script.colours = screenshot(*script.context, "box", box);
  SendMessageA(GetDlgItem(box, script.ending == BoxScript::Ending::confirm ? confirmId : cancelId), BM_CLICK,
               0, 0);
}

ResultCode run_box(Context& context, BoxScript& script, Confirmation& confirmation) {
  script.context = &context;
  activeScript = &script;
  UINT_PTR timer = SetTimer(nullptr, 0, 50, box_tick);
  ResultCode result = context.module.provider(1)->ShowConfigDialog(
      nullptr, nullptr, nullptr, 0xFFFFFFFFu, 0xFFFFFFFFu, record_confirmation,
      reinterpret_cast<CallbackUser>(&confirmation));
  KillTimer(nullptr, timer);
  activeScript = nullptr;
  return result;
}

void box_dialog(Case& c, Context& context) {
  BoxScript script;
  script.photograph = true;
  Confirmation confirmation;
  ResultCode result = run_box(context, script, confirmation);
  WT_CHECK(c, script.found && script.captionRight);
  WT_CHECK_MSG(c, result == ResultOk, to_text(result));
  WT_CHECK(c, FindWindowA(nullptr, boxCaption) == nullptr);
  check_confirmation(c, confirmation, 0x11130004u, 1, script.rate);
  WT_CHECK_MSG(c, script.colours > 2, "box screenshot colours " + to_text(script.colours));
}

void box_cancelled(Case& c, Context& context) {
  for (BoxScript::Ending ending : {BoxScript::Ending::cancel, BoxScript::Ending::close}) {
    BoxScript script;
    script.ending = ending;
    Confirmation confirmation;
    ResultCode result = run_box(context, script, confirmation);
    WT_CHECK(c, script.found);
    WT_CHECK_MSG(c, result == ResultInvalidArgument, to_text(result));
    WT_CHECK(c, confirmation.calls == 0);
  }
}

}  // namespace

std::vector<NamedCase> dialog_case_list() {
  return {
      {"dialog page in a host window", page_dialog},
      {"dialog box confirmed", box_dialog},
      {"dialog box cancelled and closed", box_cancelled},
  };
}

}  // namespace wintest
