// The module against its peers, side by side in one process: reading every
// codec of every provider through reader streams of the dlopen'ed module (in
// 64 KiB and 4 KiB blocks), writing 16-bit PCM into every codec through its
// writer streams, GetFileInfo on 2000 small files, the per-query cost of the
// sound-file table, and the peak resident memory of decoding 1 GiB. Each
// case runs the module, libsndfile and libaudiofile one after the other,
// round after round, and reports medians. Run by scripts/bench, which builds
// this program in a tree of its own and prints its table.
//
//   bench_compare MODULE WORKDIR [ROUNDS]     the whole table
//   bench_compare --read-once MODULE PROVIDER FILE   one 64 KiB-block read (for callgrind)
//   bench_compare --read-once-sndfile MODULE FILE    the same read by libsndfile
//   bench_compare --loop MODULE WHO PROVIDER FILE BITS N   N reads by one contender (for perf, strace)
//   bench_compare --write-once MODULE PROVIDER CODEC FILE   one write by each (for callgrind)
//   bench_compare --info-new MODULE WORKDIR SETS module|sndfile   GetFileInfo on SETS x 2000 new files
//   bench_compare --rss MODULE FILE           decode FILE, print peak RSS in KiB
//   bench_compare --table N WORKDIR           per-query ns of the table with N paths
#include <audiofile.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sndfile.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "aiff_files.h"
#include "errors/errors.h"
#include "io/data_format.h"
#include "sfplug/sfplug.h"
#include "sound/sound.h"

extern char** environ;

namespace {

constexpr int chans = 2;
constexpr int rate = 44100;
constexpr int signal_frames = 60 * rate;
constexpr std::uint32_t big_block = 65536;
constexpr std::uint32_t small_block = 4096;
constexpr int info_files = 2000;

// The thread's processor time, its kernel time included: the copies out of
// the page cache count, the other processes on a shared machine do not.
double now() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double median(std::vector<double> values) {
  if (values.empty()) return NAN;
  std::sort(values.begin(), values.end());
  std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// 60 s of stereo: a rising sweep on the left, a quieter falling one on the
// right, peaking near full scale so the codecs see their whole range.
std::vector<std::int16_t> make_signal() {
  std::vector<std::int16_t> pcm(static_cast<std::size_t>(signal_frames) * chans);
  for (int k = 0; k < signal_frames; ++k) {
    double t = static_cast<double>(k);
    pcm[2 * k] = static_cast<std::int16_t>(std::sin(t * (0.01 + t * 1e-8)) * 32000);
    pcm[2 * k + 1] = static_cast<std::int16_t>(std::sin(t * (0.3 - t * 1e-9)) * 12000);
  }
  return pcm;
}

// ---- The module -------------------------------------------------------------------
struct Provider {
  StreamProvider* provider;
  std::string name;    // "AIFF", "Sun", "IRCAM", "NIST"
  std::string suffix;  // file name extension
  int headerType;      // for the peers' formats
  std::vector<FormatRecord> codecs;
};

WAVEFORMATEX stereo_pcm() {
  WAVEFORMATEX pcm{};
  pcm.wFormatTag = WAVE_FORMAT_PCM;
  pcm.nChannels = chans;
  pcm.nSamplesPerSec = rate;
  pcm.nBlockAlign = chans * 2;
  pcm.nAvgBytesPerSec = rate * chans * 2;
  pcm.wBitsPerSample = 16;
  return pcm;
}

std::int32_t collect_codec(CallbackUser user, const FormatBlock* block) {
  auto* codecs = reinterpret_cast<std::vector<FormatRecord>*>(user);
  for (const FormatRecord& known : *codecs)
    if (known.dataFormat == block->record.dataFormat) return 0;
  codecs->push_back(block->record);
  return 0;
}

class Module {
 public:
  explicit Module(const char* path) {
    handle_ = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) return;
    auto count = reinterpret_cast<GetProviderCountFunction>(dlsym(handle_, "GetProviderCount"));
    auto get = reinterpret_cast<GetProviderFunction>(dlsym(handle_, "GetProvider"));
    if (count == nullptr || get == nullptr) return;
    WAVEFORMATEX pcm = stereo_pcm();
    for (std::uint32_t i = 0; i < count(); ++i) {
      StreamProvider* p = get(i);
      Provider entry{p, "", "", -1, {}};
      std::uint32_t id = p->GetId();
      if (id == AiffAifcProviderId) entry = {p, "AIFF", "aif", 1, {}};
      if (id == HeaderTypeProviderIdBase + 0) entry = {p, "Sun", "au", 0, {}};
      if (id == HeaderTypeProviderIdBase + 14) entry = {p, "IRCAM", "irc", 14, {}};
      if (id == HeaderTypeProviderIdBase + 4) entry = {p, "NIST", "nist", 4, {}};
      p->EnumerateFormats(&pcm, collect_codec, reinterpret_cast<CallbackUser>(&entry.codecs));
      providers_.push_back(entry);
    }
  }
  bool loaded() const { return !providers_.empty(); }
  const std::vector<Provider>& providers() const { return providers_; }
  const Provider* named(const std::string& name) const {
    for (const Provider& p : providers_)
      if (p.name == name) return &p;
    return nullptr;
  }

 private:
  void* handle_ = nullptr;  // kept loaded for the process's life
  std::vector<Provider> providers_;
};

// Writes the PCM through a writer stream in 64 KiB blocks; false when refused.
__attribute__((noinline)) bool module_write(const Provider& p, const FormatRecord& record,
                                            const std::string& path, const std::vector<std::int16_t>& pcm) {
  WAVEFORMATEX format = stereo_pcm();
  WriterStream* writer = nullptr;
  if (p.provider->CreateWriter(&format, &record, &writer) != ResultOk) return false;
  bool ok = writer->Open(path.c_str()) == ResultOk;
  const auto* bytes = reinterpret_cast<const unsigned char*>(pcm.data());
  std::size_t total = pcm.size() * 2;
  for (std::size_t done = 0; ok && done < total; done += big_block) {
    auto count = static_cast<std::uint32_t>(std::min<std::size_t>(big_block, total - done));
    ok = writer->Write(bytes + done, count) == ResultOk;
  }
  ok = writer->Close() == ResultOk && ok;
  p.provider->DestroyWriter(writer);
  return ok;
}

// Reads the whole file as a host does; the bytes delivered, or -1. Never
// inlined, so that callgrind can count its instructions alone.
__attribute__((noinline)) long long module_read(const Provider& p, const std::string& path,
                                                std::uint32_t block, std::vector<unsigned char>& buffer) {
  FormatRecord record{};
  FileInfoRecord info{};
  if (p.provider->GetFileInfo(path.c_str(), &record, &info) != ResultOk) return -1;
  ReaderStream* reader = nullptr;
  if (p.provider->CreateReader(&record, &reader) != ResultOk) return -1;
  long long total = -1;
  if (reader->Open(path.c_str()) == ResultOk) {
    total = 0;
    for (;;) {
      std::uint32_t got = 0;
      if (reader->Read(buffer.data(), block, &got) != ResultOk) {
        total = -1;
        break;
      }
      if (got == 0) break;
      total += got;
    }
  }
  p.provider->DestroyReader(reader);
  return total;
}

// The same read with the host's samples in a wider shape: 24- or 32-bit PCM,
// or (float) 32-bit IEEE float, asked for with CreateReaderForFormat.
__attribute__((noinline)) long long module_read_wide(const Provider& p, const std::string& path, int bits,
                                                     bool is_float, std::vector<unsigned char>& buffer) {
  FormatRecord record{};
  FileInfoRecord info{};
  if (p.provider->GetFileInfo(path.c_str(), &record, &info) != ResultOk) return -1;
  WAVEFORMATEX wanted = plain_pcm_format(record.waveFormat.nChannels, record.waveFormat.nSamplesPerSec,
                                         static_cast<std::uint16_t>(bits));
  if (is_float) wanted.wFormatTag = WAVE_FORMAT_IEEE_FLOAT;
  ReaderStream* reader = nullptr;
  if (p.provider->CreateReaderForFormat(&record, &wanted, &reader) != ResultOk) return -1;
  long long total = -1;
  if (reader->Open(path.c_str()) == ResultOk) {
    total = 0;
    for (;;) {
      std::uint32_t got = 0;
      if (reader->Read(buffer.data(), big_block, &got) != ResultOk) {
        total = -1;
        break;
      }
      if (got == 0) break;
      total += got;
    }
  }
  p.provider->DestroyReader(reader);
  return total;
}

// ---- The peers ------------------------------------------------------------------
// The peers' own description of a provider's codec, when they have one.
std::optional<int> sndfile_format(int headerType, int dataFormat) {
  int major = headerType == 1    ? SF_FORMAT_AIFF
              : headerType == 0  ? SF_FORMAT_AU
              : headerType == 14 ? SF_FORMAT_IRCAM
                                 : SF_FORMAT_NIST;
  int sub = 0, endian = 0;
  switch (dataFormat) {
    case mus_byte:
      sub = SF_FORMAT_PCM_S8;
      break;
    case mus_ubyte:
      sub = SF_FORMAT_PCM_U8;
      break;
    case mus_mulaw:
      sub = SF_FORMAT_ULAW;
      break;
    case mus_alaw:
      sub = SF_FORMAT_ALAW;
      break;
    case mus_bshort:
      sub = SF_FORMAT_PCM_16;
      endian = SF_ENDIAN_BIG;
      break;
    case mus_lshort:
      sub = SF_FORMAT_PCM_16;
      endian = SF_ENDIAN_LITTLE;
      break;
    case mus_b24int:
      sub = SF_FORMAT_PCM_24;
      endian = SF_ENDIAN_BIG;
      break;
    case mus_l24int:
      sub = SF_FORMAT_PCM_24;
      endian = SF_ENDIAN_LITTLE;
      break;
    case mus_bint:
      sub = SF_FORMAT_PCM_32;
      endian = SF_ENDIAN_BIG;
      break;
    case mus_lint:
      sub = SF_FORMAT_PCM_32;
      endian = SF_ENDIAN_LITTLE;
      break;
    case mus_bfloat:
      sub = SF_FORMAT_FLOAT;
      endian = SF_ENDIAN_BIG;
      break;
    case mus_lfloat:
      sub = SF_FORMAT_FLOAT;
      endian = SF_ENDIAN_LITTLE;
      break;
    case mus_bdouble:
      sub = SF_FORMAT_DOUBLE;
      endian = SF_ENDIAN_BIG;
      break;
    case mus_ldouble:
      sub = SF_FORMAT_DOUBLE;
      endian = SF_ENDIAN_LITTLE;
      break;
    default:
      return std::nullopt;
  }
  // AIFF's floats are AIFC's fl32 and fl64, big-endian by definition:
  // libsndfile takes them only with the file's own order.
  if (major == SF_FORMAT_AIFF && (sub == SF_FORMAT_FLOAT || sub == SF_FORMAT_DOUBLE)) endian = 0;
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = chans;
  info.format = major | sub | endian;
  if (sf_format_check(&info) == 0) return std::nullopt;
  return info.format;
}

__attribute__((noinline)) bool sndfile_write(int format, const std::string& path,
                                             const std::vector<std::int16_t>& pcm) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = chans;
  info.format = format;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file == nullptr) return false;
  constexpr sf_count_t block_frames = big_block / (2 * chans);
  bool ok = true;
  for (sf_count_t done = 0; ok && done < signal_frames; done += block_frames) {
    sf_count_t count = std::min<sf_count_t>(block_frames, signal_frames - done);
    ok = sf_writef_short(file, pcm.data() + done * chans, count) == count;
  }
  return sf_close(file) == 0 && ok;
}

__attribute__((noinline)) long long sndfile_read(const std::string& path, std::uint32_t block,
                                                 std::vector<unsigned char>& buffer) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) return -1;
  long long total = 0;
  sf_count_t frames = block / (2 * static_cast<std::uint32_t>(info.channels));
  for (;;) {
    sf_count_t got = sf_readf_short(file, reinterpret_cast<short*>(buffer.data()), frames);
    if (got <= 0) break;
    total += got * 2 * info.channels;
  }
  sf_close(file);
  return total;
}

// sf_readf_int or sf_readf_float in blocks of the same bytes.
__attribute__((noinline)) long long sndfile_read_wide(const std::string& path, bool is_float,
                                                      std::vector<unsigned char>& buffer) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) return -1;
  long long total = 0;
  sf_count_t frames = big_block / (4 * static_cast<std::uint32_t>(info.channels));
  for (;;) {
    sf_count_t got = is_float ? sf_readf_float(file, reinterpret_cast<float*>(buffer.data()), frames)
                              : sf_readf_int(file, reinterpret_cast<int*>(buffer.data()), frames);
    if (got <= 0) break;
    total += got * 4 * info.channels;
  }
  sf_close(file);
  return total;
}

// The file's last `data_bytes` (0: all of it) read() into the buffer in 64 KiB
// blocks, nothing else: the kernel's copy out of the page cache alone, from
// the offsets the readers read the sample data at (it ends each of these
// files).
__attribute__((noinline)) long long copy_read(const std::string& path, double data_bytes,
                                              std::vector<unsigned char>& buffer) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat status {};
  off_t start = 0;
  if (data_bytes > 0) start = fstat(fd, &status) == 0 ? status.st_size - static_cast<off_t>(data_bytes) : -1;
  if (start < 0 || lseek(fd, start, SEEK_SET) != start) {
    close(fd);
    return -1;
  }
  long long total = 0;
  for (ssize_t got; (got = read(fd, buffer.data(), big_block)) > 0;) total += got;
  close(fd);
  return total;
}

struct AfFormat {
  int file_format, sample_format, width, byte_order, compression;
};

std::optional<AfFormat> audiofile_format(int headerType, int dataFormat) {
  int file_format = headerType == 1    ? AF_FILE_AIFFC
                    : headerType == 0  ? AF_FILE_NEXTSND
                    : headerType == 14 ? AF_FILE_IRCAM
                                       : AF_FILE_NIST_SPHERE;
  constexpr int big = AF_BYTEORDER_BIGENDIAN, little = AF_BYTEORDER_LITTLEENDIAN;
  constexpr int twos = AF_SAMPFMT_TWOSCOMP, none = AF_COMPRESSION_NONE;
  switch (dataFormat) {
    case mus_byte:
      return AfFormat{file_format, twos, 8, big, none};
    case mus_ubyte:
      return AfFormat{file_format, AF_SAMPFMT_UNSIGNED, 8, big, none};
    case mus_mulaw:
      return AfFormat{file_format, twos, 16, big, AF_COMPRESSION_G711_ULAW};
    case mus_alaw:
      return AfFormat{file_format, twos, 16, big, AF_COMPRESSION_G711_ALAW};
    case mus_bshort:
      return AfFormat{file_format, twos, 16, big, none};
    case mus_lshort:
      return AfFormat{file_format, twos, 16, little, none};
    case mus_b24int:
      return AfFormat{file_format, twos, 24, big, none};
    case mus_l24int:
      return AfFormat{file_format, twos, 24, little, none};
    case mus_bint:
      return AfFormat{file_format, twos, 32, big, none};
    case mus_lint:
      return AfFormat{file_format, twos, 32, little, none};
    case mus_bfloat:
      return AfFormat{file_format, AF_SAMPFMT_FLOAT, 32, big, none};
    case mus_lfloat:
      return AfFormat{file_format, AF_SAMPFMT_FLOAT, 32, little, none};
    case mus_bdouble:
      return AfFormat{file_format, AF_SAMPFMT_DOUBLE, 64, big, none};
    case mus_ldouble:
      return AfFormat{file_format, AF_SAMPFMT_DOUBLE, 64, little, none};
    default:
      return std::nullopt;
  }
}

void quiet_audiofile(long, const char*) {}

bool audiofile_write(const AfFormat& f, const std::string& path, const std::vector<std::int16_t>& pcm) {
  AFfilesetup setup = afNewFileSetup();
  afInitFileFormat(setup, f.file_format);
  afInitChannels(setup, AF_DEFAULT_TRACK, chans);
  afInitRate(setup, AF_DEFAULT_TRACK, rate);
  afInitSampleFormat(setup, AF_DEFAULT_TRACK, f.sample_format, f.width);
  afInitByteOrder(setup, AF_DEFAULT_TRACK, f.byte_order);
  afInitCompression(setup, AF_DEFAULT_TRACK, f.compression);
  AFfilehandle file = afOpenFile(path.c_str(), "w", setup);
  afFreeFileSetup(setup);
  if (file == AF_NULL_FILEHANDLE) return false;
  afSetVirtualSampleFormat(file, AF_DEFAULT_TRACK, AF_SAMPFMT_TWOSCOMP, 16);
  afSetVirtualByteOrder(file, AF_DEFAULT_TRACK, AF_BYTEORDER_LITTLEENDIAN);
  constexpr int block_frames = big_block / (2 * chans);
  bool ok = true;
  for (int done = 0; ok && done < signal_frames; done += block_frames) {
    int count = std::min(block_frames, signal_frames - done);
    ok = afWriteFrames(file, AF_DEFAULT_TRACK, pcm.data() + static_cast<std::size_t>(done) * chans, count) ==
         count;
  }
  return afCloseFile(file) == 0 && ok;
}

long long audiofile_read(const std::string& path, std::uint32_t block, std::vector<unsigned char>& buffer) {
  AFfilehandle file = afOpenFile(path.c_str(), "r", AF_NULL_FILESETUP);
  if (file == AF_NULL_FILEHANDLE) return -1;
  afSetVirtualSampleFormat(file, AF_DEFAULT_TRACK, AF_SAMPFMT_TWOSCOMP, 16);
  afSetVirtualByteOrder(file, AF_DEFAULT_TRACK, AF_BYTEORDER_LITTLEENDIAN);
  int channels = afGetVirtualChannels(file, AF_DEFAULT_TRACK);
  int frames = static_cast<int>(block) / (2 * std::max(channels, 1));
  long long total = 0;
  for (;;) {
    int got = afReadFrames(file, AF_DEFAULT_TRACK, buffer.data(), frames);
    if (got <= 0) break;
    total += static_cast<long long>(got) * 2 * channels;
  }
  afCloseFile(file);
  return total;
}

// ---- Cases and the table ----------------------------------------------------------
// One function per contender; each answers false when it cannot run.
using Run = std::function<bool()>;

struct Row {
  std::string name;
  double file_bytes;                                    // sample data moved per run, for MB/s
  double frames;                                        // frames per run
  double module = NAN, sndfile = NAN, audiofile = NAN;  // median seconds
  double frame_unit = 1e6;                              // the second column counts frames in these
};

// SFPLUG_BENCH_ONLY=TEXT keeps the read and write cases whose name holds
// TEXT (and the writes that make their files), and leaves out the rest; the
// GetFileInfo rows and the sound-file table's run when TEXT is part of
// "GetFileInfo" or of "table" (SFPLUG_BENCH_ONLY=GetFileInfo, =table).
bool wanted(const std::string& name) {
  const char* only = std::getenv("SFPLUG_BENCH_ONLY");
  return only == nullptr || name.find(only) != std::string::npos;
}

// Runs the contenders one after the other, `rounds` times, and keeps the
// median of each; each round starts with the next of them, so that none always
// meets the file straight after another has read or written it. One that fails
// once is left out.
Row measure(std::string name, double file_bytes, double frames, int rounds, const Run& module,
            const Run& sndfile, const Run& audiofile) {
  std::vector<double> times[3];
  bool failed[3] = {!module, !sndfile, !audiofile};
  const Run* runs[3] = {&module, &sndfile, &audiofile};
  for (int r = 0; r < rounds; ++r) {
    for (int turn = 0; turn < 3; ++turn) {
      int c = (turn + r) % 3;
      if (failed[c]) continue;
      double start = now();
      if (!(*runs[c])()) {
        failed[c] = true;
        continue;
      }
      times[c].push_back(now() - start);
    }
  }
  Row row{std::move(name), file_bytes, frames};
  if (!failed[0]) row.module = median(times[0]);
  if (!failed[1]) row.sndfile = median(times[1]);
  if (!failed[2]) row.audiofile = median(times[2]);
  return row;
}

void print_ratio(double module, double peer) {
  if (std::isnan(module) || std::isnan(peer)) {
    std::printf(" %9s", "-");
  } else {
    std::printf(" %9.2f", module / peer);
  }
}

void print_header(const char* title) {
  std::printf("\n%s\n%-40s %9s %10s %9s %9s\n", title, "case", "MB/s", "Mframes/s", "/sndfile", "/audiofile");
}

void print_row(const Row& row) {
  std::printf("%-40s", row.name.c_str());
  if (std::isnan(row.module)) {
    std::printf(" %9s %10s", "refused", "-");
  } else {
    std::printf(" %9.0f %10.1f", row.file_bytes / row.module / 1e6, row.frames / row.module / row.frame_unit);
  }
  print_ratio(row.module, row.sndfile);
  print_ratio(row.module, row.audiofile);
  std::printf("\n");
  std::fflush(stdout);
}

std::string codec_name(int dataFormat) {
  const char* name = mus_data_format_short_name(dataFormat);
  return name != nullptr ? name : std::to_string(dataFormat);
}

double data_bytes_of(int dataFormat) {
  return static_cast<double>(mus_data_format_bytes_per_sample(dataFormat)) * signal_frames * chans;
}

// ---- Small AIFF files, and a sparse large one ---------------------------------------
// Small files of 0.01 s: header and 441 frames of quiet noise.
std::vector<unsigned char> small_aiff() {
  std::vector<unsigned char> file = bench::aiff_header(chans, 441, 16);
  for (int i = 0; i < 441 * 4; ++i) file.push_back(static_cast<unsigned char>((i * 7) & 0x0F));
  return file;
}

std::string numbered(const std::string& dir, int n) {
  char name[32];
  std::snprintf(name, sizeof name, "/f%06d.aif", n);
  return dir + name;
}

bool make_small_files(const std::string& dir, int count) {
  ::mkdir(dir.c_str(), 0755);
  std::vector<unsigned char> bytes = small_aiff();
  for (int n = 0; n < count; ++n)
    if (!bench::write_file(numbered(dir, n), bytes)) return false;
  return true;
}

// Runs this program again with `arguments`; its first line of output.
std::string run_self(const std::vector<std::string>& arguments) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return "";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
  std::vector<std::string> all = {"/proc/self/exe"};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t child = -1;
  int spawned = posix_spawn(&child, "/proc/self/exe", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_ends[1]);
  std::string out;
  char chunk[256];
  ssize_t got;
  while ((got = read(pipe_ends[0], chunk, sizeof chunk)) > 0)
    out.append(chunk, static_cast<std::size_t>(got));
  close(pipe_ends[0]);
  if (spawned == 0) waitpid(child, nullptr, 0);
  return out.substr(0, out.find('\n'));
}

// ---- The modes ----------------------------------------------------------------------
int table_mode(int paths, const std::string& dir) {
  initialize_sound_layer();
  mus_set_error_handler([](int, const char*) { return 0; });
  for (int n = 0; n < paths; ++n) mus_sound_chans(numbered(dir, n).c_str());
  std::mt19937 generator(7);
  std::vector<std::string> asked;
  for (int i = 0; i < 4000; ++i) asked.push_back(numbered(dir, static_cast<int>(generator() % paths)));
  // Each round times the queries and, alternating with them, the status
  // queries of the same paths alone: the difference is the table's own part.
  std::vector<double> per_query, per_status;
  for (int round = 0; round < 9; ++round) {
    double start = now();
    int sum = 0;
    for (const std::string& path : asked) sum += mus_sound_chans(path.c_str());
    per_query.push_back((now() - start) / static_cast<double>(asked.size()));
    if (sum != 2 * static_cast<int>(asked.size())) return 1;
    start = now();
    for (const std::string& path : asked) {
      struct stat status {};
      sum += ::stat(path.c_str(), &status);
    }
    per_status.push_back((now() - start) / static_cast<double>(asked.size()));
  }
  std::printf("%.0f %.0f\n", median(per_query) * 1e9, median(per_status) * 1e9);
  return 0;
}

// The high-water mark of this process's resident memory (VmHWM, which a new
// program starts afresh, unlike the rusage figure that survives exec).
long peak_resident_kib() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return -1;
  char line[256];
  long kib = -1;
  while (std::fgets(line, sizeof line, status) != nullptr)
    if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1) break;
  std::fclose(status);
  return kib;
}

int rss_mode(const char* module_path, const std::string& path) {
  Module module(module_path);
  const Provider* aiff = module.named("AIFF");
  if (aiff == nullptr) return 1;
  std::vector<unsigned char> buffer(big_block);
  long before = peak_resident_kib();
  double start = now();
  long long bytes = module_read(*aiff, path, big_block, buffer);
  double seconds = now() - start;
  std::printf("%ld %ld %lld %.3f\n", before, peak_resident_kib(), bytes, seconds);
  return bytes > 0 ? 0 : 1;
}

int read_once_mode(const char* module_path, const std::string& provider, const std::string& path) {
  Module module(module_path);
  const Provider* p = module.named(provider);
  if (p == nullptr) return 1;
  std::vector<unsigned char> buffer(big_block);
  return module_read(*p, path, big_block, buffer) > 0 ? 0 : 1;
}

int read_once_sndfile_mode(const std::string& path) {
  std::vector<unsigned char> buffer(big_block);
  return sndfile_read(path, big_block, buffer) > 0 ? 0 : 1;
}

// The read of one file N times, in 64 KiB blocks, into host samples of BITS
// (16: the plain reader and sf_readf_short; 24 or 32: the wider shapes and
// sf_readf_int), by one contender: "module", "sndfile", or "copy" (a plain
// read() of the file's bytes into the same buffer, the kernel's copy alone).
// For perf and strace; prints the median seconds.
int loop_mode(const char* module_path, const std::string& who, const std::string& provider,
              const std::string& path, int bits, int times) {
  Module module(module_path);
  const Provider* p = module.named(provider);
  if (p == nullptr) return 1;
  std::vector<unsigned char> buffer(big_block);
  std::vector<double> seconds;
  for (int n = 0; n < times; ++n) {
    double start = now();
    long long got = -1;
    if (who == "module") {
      got = bits == 16 ? module_read(*p, path, big_block, buffer)
                       : module_read_wide(*p, path, bits, false, buffer);
    } else if (who == "sndfile") {
      got = bits == 16 ? sndfile_read(path, big_block, buffer) : sndfile_read_wide(path, false, buffer);
    } else {
      got = copy_read(path, 0, buffer);
    }
    seconds.push_back(now() - start);
    if (got <= 0) return 1;
  }
  std::printf("%s %.6f\n", who.c_str(), median(seconds));
  return 0;
}

// GetFileInfo on every file of a set of new files, by the module, then the
// same by libsndfile (sf_open and sf_close): `sets` sets of 2000 small AIFF
// files made first, each asked about once; the processor time per file of
// each. For a profiler, strace or callgrind (module_info, sndfile_info).
__attribute__((noinline)) bool module_info(const Provider& aiff, const std::string& dir) {
  FormatRecord record{};
  FileInfoRecord info{};
  for (int n = 0; n < info_files; ++n)
    if (aiff.provider->GetFileInfo(numbered(dir, n).c_str(), &record, &info) != ResultOk) return false;
  return true;
}

__attribute__((noinline)) bool sndfile_info(const std::string& dir) {
  for (int n = 0; n < info_files; ++n) {
    SF_INFO info{};
    SNDFILE* file = sf_open(numbered(dir, n).c_str(), SFM_READ, &info);
    if (file == nullptr) return false;
    sf_close(file);
  }
  return true;
}

int info_new_mode(const char* module_path, const std::string& work, int sets, const std::string& who) {
  Module module(module_path);
  const Provider* aiff = module.named("AIFF");
  if (aiff == nullptr) return 1;
  std::vector<std::string> dirs;
  for (int r = 0; r < sets; ++r) {
    dirs.push_back(work + "/new" + std::to_string(r));
    if (!make_small_files(dirs.back(), info_files)) return 1;
  }
  auto user_and_kernel = [](double* user, double* kernel) {
    struct rusage usage {};
    getrusage(RUSAGE_THREAD, &usage);
    *user = static_cast<double>(usage.ru_utime.tv_sec) + static_cast<double>(usage.ru_utime.tv_usec) * 1e-6;
    *kernel = static_cast<double>(usage.ru_stime.tv_sec) + static_cast<double>(usage.ru_stime.tv_usec) * 1e-6;
  };
  double user_before, kernel_before, user_after, kernel_after;
  user_and_kernel(&user_before, &kernel_before);
  double start = now();
  for (const std::string& dir : dirs)
    if (!(who == "sndfile" ? sndfile_info(dir) : module_info(*aiff, dir))) return 1;
  double seconds = now() - start;
  user_and_kernel(&user_after, &kernel_after);
  double files = static_cast<double>(sets) * info_files;
  std::printf("%s: %.0f ns per file (user %.0f, kernel %.0f)\n", who.c_str(), seconds / files * 1e9,
              (user_after - user_before) / files * 1e9, (kernel_after - kernel_before) / files * 1e9);
  return 0;
}

// One write of 60 s into a provider's codec (by its short name) by the
// module, then by libsndfile where it writes that codec.
int write_once_mode(const char* module_path, const std::string& provider, const std::string& codec,
                    const std::string& path) {
  Module module(module_path);
  const Provider* p = module.named(provider);
  if (p == nullptr) return 1;
  std::vector<std::int16_t> pcm = make_signal();
  for (const FormatRecord& record : p->codecs) {
    if (codec_name(record.dataFormat) != codec) continue;
    if (!module_write(*p, record, path, pcm)) return 1;
    std::optional<int> sf = sndfile_format(p->headerType, record.dataFormat);
    return !sf || sndfile_write(*sf, path + ".sndfile", pcm) ? 0 : 1;
  }
  return 1;
}

int table_run(const char* module_path, const std::string& work, int rounds) {
  Module module(module_path);
  if (!module.loaded()) {
    std::fprintf(stderr, "bench_compare: cannot load %s: %s\n", module_path, dlerror());
    return 1;
  }
  afSetErrorHandler(quiet_audiofile);
  std::vector<std::int16_t> pcm = make_signal();
  std::vector<unsigned char> buffer(big_block);
  std::printf(
      "60 s stereo 44100 Hz; %d rounds, medians of processor time (user and kernel); ratios are module "
      "time / peer time (below 1: the module is faster)\n",
      rounds);

  // Writing, which also makes the module's files that the reads use.
  struct Written {
    const Provider* provider;
    int dataFormat;
    std::string path;
  };
  std::vector<Written> made;
  print_header("write 16-bit PCM through a writer stream, 64 KiB blocks");
  for (const Provider& p : module.providers()) {
    for (const FormatRecord& record : p.codecs) {
      if (!wanted(p.name + " " + codec_name(record.dataFormat))) continue;
      std::string stem = work + "/" + p.name + "-" + codec_name(record.dataFormat);
      std::string path = stem + "." + p.suffix;
      std::optional<int> sf = sndfile_format(p.headerType, record.dataFormat);
      std::optional<AfFormat> af = audiofile_format(p.headerType, record.dataFormat);
      Row row = measure(
          p.name + " " + codec_name(record.dataFormat), data_bytes_of(record.dataFormat), signal_frames,
          rounds, [&] { return module_write(p, record, path, pcm); },
          sf ? Run([&] { return sndfile_write(*sf, stem + ".sndfile." + p.suffix, pcm); }) : Run(),
          af ? Run([&] { return audiofile_write(*af, stem + ".audiofile." + p.suffix, pcm); }) : Run());
      print_row(row);
      if (!std::isnan(row.module)) made.push_back({&p, record.dataFormat, path});
    }
  }

  // The peers' files of the same content that the module cannot write.
  std::string raw = work + "/signal.raw";
  bench::write_file(
      raw, std::vector<unsigned char>(reinterpret_cast<const unsigned char*>(pcm.data()),
                                      reinterpret_cast<const unsigned char*>(pcm.data() + pcm.size())));
  struct PeerFile {
    const char* provider;
    int dataFormat;
    std::string path;
    std::string made_by;
  };
  std::vector<PeerFile> peer_files;
  // libsndfile's own files: the 16-bit IRCAM one, and the 24-bit, 32-bit and
  // floating-point files of the providers whose own files of those codecs
  // libsndfile does not read (or the module does not write).
  for (const auto& [provider, headerType, suffix, dataFormat] :
       {std::tuple{"IRCAM", 14, "irc", mus_lshort}, std::tuple{"IRCAM", 14, "irc", mus_lint},
        std::tuple{"IRCAM", 14, "irc", mus_lfloat}, std::tuple{"IRCAM", 14, "irc", mus_ldouble},
        std::tuple{"IRCAM", 14, "irc", mus_bdouble}, std::tuple{"NIST", 4, "nist", mus_b24int},
        std::tuple{"NIST", 4, "nist", mus_l24int}, std::tuple{"NIST", 4, "nist", mus_bint},
        std::tuple{"NIST", 4, "nist", mus_lint}, std::tuple{"NIST", 4, "nist", mus_lfloat},
        std::tuple{"NIST", 4, "nist", mus_ldouble}, std::tuple{"Sun", 0, "au", mus_lint},
        std::tuple{"Sun", 0, "au", mus_lfloat}, std::tuple{"Sun", 0, "au", mus_ldouble}}) {
    std::optional<int> sf = sndfile_format(headerType, dataFormat);
    if (!sf || !wanted(std::string(provider) + " " + codec_name(dataFormat))) continue;
    std::string path = work + "/" + provider + "-" + codec_name(dataFormat) + ".sndfile." + suffix;
    if (sndfile_write(*sf, path, pcm)) peer_files.push_back({provider, dataFormat, path, "libsndfile"});
  }
  for (const auto& [provider, args, suffix, dataFormat] :
       {std::tuple{"AIFF", "-e signed -b 16", "aiff", mus_bshort},
        std::tuple{"Sun", "-e signed -b 16", "au", mus_bshort},
        std::tuple{"Sun", "-e u-law", "au", mus_mulaw},
        std::tuple{"IRCAM", "-e signed -b 16", "sf", mus_lshort},
        std::tuple{"NIST", "-e signed -b 16", "nist", mus_lshort}}) {
    std::string path = work + "/" + provider + "-" + codec_name(dataFormat) + ".sox." + suffix;
    std::string command = "sox -q -t raw -r 44100 -e signed -b 16 -c 2 -L '" + raw + "' " + args + " '" +
                          path + "' 2>/dev/null";
    if (std::system(command.c_str()) == 0) peer_files.push_back({provider, dataFormat, path, "SoX"});
  }

  for (std::uint32_t block : {big_block, small_block}) {
    std::string title = "read through a reader stream, " + std::to_string(block / 1024) + " KiB blocks";
    print_header(title.c_str());
    auto read_row = [&](const Provider& p, int dataFormat, const std::string& path,
                        const std::string& label) {
      if (!wanted(label)) return;
      Row row = measure(
          label, data_bytes_of(dataFormat), signal_frames, rounds,
          [&] { return module_read(p, path, block, buffer) == static_cast<long long>(pcm.size() * 2); },
          [&] { return sndfile_read(path, block, buffer) == static_cast<long long>(pcm.size() * 2); },
          [&] { return audiofile_read(path, block, buffer) == static_cast<long long>(pcm.size() * 2); });
      print_row(row);
      // Host-order 16-bit samples are the file's bytes as they are: both
      // readers are the kernel's copy, whose cost alone this row shows.
      if (dataFormat == mus_lshort && block == big_block) {
        Row floor = measure(
            label + ": read() alone", data_bytes_of(dataFormat), signal_frames, rounds,
            [&] { return copy_read(path, data_bytes_of(dataFormat), buffer) > 0; },
            [&] { return sndfile_read(path, block, buffer) == static_cast<long long>(pcm.size() * 2); },
            Run());
        print_row(floor);
      }
    };
    for (const Written& w : made)
      read_row(*w.provider, w.dataFormat, w.path, w.provider->name + " " + codec_name(w.dataFormat));
    for (const PeerFile& f : peer_files) {
      const Provider* p = module.named(f.provider);
      if (p != nullptr)
        read_row(*p, f.dataFormat, f.path,
                 std::string(f.provider) + " " + codec_name(f.dataFormat) + " (" + f.made_by + ")");
    }
  }

  // Wider host samples: 24-bit, 32-bit and float PCM out of the wider codecs,
  // against libsndfile's sf_readf_int (32-bit; libsndfile has no 24-bit
  // output) and sf_readf_float.
  print_header(
      "read into wider host samples, 64 KiB blocks (24 and 32 bits vs sf_readf_int; float vs "
      "sf_readf_float)");
  for (const Written& w : made) {
    int width = mus_data_format_bytes_per_sample(w.dataFormat);
    bool floating = w.dataFormat == mus_bfloat || w.dataFormat == mus_lfloat || w.dataFormat == mus_bdouble ||
                    w.dataFormat == mus_ldouble;
    if (width < 3 || (w.provider->name != "AIFF" && w.provider->name != "Sun")) continue;
    for (const auto& [bits, is_float, shape] :
         {std::tuple{24, false, "s24"}, std::tuple{32, false, "s32"}, std::tuple{32, true, "f32"}}) {
      if (bits == 24 && (floating || width == 8)) continue;
      std::string label = w.provider->name + " " + codec_name(w.dataFormat) + " to " + shape;
      if (!wanted(label)) continue;
      long long expected = static_cast<long long>(signal_frames) * chans * (bits / 8);
      long long expected_sndfile = static_cast<long long>(signal_frames) * chans * 4;
      Row row = measure(
          label, data_bytes_of(w.dataFormat), signal_frames, rounds,
          [&] { return module_read_wide(*w.provider, w.path, bits, is_float, buffer) == expected; },
          [&] { return sndfile_read_wide(w.path, is_float, buffer) == expected_sndfile; }, Run());
      print_row(row);
    }
    // The floor of every reader that reads the file with read(): its bytes
    // copied into the same buffer and nothing more, against sf_readf_int.
    // Where libsndfile's own read is that copy (little-endian 32-bit words),
    // no read beats it by much.
    std::string floor_label = w.provider->name + " " + codec_name(w.dataFormat) + ": read() alone";
    if (w.provider->name == "AIFF" && (w.dataFormat == mus_lint || w.dataFormat == mus_bdouble) &&
        wanted(floor_label)) {
      long long expected_sndfile = static_cast<long long>(signal_frames) * chans * 4;
      Row row = measure(
          floor_label, data_bytes_of(w.dataFormat), signal_frames, rounds,
          [&] { return copy_read(w.path, data_bytes_of(w.dataFormat), buffer) > 0; },
          [&] { return sndfile_read_wide(w.path, false, buffer) == expected_sndfile; }, Run());
      print_row(row);
    }
  }

  const char* only = std::getenv("SFPLUG_BENCH_ONLY");
  auto part_of = [only](const char* name) { return only == nullptr || std::strstr(name, only) != nullptr; };
  bool info_rows = part_of("GetFileInfo"), table_rows = part_of("table");
  if (!info_rows && !table_rows) return 0;

  // GetFileInfo: a fresh set of 2000 files each round, as a host meets new files.
  if (info_rows) {
    print_header("GetFileInfo on 2000 small AIFF files, vs sf_open+sf_close and afOpenFile+afCloseFile");
    const Provider* aiff = module.named("AIFF");
    std::vector<std::string> sets;
    for (int r = 0; r < rounds + 1; ++r) {
      sets.push_back(work + "/small" + std::to_string(r));
      if (!make_small_files(sets.back(), info_files)) return 1;
    }
    int module_set = 0, sndfile_set = 0, audiofile_set = 0;
    auto info_all = [&](const std::string& dir) {
      FormatRecord record{};
      FileInfoRecord info{};
      for (int n = 0; n < info_files; ++n)
        if (aiff->provider->GetFileInfo(numbered(dir, n).c_str(), &record, &info) != ResultOk) return false;
      return true;
    };
    double small_bytes = static_cast<double>(small_aiff().size()) * info_files;
    Row fresh = measure(
        "GetFileInfo, files new to the module", small_bytes, info_files, rounds,
        [&] { return info_all(sets[static_cast<std::size_t>(module_set++)]); },
        [&] {
          const std::string& dir = sets[static_cast<std::size_t>(sndfile_set++)];
          for (int n = 0; n < info_files; ++n) {
            SF_INFO info{};
            SNDFILE* file = sf_open(numbered(dir, n).c_str(), SFM_READ, &info);
            if (file == nullptr) return false;
            sf_close(file);
          }
          return true;
        },
        [&] {
          const std::string& dir = sets[static_cast<std::size_t>(audiofile_set++)];
          for (int n = 0; n < info_files; ++n) {
            AFfilehandle file = afOpenFile(numbered(dir, n).c_str(), "r", AF_NULL_FILESETUP);
            if (file == AF_NULL_FILEHANDLE) return false;
            afCloseFile(file);
          }
          return true;
        });
    fresh.frame_unit = 1e3;
    print_row(fresh);
    Row known = measure(
        "GetFileInfo, files the module knows", small_bytes, info_files, rounds,
        [&] { return info_all(sets[0]); },
        [&] {
          for (int n = 0; n < info_files; ++n) {
            SF_INFO info{};
            SNDFILE* file = sf_open(numbered(sets[0], n).c_str(), SFM_READ, &info);
            if (file == nullptr) return false;
            sf_close(file);
          }
          return true;
        },
        Run());
    known.frame_unit = 1e3;
    print_row(known);
    std::printf("(for GetFileInfo the second column is thousands of files per second)\n");
  }
  if (!table_rows) return 0;

  // The sound-file table, each size in a fresh process of its own.
  std::printf("\nsound-file table, per query (a status query and a lookup by path)\n");
  std::string table_dir = work + "/table";
  if (!make_small_files(table_dir, 100000)) return 1;
  double first = NAN;
  for (int paths : {100, 10000, 100000}) {
    std::string ns = run_self({"--table", std::to_string(paths), table_dir});
    double query = NAN, status = NAN;
    if (std::sscanf(ns.c_str(), "%lf %lf", &query, &status) != 2) query = status = NAN;
    if (paths == 100) first = query - status;
    std::printf(
        "%-40s %6.0f ns  (the status query alone %.0f ns; the table's own part %.0f ns, x%.2f of 100 "
        "paths)\n",
        (std::to_string(paths) + " known paths").c_str(), query, status, query - status,
        (query - status) / first);
    std::fflush(stdout);
  }
  if (only != nullptr) return 0;

  // Peak resident memory while decoding 1 GiB of (sparse) 16-bit stereo.
  std::string sparse = work + "/sparse-1GiB.aif";
  constexpr std::uint32_t sparse_frames = (1u << 30) / 4;
  std::vector<unsigned char> header = bench::aiff_header(chans, sparse_frames, 16);
  if (!bench::write_file(sparse, header) ||
      truncate(sparse.c_str(), static_cast<off_t>(header.size()) + (1ll << 30)) != 0)
    return 1;
  std::string rss = run_self({"--rss", module_path, sparse});
  long before_kib = 0, after_kib = 0;
  long long bytes = 0;
  double seconds = 0;
  if (std::sscanf(rss.c_str(), "%ld %ld %lld %lf", &before_kib, &after_kib, &bytes, &seconds) == 4) {
    std::printf(
        "\ndecoding 1 GiB (sparse AIFF, 64 KiB blocks): peak RSS %.1f MiB (%.1f MiB before the open), "
        "%lld bytes in %.2f s\n",
        static_cast<double>(after_kib) / 1024, static_cast<double>(before_kib) / 1024, bytes, seconds);
  } else {
    std::printf("\ndecoding 1 GiB: failed\n");
  }
  std::remove(sparse.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--table") == 0) return table_mode(std::atoi(argv[2]), argv[3]);
  if (argc == 4 && std::strcmp(argv[1], "--rss") == 0) return rss_mode(argv[2], argv[3]);
  if (argc == 5 && std::strcmp(argv[1], "--read-once") == 0) return read_once_mode(argv[2], argv[3], argv[4]);
  if (argc == 4 && std::strcmp(argv[1], "--read-once-sndfile") == 0) return read_once_sndfile_mode(argv[3]);
  if (argc == 8 && std::strcmp(argv[1], "--loop") == 0)
    return loop_mode(argv[2], argv[3], argv[4], argv[5], std::atoi(argv[6]), std::atoi(argv[7]));
  if (argc == 6 && std::strcmp(argv[1], "--info-new") == 0)
    return info_new_mode(argv[2], argv[3], std::max(1, std::atoi(argv[4])), argv[5]);
  if (argc == 6 && std::strcmp(argv[1], "--write-once") == 0)
    return write_once_mode(argv[2], argv[3], argv[4], argv[5]);
  if (argc == 3 || argc == 4)
    return table_run(argv[1], argv[2], argc == 4 ? std::max(1, std::atoi(argv[3])) : 9);
  std::fprintf(stderr,
               "usage: bench_compare MODULE WORKDIR [ROUNDS]\n"
               "       bench_compare --read-once MODULE PROVIDER FILE | --read-once-sndfile MODULE FILE\n"
               "       bench_compare --loop MODULE module|sndfile|copy PROVIDER FILE 16|24|32 N\n"
               "       bench_compare --write-once MODULE PROVIDER CODEC FILE | --rss MODULE FILE | --table N "
               "WORKDIR\n"
               "       bench_compare --info-new MODULE WORKDIR SETS module|sndfile\n");
  return 2;
}
