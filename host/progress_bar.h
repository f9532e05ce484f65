// A one-line progress bar on standard error for long conversions: a bar, the
// percentage, the speed as a multiple of real time ("×412": 412 seconds of
// sound a second) and the time left. It draws
// nothing unless standard error is a terminal, so logs and pipes stay clean.
#pragma once

#include <chrono>
#include <cstdint>

class ProgressBar {
 public:
  // `totalFrames` 0 or less: the size is unknown and only the speed is shown.
  // `framesPerSecond` is the sound's rate; 0 shows no speed.
  ProgressBar(std::int64_t totalFrames, std::uint32_t framesPerSecond);
  ~ProgressBar();
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  // Redraws at most ten times a second.
  void update(std::int64_t framesDone);
  // Draws the final state and ends the line.
  void finish(std::int64_t framesDone);

 private:
  using Clock = std::chrono::steady_clock;
  void draw(std::int64_t framesDone, double seconds);

  bool enabled_;
  bool drawn_ = false;
  bool finished_ = false;
  std::int64_t totalFrames_;
  std::uint32_t framesPerSecond_;
  Clock::time_point start_;
  Clock::time_point lastDraw_;
};
