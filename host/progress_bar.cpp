#include "progress_bar.h"

#include <unistd.h>

#include <cstdio>

namespace {
constexpr int bar_width = 30;
constexpr auto redraw_interval = std::chrono::milliseconds(100);

// Seconds of sound converted per second of work: "×412", "×3.5".
void print_speed(double framesPerWorkSecond, std::uint32_t framesPerSecond) {
  if (framesPerSecond == 0 || framesPerWorkSecond <= 0) {
    std::fputs("\u00D7-", stderr);
    return;
  }
  double speed = framesPerWorkSecond / framesPerSecond;
  std::fprintf(stderr, speed < 10 ? "\u00D7%.1f" : "\u00D7%.0f", speed);
}

void print_time(double seconds) {
  auto whole = static_cast<long long>(seconds + 0.5);
  std::fprintf(stderr, "%lld:%02lld", whole / 60, whole % 60);
}
}  // namespace

ProgressBar::ProgressBar(std::int64_t totalFrames, std::uint32_t framesPerSecond)
    : enabled_(isatty(STDERR_FILENO) == 1),
      totalFrames_(totalFrames),
      framesPerSecond_(framesPerSecond),
      start_(Clock::now()),
      lastDraw_(start_) {}

ProgressBar::~ProgressBar() {
  if (drawn_ && !finished_) std::fputc('\n', stderr);
}

void ProgressBar::update(std::int64_t framesDone) {
  if (!enabled_) return;
  Clock::time_point now = Clock::now();
  if (drawn_ && now - lastDraw_ < redraw_interval) return;
  lastDraw_ = now;
  draw(framesDone, std::chrono::duration<double>(now - start_).count());
}

void ProgressBar::finish(std::int64_t framesDone) {
  if (!enabled_ || finished_) return;
  draw(framesDone, std::chrono::duration<double>(Clock::now() - start_).count());
  std::fputc('\n', stderr);
  finished_ = true;
}

void ProgressBar::draw(std::int64_t framesDone, double seconds) {
  drawn_ = true;
  double rate = seconds > 0 ? static_cast<double>(framesDone) / seconds : 0.0;
  std::fputc('\r', stderr);
  if (totalFrames_ > 0) {
    double fraction = static_cast<double>(framesDone) / static_cast<double>(totalFrames_);
    if (fraction > 1.0) fraction = 1.0;
    int filled = static_cast<int>(fraction * bar_width);
    std::fputc('[', stderr);
    for (int i = 0; i < bar_width; ++i) std::fputc(i < filled ? '#' : '.', stderr);
    std::fprintf(stderr, "] %3d%%  ", static_cast<int>(fraction * 100.0));
    print_speed(rate, framesPerSecond_);
    std::fputs("  ", stderr);
    if (rate > 0) {
      print_time(static_cast<double>(totalFrames_ - framesDone < 0 ? 0 : totalFrames_ - framesDone) / rate);
      std::fputs(" left", stderr);
    } else {
      std::fputs("-:-- left", stderr);
    }
  } else {
    std::fprintf(stderr, "%lld frames  ", static_cast<long long>(framesDone));
    print_speed(rate, framesPerSecond_);
  }
  std::fputs("   ", stderr);  // clears what a longer line before left behind
  std::fflush(stderr);
}
