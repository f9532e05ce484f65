// Writing a whole file: mus_sound_open_output, mus_sound_write in blocks and
// mus_sound_close_output (header, conversion, size update) against libsndfile
// writing the same AIFC/AIFF content with sf_writef_int. Ten seconds of
// stereo at 44100 Hz in 16-bit, mu-law and float.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_support.h"
#include "headers/header_type.h"
#include "io/data_format.h"
#include "sound/sound.h"

#ifdef SFPLUG_HAVE_SNDFILE
#include <sndfile.h>
#endif

namespace {

constexpr int chans = 2;
constexpr int rate = 44100;
constexpr int file_frames = 441000;
constexpr int block_frames = 4096;

struct BenchFormat {
  const char* name;
  int dataFormat;
  int sndfileFormat;
};

#ifdef SFPLUG_HAVE_SNDFILE
const BenchFormat formats[] = {
    {"bshort", mus_bshort, SF_FORMAT_AIFF | SF_FORMAT_PCM_16},
    {"mulaw", mus_mulaw, SF_FORMAT_AIFF | SF_FORMAT_ULAW},
    {"bfloat", mus_bfloat, SF_FORMAT_AIFF | SF_FORMAT_FLOAT},
};
#else
const BenchFormat formats[] = {{"bshort", mus_bshort, 0}, {"mulaw", mus_mulaw, 0}, {"bfloat", mus_bfloat, 0}};
#endif

// One block of a sweep per channel, internal samples, reused for every block.
struct Block {
  Block() : left(block_frames), right(block_frames) {
    for (int k = 0; k < block_frames; ++k) {
      double value = bench::sweep(k, 1e-6) * mus_internal_full_scale;
      left[k] = static_cast<mus_sample_t>(value);
      right[k] = static_cast<mus_sample_t>(-value / 2);
      interleaved.push_back(left[k] * 256);  // libsndfile's int is full scale 2^31
      interleaved.push_back(right[k] * 256);
    }
  }
  std::vector<mus_sample_t> left, right;
  std::vector<int> interleaved;
};

const Block& block() {
  static const Block made;
  return made;
}

std::string bench_path(const char* side) { return bench::temp_path(std::string("write-") + side, ".aif"); }

void set_counters(benchmark::State& state, int index) {
  bench::set_throughput(state, file_frames,
                        chans * mus_data_format_bytes_per_sample(formats[index].dataFormat),
                        formats[index].name);
}

void BM_mus_sound_write(benchmark::State& state) {
  int index = static_cast<int>(state.range(0));
  std::string path = bench_path("ours");
  mus_sample_t* pointers[chans] = {const_cast<mus_sample_t*>(block().left.data()),
                                   const_cast<mus_sample_t*>(block().right.data())};
  std::int64_t data_bytes = static_cast<std::int64_t>(file_frames) * chans *
                            mus_data_format_bytes_per_sample(formats[index].dataFormat);
  for (auto _ : state) {
    int fd = mus_sound_open_output(path.c_str(), rate, chans, formats[index].dataFormat, mus_aifc);
    if (fd < 0) {
      state.SkipWithError("cannot create the benchmark file");
      return;
    }
    for (int done = 0; done < file_frames; done += block_frames) {
      int frames = file_frames - done < block_frames ? file_frames - done : block_frames;
      benchmark::DoNotOptimize(mus_sound_write(fd, 0, frames - 1, chans, pointers));
    }
    mus_sound_close_output(fd, data_bytes);
  }
  std::remove(path.c_str());
  set_counters(state, index);
}
BENCHMARK(BM_mus_sound_write)->DenseRange(0, 2);

#ifdef SFPLUG_HAVE_SNDFILE
void BM_sf_writef_int(benchmark::State& state) {
  int index = static_cast<int>(state.range(0));
  std::string path = bench_path("sndfile");
  for (auto _ : state) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = chans;
    info.format = formats[index].sndfileFormat;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) {
      state.SkipWithError("libsndfile cannot create the benchmark file");
      return;
    }
    for (int done = 0; done < file_frames; done += block_frames) {
      int frames = file_frames - done < block_frames ? file_frames - done : block_frames;
      benchmark::DoNotOptimize(sf_writef_int(file, block().interleaved.data(), frames));
    }
    sf_close(file);
  }
  std::remove(path.c_str());
  set_counters(state, index);
}
BENCHMARK(BM_sf_writef_int)->DenseRange(0, 2);
#endif

}  // namespace

BENCHMARK_MAIN();
