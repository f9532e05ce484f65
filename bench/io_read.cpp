// Sample reading throughput: mus_file_read_samples against libsndfile's
// sf_readf_int on the very same headerless file, for 16-bit stereo, 24-bit
// stereo and float stereo data. Both sides read the whole file from its page
// cache in blocks of the same number of frames per call.
#include <benchmark/benchmark.h>
#include <fcntl.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_support.h"
#include "io/io.h"

#ifdef SFPLUG_HAVE_SNDFILE
#include <sndfile.h>
#endif

namespace {

constexpr int chans = 2;
constexpr int file_frames = 441000;  // ten seconds at 44100 Hz
constexpr int block_frames = 4096;

struct BenchFormat {
  const char* name;
  int dataFormat;
  int sndfileFormat;  // headerless, with the subformat and byte order
};

#ifdef SFPLUG_HAVE_SNDFILE
constexpr int raw_big = SF_FORMAT_RAW | SF_ENDIAN_BIG;
const BenchFormat formats[] = {
    {"bshort", mus_bshort, raw_big | SF_FORMAT_PCM_16},
    {"b24int", mus_b24int, raw_big | SF_FORMAT_PCM_24},
    {"bfloat", mus_bfloat, raw_big | SF_FORMAT_FLOAT},
};
#else
const BenchFormat formats[] = {
    {"bshort", mus_bshort, 0}, {"b24int", mus_b24int, 0}, {"bfloat", mus_bfloat, 0}};
#endif

// The descriptor reads or writes headerless data of the format from byte 0.
void register_headerless(int fd, const std::string& path, const BenchFormat& format) {
  mus_file_register(fd, path.c_str(), format.dataFormat, mus_data_format_bytes_per_sample(format.dataFormat),
                    0, chans, 10);
}

// A file of a sine sweep in the format, made once per format by our writer.
std::string make_file(const BenchFormat& format) {
  std::string path = bench::temp_path(format.name, ".raw");
  int fd = mus_file_create(path.c_str());
  if (fd < 0) return {};
  register_headerless(fd, path, format);
  std::vector<std::vector<mus_sample_t>> channels(chans, std::vector<mus_sample_t>(file_frames));
  for (int k = 0; k < file_frames; ++k) {
    double value = bench::sweep(k, 1e-7) * mus_internal_full_scale;
    channels[0][k] = static_cast<mus_sample_t>(value);
    channels[1][k] = static_cast<mus_sample_t>(-value / 2);
  }
  mus_sample_t* pointers[chans] = {channels[0].data(), channels[1].data()};
  int result = mus_file_write_samples(fd, 0, file_frames - 1, chans, pointers);
  mus_file_close(fd);
  return result == 0 ? path : std::string();
}

bench::MadeFiles files([](int index) { return make_file(formats[index]); });

const std::string& file_for(int index) { return files.path(index); }

void set_counters(benchmark::State& state, int index) {
  bench::set_throughput(state, file_frames,
                        chans * mus_data_format_bytes_per_sample(formats[index].dataFormat),
                        formats[index].name);
}

void BM_mus_file_read_samples(benchmark::State& state) {
  int index = static_cast<int>(state.range(0));
  const std::string& path = file_for(index);
  int fd = mus_file_open_read(path.c_str());
  if (fd < 0) {
    state.SkipWithError("cannot open the benchmark file");
    return;
  }
  register_headerless(fd, path, formats[index]);
  std::vector<std::vector<mus_sample_t>> channels(chans, std::vector<mus_sample_t>(block_frames));
  mus_sample_t* pointers[chans] = {channels[0].data(), channels[1].data()};
  for (auto _ : state) {
    mus_file_seek(fd, 0, 0);
    for (int done = 0; done < file_frames; done += block_frames) {
      benchmark::DoNotOptimize(mus_file_read_samples(fd, 0, chans, block_frames, pointers));
    }
    benchmark::ClobberMemory();
  }
  mus_file_close(fd);
  set_counters(state, index);
}
BENCHMARK(BM_mus_file_read_samples)->DenseRange(0, 2);

#ifdef SFPLUG_HAVE_SNDFILE
void BM_sf_readf_int(benchmark::State& state) {
  int index = static_cast<int>(state.range(0));
  SF_INFO info{};
  info.samplerate = 44100;
  info.channels = chans;
  info.format = formats[index].sndfileFormat;
  SNDFILE* file = sf_open(file_for(index).c_str(), SFM_READ, &info);
  if (file == nullptr) {
    state.SkipWithError("libsndfile cannot open the benchmark file");
    return;
  }
  std::vector<int> frames(static_cast<std::size_t>(block_frames) * chans);
  for (auto _ : state) {
    sf_seek(file, 0, SEEK_SET);
    for (int done = 0; done < file_frames; done += block_frames) {
      benchmark::DoNotOptimize(sf_readf_int(file, frames.data(), block_frames));
    }
    benchmark::ClobberMemory();
  }
  sf_close(file);
  set_counters(state, index);
}
BENCHMARK(BM_sf_readf_int)->DenseRange(0, 2);
#endif

}  // namespace

BENCHMARK_MAIN();
