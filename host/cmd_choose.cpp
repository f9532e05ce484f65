// sfhost choose: the module's configuration dialog in the terminal, either the
// modal "Select codec format..." box or, with --page, the page embedded in a
// host window of sfhost's own, where "Applay" may be pressed again and again.
#include <CLI/CLI.hpp>
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "commands.h"
#include "format_dialog.h"
#include "module_loader.h"
#include "platform/dialog/dialog_layer.h"
#include "platform/dialog/terminal_front_end.h"
#include "sfplug/stream_provider.h"

namespace {

struct ChooseOptions {
  int rate = 0;      // 0: any
  int channels = 0;  // 0: either
  bool page = false;
};

// The host window: the page at its top-left corner, a status line below.
constexpr int hostWidthUnits = 230;
constexpr int hostHeightUnits = 108;
constexpr int statusTopUnits = 94;

struct PageSession {
  const ModuleLoader* module = nullptr;
  HWND status = nullptr;
  std::vector<ChosenFormat> confirmed;
};

std::int32_t on_apply(CallbackUser user, const WAVEFORMATEX* pcm, const FormatBlock* block) {
  auto* session = reinterpret_cast<PageSession*>(user);
  ChosenFormat chosen;
  chosen.pcm = *pcm;
  chosen.block = *block;
  session->confirmed.push_back(chosen);
  std::string status =
      "Applied (" + std::to_string(session->confirmed.size()) + "): " + choice_text(*session->module, chosen);
  SetWindowTextA(session->status, status.c_str());
  return 0;
}

void print_choices(const ModuleLoader& module, const std::vector<ChosenFormat>& choices) {
  for (std::size_t i = 0; i < choices.size(); ++i) {
    if (i > 0) std::printf("\n");
    std::fputs(describe_choice(module, choices[i]).c_str(), stdout);
  }
}

int no_terminal() {
  std::fprintf(stderr, "sfhost: choose: the dialog could not be shown (no terminal)\n");
  return exit_failure;
}

int run_box(const ModuleLoader& module, std::uint32_t rate, std::uint32_t channels) {
  if (!sfdialog::terminal_available()) return no_terminal();
  ChosenFormat chosen;
  if (!choose_format(module, rate, channels, chosen)) {
    std::fprintf(stderr, "sfhost: choose: no format chosen\n");
    return exit_failure;
  }
  print_choices(module, {chosen});
  return exit_ok;
}

int run_page(const ModuleLoader& module, std::uint32_t rate, std::uint32_t channels) {
  if (!sfdialog::terminal_available()) return no_terminal();
  PageSession session;
  session.module = &module;
  HWND host = sfdialog::create_host_window("sfhost choose", hostWidthUnits, hostHeightUnits);
  session.status = sfdialog::create_label(host, IDC_STATIC, "Press Applay to choose a format", 0, 4,
                                          statusTopUnits, hostWidthUnits - 8, 8);
  WindowHandle page = nullptr;
  ResultCode shown = module.provider(0)->ShowConfigDialog(host, &page, nullptr, rate, channels, on_apply,
                                                          reinterpret_cast<CallbackUser>(&session));
  if (shown != ResultOk) {
    DestroyWindow(host);
    std::fprintf(stderr, "sfhost: choose: the page could not be created\n");
    return exit_failure;
  }
  bool ran = sfdialog::run_host_window(host);
  DestroyWindow(host);  // already gone after a run; the page must go before the module
  if (!ran) return no_terminal();
  if (session.confirmed.empty()) {
    std::fprintf(stderr, "sfhost: choose: no format chosen\n");
    return exit_failure;
  }
  print_choices(module, session.confirmed);
  return exit_ok;
}

int run_choose(const HostOptions& options, const ChooseOptions& choose) {
  ModuleLoader module;
  std::string path = options.modulePath.empty() ? default_module_path() : options.modulePath;
  if (!module.load(path)) {
    std::fprintf(stderr, "sfhost: %s\n", module.error().c_str());
    return exit_failure;
  }
  if (module.provider(0) == nullptr) {
    std::fprintf(stderr, "sfhost: choose: the module offers no provider\n");
    return exit_failure;
  }
  std::uint32_t rate = choose.rate > 0 ? static_cast<std::uint32_t>(choose.rate) : dialog_any;
  std::uint32_t channels = choose.channels > 0 ? static_cast<std::uint32_t>(choose.channels) : dialog_any;
  return choose.page ? run_page(module, rate, channels) : run_box(module, rate, channels);
}

}  // namespace

void add_choose_command(CLI::App& app, HostOptions& options) {
  auto choose = std::make_shared<ChooseOptions>();
  CLI::App* command =
      app.add_subcommand("choose", "Choose a stream format with the module's configuration dialog");
  command->add_option("--rate", choose->rate, "Offer only this sampling rate (Hz)")
      ->check(CLI::Range(1, INT_MAX));
  command->add_option("--channels", choose->channels, "Offer only mono (1) or stereo (2)")
      ->check(CLI::IsMember({1, 2}));
  command->add_flag("--page", choose->page, "Embed the page in a host window instead of the modal box");
  command->callback([&options, choose] { options.exitStatus = run_choose(options, *choose); });
}
