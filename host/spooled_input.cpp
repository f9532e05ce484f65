#include "spooled_input.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The spooled copy must not outlive an interrupted sfhost either: until the
// object removes it, a signal that ends the process removes it first.
constexpr int cleanup_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int cleanup_signal_count = sizeof cleanup_signals / sizeof cleanup_signals[0];
struct sigaction previous_actions[cleanup_signal_count];
bool installed[cleanup_signal_count];
char spooled_path[4096];
volatile sig_atomic_t spooled_path_set = 0;

// Async-signal-safe: removes the copy, then lets the signal do what it would
// have done without us.
void remove_on_signal(int signalNumber) {
  if (spooled_path_set) ::unlink(spooled_path);
  spooled_path_set = 0;
  for (int i = 0; i < cleanup_signal_count; ++i)
    if (cleanup_signals[i] == signalNumber) sigaction(signalNumber, &previous_actions[i], nullptr);
  raise(signalNumber);
}

void remove_when_interrupted(const std::string& path) {
  if (path.size() >= sizeof spooled_path) return;
  path.copy(spooled_path, path.size());
  spooled_path[path.size()] = '\0';
  spooled_path_set = 1;
  for (int i = 0; i < cleanup_signal_count; ++i) {
    installed[i] = false;
    if (sigaction(cleanup_signals[i], nullptr, &previous_actions[i]) != 0) continue;
    // A signal the process was started to ignore stays ignored.
    if (previous_actions[i].sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = remove_on_signal;
    sigemptyset(&action.sa_mask);
    installed[i] = sigaction(cleanup_signals[i], &action, nullptr) == 0;
  }
}

void removed_normally() {
  spooled_path_set = 0;
  for (int i = 0; i < cleanup_signal_count; ++i)
    if (installed[i]) sigaction(cleanup_signals[i], &previous_actions[i], nullptr);
}

std::string temporary_directory() {
  const char* dir = std::getenv("TMPDIR");
  return dir != nullptr && dir[0] != '\0' ? dir : "/tmp";
}

bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t written = ::write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

// Copies standard input to `fd` until its end; false with errno set otherwise.
bool copy_standard_input(int fd) {
  std::vector<char> block(65536);
  for (;;) {
    ssize_t got = ::read(STDIN_FILENO, block.data(), block.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    if (!write_all(fd, block.data(), static_cast<std::size_t>(got))) return false;
  }
}

}  // namespace

SpooledInput::~SpooledInput() {
  if (spooled_.empty()) return;
  ::unlink(spooled_.c_str());
  removed_normally();
}

bool SpooledInput::open(const std::string& argument, std::string& reason) {
  if (!is_standard_input(argument)) {
    path_ = argument;
    return true;
  }
  if (!spooled_.empty()) {
    path_ = spooled_;
    return true;
  }
  // A sound file never comes from the keyboard: waiting for one would look like a hang.
  if (isatty(STDIN_FILENO) == 1) {
    reason = "standard input is a terminal, not a sound file";
    return false;
  }
  std::string name = temporary_directory() + "/sfhost-stdin-XXXXXX";
  std::vector<char> buffer(name.begin(), name.end());
  buffer.push_back('\0');
  int fd = ::mkstemp(buffer.data());
  if (fd < 0) {
    reason = std::string("cannot make a temporary file for standard input: ") + std::strerror(errno);
    return false;
  }
  spooled_ = buffer.data();
  remove_when_interrupted(spooled_);
  bool copied = copy_standard_input(fd);
  int copyError = errno;
  bool closed = ::close(fd) == 0;
  if (!copied || !closed) {
    reason = std::string("cannot copy standard input to a temporary file: ") +
             std::strerror(copied ? errno : copyError);
    return false;
  }
  path_ = spooled_;
  return true;
}
