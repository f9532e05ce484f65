// What the benchmarks share: the names of the files they make (one process's
// files never meet another's), files made once on first use and removed when
// the program ends, the test signal, and the throughput counters.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>

namespace bench {

// "/tmp/sfplug-bench-<pid>-<tag><extension>".
inline std::string temp_path(const std::string& tag, const char* extension) {
  return "/tmp/sfplug-bench-" + std::to_string(getpid()) + "-" + tag + extension;
}

// A sine sweep between -0.8 and 0.8 at step k, its frequency rising by
// `chirp` per step: no two blocks of a long file are alike.
inline double sweep(double k, double chirp) { return std::sin(k * (0.01 + k * chirp)) * 0.8; }

// Files a benchmark reads, made by `make(index)` the first time an index is
// asked for (an empty path when making failed) and removed at exit. Meant
// as one object at namespace scope per benchmark program.
class MadeFiles {
 public:
  explicit MadeFiles(std::function<std::string(int)> make) : make_(std::move(make)) {}
  ~MadeFiles() {
    for (const auto& entry : paths_) {
      if (!entry.second.empty()) std::remove(entry.second.c_str());
    }
  }
  MadeFiles(const MadeFiles&) = delete;
  MadeFiles& operator=(const MadeFiles&) = delete;

  const std::string& path(int index) {
    std::string& made = paths_[index];
    if (made.empty()) made = make_(index);
    return made;
  }

 private:
  std::function<std::string(int)> make_;
  std::map<int, std::string> paths_;
};

// Per iteration: `frames` frames (the items) of `bytesPerFrame` bytes each.
inline void set_throughput(benchmark::State& state, std::int64_t frames, std::int64_t bytesPerFrame,
                           const std::string& label) {
  state.SetBytesProcessed(state.iterations() * frames * bytesPerFrame);
  state.SetItemsProcessed(state.iterations() * frames);
  state.SetLabel(label);
}

}  // namespace bench
