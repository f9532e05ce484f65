// Reader stream throughput: AiffAifcReader delivering 16-bit PCM in 64 KiB
// blocks, as a host reads, against libsndfile's sf_readf_short on the very
// same AIFF file, for 16-bit and 24-bit stereo data.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "aiff_files.h"
#include "bench_support.h"
#include "streams/aiff_aifc_reader.h"

#ifdef SFPLUG_HAVE_SNDFILE
#include <sndfile.h>
#endif

namespace {

constexpr int chans = 2;
constexpr std::uint32_t file_frames = 441000;  // ten seconds at 44100 Hz
constexpr std::uint32_t block_bytes = 65536;

// An AIFF file at 44100 Hz whose samples are a sweep.
std::string make_aiff(int bits) {
  int bytes_per_sample = bits / 8;
  std::vector<unsigned char> file = bench::aiff_header(chans, file_frames, bits);
  for (std::uint32_t k = 0; k < file_frames; ++k) {
    double value = bench::sweep(k, 1e-7);
    auto left = static_cast<std::int32_t>(value * (1 << (bits - 1)));
    bench::put_be(file, static_cast<std::uint32_t>(left), bytes_per_sample);
    bench::put_be(file, static_cast<std::uint32_t>(-left / 2), bytes_per_sample);
  }
  std::string path = bench::temp_path(std::to_string(bits), ".aiff");
  return bench::write_file(path, file) ? path : std::string();
}

const int bit_depths[] = {16, 24};
bench::MadeFiles files([](int index) { return make_aiff(bit_depths[index]); });

const std::string& file_for(int index) { return files.path(index); }

// The bytes counted are those the host receives: 16-bit PCM.
void set_counters(benchmark::State& state, int index) {
  bench::set_throughput(state, file_frames, chans * 2, std::to_string(bit_depths[index]) + "-bit stereo");
}

void BM_reader_stream_read(benchmark::State& state) {
  int index = static_cast<int>(state.range(0));
  AiffAifcReader reader;
  if (reader.Open(file_for(index).c_str()) != ResultOk) {
    state.SkipWithError("the reader cannot open the benchmark file");
    return;
  }
  std::vector<unsigned char> block(block_bytes);
  for (auto _ : state) {
    reader.SetPosition(0.0);
    std::uint32_t got = 0;
    while (reader.Read(block.data(), block_bytes, &got) == ResultOk && got > 0) benchmark::ClobberMemory();
  }
  set_counters(state, index);
}
BENCHMARK(BM_reader_stream_read)->DenseRange(0, 1);

#ifdef SFPLUG_HAVE_SNDFILE
void BM_sf_readf_short(benchmark::State& state) {
  int index = static_cast<int>(state.range(0));
  SF_INFO info{};
  SNDFILE* file = sf_open(file_for(index).c_str(), SFM_READ, &info);
  if (file == nullptr) {
    state.SkipWithError("libsndfile cannot open the benchmark file");
    return;
  }
  constexpr sf_count_t block_frames = block_bytes / (2 * chans);
  std::vector<short> frames(static_cast<std::size_t>(block_frames) * chans);
  for (auto _ : state) {
    sf_seek(file, 0, SEEK_SET);
    while (sf_readf_short(file, frames.data(), block_frames) > 0) benchmark::ClobberMemory();
  }
  sf_close(file);
  set_counters(state, index);
}
BENCHMARK(BM_sf_readf_short)->DenseRange(0, 1);
#endif

}  // namespace

BENCHMARK_MAIN();
