// The sound-file table from a host's side: GetFileInfo on 2000 small AIFF
// files (every header already known, as when a host lists a folder again),
// and the cost of one question by path when the table knows 100, 10 000 or
// 100 000 paths. The paths of the large tables are hard links to a few files,
// so that no more than a handful of inodes are made, a hundred to a directory.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "aiff_files.h"
#include "bench_support.h"
#include "providers/aiff_aifc_provider.h"
#include "sound/sound.h"

namespace {

// A stereo 16-bit AIFF of `frames` frames of silence.
std::vector<unsigned char> small_aiff(std::uint32_t frames) {
  std::vector<unsigned char> file = bench::aiff_header(2, frames, 16);
  file.resize(file.size() + frames * 4, 0);
  return file;
}

// A directory of its own, removed with everything in it at exit.
class BenchDirectory {
 public:
  BenchDirectory() : path_(bench::temp_path("table", "")) { ::mkdir(path_.c_str(), 0700); }
  ~BenchDirectory() {
    for (const std::string& file : files_) ::unlink(file.c_str());
    for (const std::string& folder : folders_) ::rmdir(folder.c_str());
    ::rmdir(path_.c_str());
  }
  BenchDirectory(const BenchDirectory&) = delete;
  BenchDirectory& operator=(const BenchDirectory&) = delete;

  std::string name(const std::string& leaf) const { return path_ + "/" + leaf; }
  void keep(const std::string& file) { files_.push_back(file); }
  void keep_folder(const std::string& folder) { folders_.push_back(folder); }

 private:
  std::string path_;
  std::vector<std::string> files_;
  std::vector<std::string> folders_;
};

BenchDirectory directory;

// 2000 files of 100 frames each, made on first use.
const std::vector<std::string>& info_files() {
  static std::vector<std::string> paths = [] {
    std::vector<std::string> made;
    std::vector<unsigned char> bytes = small_aiff(100);
    for (int i = 0; i < 2000; ++i) {
      std::string path = directory.name("info" + std::to_string(i) + ".aif");
      if (!bench::write_file(path, bytes)) return std::vector<std::string>();
      directory.keep(path);
      made.push_back(path);
    }
    return made;
  }();
  return paths;
}

void BM_get_file_info_2000(benchmark::State& state) {
  const std::vector<std::string>& paths = info_files();
  if (paths.empty()) {
    state.SkipWithError("cannot make the files");
    return;
  }
  AiffAifcProvider provider;
  FormatRecord record{};
  FileInfoRecord info{};
  for (const std::string& path : paths) provider.GetFileInfo(path.c_str(), &record, &info);
  for (auto _ : state) {
    for (const std::string& path : paths) {
      if (provider.GetFileInfo(path.c_str(), &record, &info) != ResultOk) {
        state.SkipWithError("GetFileInfo failed");
        return;
      }
    }
    benchmark::DoNotOptimize(info);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(paths.size()));
}
BENCHMARK(BM_get_file_info_2000)->Unit(benchmark::kMillisecond);

// Hard links share a link count limit per inode; a few thousand per file
// keeps every file system content.
constexpr int links_per_file = 20000;

// The first `count` table paths, each made and asked about once.
const std::vector<std::string>& known_paths(int count) {
  static std::vector<std::string> paths;
  static std::vector<unsigned char> bytes = small_aiff(10);
  while (static_cast<int>(paths.size()) < count) {
    int index = static_cast<int>(paths.size());
    std::string target = directory.name("target" + std::to_string(index / links_per_file) + ".aif");
    // A hundred paths to a directory, so that the file system's own lookup
    // costs the same whatever the size of the table.
    std::string folder = directory.name("d" + std::to_string(index / 100));
    std::string path = folder + "/known" + std::to_string(index) + ".aif";
    if (index % links_per_file == 0) {
      if (!bench::write_file(target, bytes)) break;
      directory.keep(target);
    }
    if (index % 100 == 0) {
      ::mkdir(folder.c_str(), 0700);
      directory.keep_folder(folder);
    }
    if (::link(target.c_str(), path.c_str()) != 0) break;
    directory.keep(path);
    if (mus_sound_chans(path.c_str()) != 2) break;
    paths.push_back(path);
  }
  return paths;
}

// One question by path about a known, unchanged file, the paths taken in a
// stride that visits the whole table.
void BM_table_query(benchmark::State& state) {
  int count = static_cast<int>(state.range(0));
  const std::vector<std::string>& paths = known_paths(count);
  if (static_cast<int>(paths.size()) < count) {
    state.SkipWithError("cannot make the paths");
    return;
  }
  std::size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(mus_sound_srate(paths[next].c_str()));
    next = (next + 7919) % static_cast<std::size_t>(count);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_table_query)->Arg(100)->Arg(10000)->Arg(100000);

}  // namespace

BENCHMARK_MAIN();
