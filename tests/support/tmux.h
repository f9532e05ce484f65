// A real terminal for end-to-end tests: a detached tmux session on a server
// of its own (a unique socket), driven with send-keys and read with
// capture-pane. The server is killed when the object goes.
#pragma once

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "support/bytes.h"

namespace fixture {

class TmuxSession {
 public:
  // Starts `command` (run by sh) in a terminal of `columns` x `rows`.
  explicit TmuxSession(const std::string& command, int columns = 120, int rows = 40)
      : socket_(unique_socket()) {
    started_ = run_command(tmux() + " new-session -d -x " + std::to_string(columns) + " -y " +
                           std::to_string(rows) + " -s main " + quoted(command)) == 0;
    if (started_) socketPath_ = capture_command(tmux() + " display-message -p -t main '#{socket_path}'");
    while (!socketPath_.empty() && socketPath_.back() == '\n') socketPath_.pop_back();
  }
  // Kills the server and removes its socket, so that no test leaves either behind.
  ~TmuxSession() {
    run_command(tmux() + " kill-server >/dev/null 2>&1");
    std::error_code ignored;
    if (!socketPath_.empty()) std::filesystem::remove(socketPath_, ignored);
  }
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  bool started() const { return started_; }

  // Keys in tmux's names ("Down", "Tab", "Enter", "Escape", "C-c", "q").
  void send(const std::string& keys) { run_command(tmux() + " send-keys -t main " + keys); }

  std::string screen() { return capture_command(tmux() + " capture-pane -p -t main"); }

  // The screen once it shows `text`; empty when it did not within the time.
  std::string wait_for(const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(15)) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      std::string shown = screen();
      if (shown.find(text) != std::string::npos) return shown;
      if (std::chrono::steady_clock::now() > deadline) return std::string();
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

  static bool available() { return run_command("command -v tmux >/dev/null 2>&1") == 0; }

 private:
  static std::string unique_socket() {
    static std::atomic<int> counter{0};
    return "sfplug-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
  }
  static std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
  }
  std::string tmux() const { return "tmux -L " + socket_ + " -f /dev/null"; }

  std::string socket_;
  std::string socketPath_;
  bool started_ = false;
};

// Waits until `path` exists; false when it did not within the time.
inline bool wait_for_file(const std::string& path,
                          std::chrono::milliseconds limit = std::chrono::seconds(15)) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!std::filesystem::exists(path)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

}  // namespace fixture
