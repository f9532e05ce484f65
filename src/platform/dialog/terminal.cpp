// The controlling terminal: raw keys, a screen of its own, and its restoration
// also when a signal ends the process.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/dialog/terminal_front_end.h"

namespace sfdialog {
namespace {

// Leave the private screen and show the cursor again.
constexpr char restoreSequence[] = "\x1b[?25h\x1b[?1049l";
constexpr char enterSequence[] = "\x1b[?1049h\x1b[?25l";
// How long an Esc waits for the rest of an escape sequence.
constexpr int escapeWaitMs = 50;

constexpr int handledSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int handledSignalCount = sizeof handledSignals / sizeof handledSignals[0];

// What the signal handler needs, set while a terminal is taken over.
volatile sig_atomic_t activeFd = -1;
termios activeSaved;
struct sigaction previousActions[handledSignalCount];

void write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t written = ::write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
}

void restore(int fd, const termios& saved) {
  write_all(fd, restoreSequence, sizeof restoreSequence - 1);
  tcsetattr(fd, TCSAFLUSH, &saved);
}

// Async-signal-safe: puts the terminal back, then lets the signal do what it
// would have done without us.
void on_signal(int signalNumber) {
  int fd = activeFd;
  if (fd >= 0) restore(fd, activeSaved);
  activeFd = -1;
  for (int i = 0; i < handledSignalCount; ++i) {
    if (handledSignals[i] == signalNumber) sigaction(signalNumber, &previousActions[i], nullptr);
  }
  raise(signalNumber);
}

void install_signal_handlers(int fd, const termios& saved) {
  activeSaved = saved;
  activeFd = fd;
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < handledSignalCount; ++i) {
    sigaction(handledSignals[i], &action, &previousActions[i]);
    // A signal the process was started to ignore stays ignored.
    if (previousActions[i].sa_handler == SIG_IGN) sigaction(handledSignals[i], &previousActions[i], nullptr);
  }
}

void remove_signal_handlers() {
  for (int i = 0; i < handledSignalCount; ++i) sigaction(handledSignals[i], &previousActions[i], nullptr);
  activeFd = -1;
}

// Keys arrive one byte at a time; Ctrl-C stays a signal (ISIG), Ctrl-Z is
// switched off so that the process cannot stop with the terminal raw.
termios raw_mode(const termios& saved) {
  termios raw = saved;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | ISTRIP | BRKINT);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  raw.c_cc[VSUSP] = _POSIX_VDISABLE;
  return raw;
}

// One byte, or -1 at the end of input; with a timeout, -2 when none came.
int read_byte(int fd, int timeoutMs) {
  if (timeoutMs >= 0) {
    pollfd poller{fd, POLLIN, 0};
    int ready;
    do {
      ready = poll(&poller, 1, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    if (ready == 0) return -2;
    if (ready < 0) return -1;
  }
  unsigned char byte;
  for (;;) {
    ssize_t got = ::read(fd, &byte, 1);
    if (got == 1) return byte;
    if (got < 0 && errno == EINTR) continue;
    return -1;
  }
}

// After Esc: "[" or "O" and a final byte for the cursor keys and Shift-Tab;
// other sequences are read to their end and ignored.
KeyPress escape_sequence(int fd) {
  int introducer = read_byte(fd, escapeWaitMs);
  if (introducer == -2) return KeyPress{Key::escape, 0};
  if (introducer == -1) return KeyPress{Key::end, 0};
  if (introducer != '[' && introducer != 'O') return KeyPress{Key::none, 0};
  for (;;) {
    int byte = read_byte(fd, escapeWaitMs);
    if (byte < 0) return KeyPress{Key::none, 0};
    if (byte >= 0x40 && byte <= 0x7E) {
      if (byte == 'A') return KeyPress{Key::up, 0};
      if (byte == 'B') return KeyPress{Key::down, 0};
      if (byte == 'Z') return KeyPress{Key::previous, 0};
      return KeyPress{Key::none, 0};
    }
  }
}

}  // namespace

bool terminal_available() {
  int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

std::unique_ptr<Terminal> Terminal::open() {
  int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  termios saved;
  if (tcgetattr(fd, &saved) != 0) {
    ::close(fd);
    return nullptr;
  }
  termios raw = raw_mode(saved);
  install_signal_handlers(fd, saved);
  if (tcsetattr(fd, TCSAFLUSH, &raw) != 0) {
    remove_signal_handlers();
    ::close(fd);
    return nullptr;
  }
  write_all(fd, enterSequence, sizeof enterSequence - 1);
  return std::unique_ptr<Terminal>(new Terminal(fd, saved));
}

Terminal::~Terminal() {
  restore(fd_, saved_);
  remove_signal_handlers();
  ::close(fd_);
}

void Terminal::draw(const std::vector<std::string>& lines) {
  std::string screen = "\x1b[H\x1b[2J";
  for (const std::string& line : lines) screen += line + "\r\n";
  write_all(fd_, screen.data(), screen.size());
}

int Terminal::columns() const {
  winsize size{};
  return ioctl(fd_, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}

int Terminal::rows() const {
  winsize size{};
  return ioctl(fd_, TIOCGWINSZ, &size) == 0 ? size.ws_row : 0;
}

KeyPress Terminal::read_key() {
  int byte = read_byte(fd_, -1);
  switch (byte) {
    case -1:
      return KeyPress{Key::end, 0};
    case '\t':
      return KeyPress{Key::next, 0};
    case '\r':
    case '\n':
      return KeyPress{Key::enter, 0};
    case 0x1b:
      return escape_sequence(fd_);
    default:
      return KeyPress{Key::character, static_cast<char>(byte)};
  }
}

}  // namespace sfdialog
