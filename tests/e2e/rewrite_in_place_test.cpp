// A file rewritten in place while a host asks about it, through the dlopen'ed
// module. The file goes back and forth between two states that differ in all
// a header says, each as the module's writer leaves a file before it
// finishes the header, so that the sample count comes from the file's length:
// a short mono 8000 Hz file and a long stereo 44100 Hz one. The long state is
// put over the short one in one write; the short one comes back by cutting
// the file to its length first and then writing it. So the file never holds
// the mono header with more bytes than the mono state has, and an answer that
// joins the mono header to a length the stereo state gave (a header read at
// one moment, the length taken at another) is a duration the mono format
// never had.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "sfplug/reader_stream.h"
#include "sfplug/stream_provider.h"
#include "sfplug/writer_stream.h"
#include "support/bytes.h"
#include "support/loaded_module.h"
#include "support/pcm.h"
#include "support/sanitizers.h"
#include "support/stream_files.h"

namespace {

constexpr int asks_per_thread = fixture::thread_sanitized ? 150 : 1500;
constexpr int asking_threads = 8;

// One state of the file: its bytes and what a host learns of it.
struct State {
  FormatRecord record{};
  std::vector<std::uint8_t> image;
  std::int32_t durationMs = 0;
  std::int32_t sampleCount = 0;
};

struct Subject {
  StreamProvider* provider = nullptr;
  std::string path;
  State mono, stereo;  // short and long

  // The state whose format `record` gives, or null.
  const State* state_of(const FormatRecord& record) const {
    for (const State* state : {&mono, &stereo}) {
      if (state->record.waveFormat.nChannels == record.waveFormat.nChannels &&
          state->record.waveFormat.nSamplesPerSec == record.waveFormat.nSamplesPerSec &&
          state->record.dataFormat == record.dataFormat)
        return state;
    }
    return nullptr;
  }
};

std::vector<std::int16_t> signal_for(int chans, int frames) {
  std::vector<std::int16_t> samples(static_cast<std::size_t>(chans) * frames);
  std::uint32_t state = 2654435761u * static_cast<std::uint32_t>(chans);
  for (std::int16_t& sample : samples) {
    state = state * 1664525u + 1013904223u;
    sample = static_cast<std::int16_t>(state >> 16);
  }
  return samples;
}

// The bytes of `path` once the module's writer has written every sample and
// before it finishes the header.
bool unfinished_image(StreamProvider& provider, const FormatRecord& record, int chans, int frames,
                      const std::string& path, std::vector<std::uint8_t>* image) {
  WAVEFORMATEX pcm = fixture::pcm_format(static_cast<std::uint16_t>(chans), record.waveFormat.nSamplesPerSec);
  WriterStream* writer = nullptr;
  if (provider.CreateWriter(&pcm, &record, &writer) != ResultOk) return false;
  std::vector<std::uint8_t> bytes = fixture::pcm16_bytes(signal_for(chans, frames));
  bool ok = writer->Open(path.c_str()) == ResultOk &&
            writer->Write(bytes.data(), static_cast<std::uint32_t>(bytes.size())) == ResultOk;
  if (ok) *image = fixture::read_file(path);
  ok = writer->Close() == ResultOk && ok;
  provider.DestroyWriter(writer);
  return ok;
}

// What is wrong with one ask: the file may be between states (a failed call
// is then fine), but what is said must hold for the format said.
std::string check(const Subject& subject) {
  StreamProvider& provider = *subject.provider;
  FormatRecord described{};
  FileInfoRecord info{};
  if (provider.GetFileInfo(subject.path.c_str(), &described, &info) != ResultOk) return {};
  const State* state = subject.state_of(described);
  if (state == nullptr) return "GetFileInfo: a format of no state";
  if (info.durationMs > state->durationMs)
    return "GetFileInfo: " + std::to_string(described.waveFormat.nChannels) + " ch " +
           std::to_string(described.waveFormat.nSamplesPerSec) + " Hz with " +
           std::to_string(info.durationMs) + " ms, that format never held more than " +
           std::to_string(state->durationMs);
  ReaderStream* reader = nullptr;
  if (provider.CreateReader(&described, &reader) != ResultOk) return "CreateReader failed";
  std::string wrong;
  FormatRecord own{};
  std::int32_t count = -1;
  if (reader->Open(subject.path.c_str()) == ResultOk && reader->GetFormatRecord(&own) == ResultOk &&
      reader->GetSampleCount(&count) == ResultOk) {
    state = subject.state_of(own);
    if (state == nullptr)
      wrong = "a reader with a format of no state";
    else if (count > state->sampleCount)
      wrong = "a reader of " + std::to_string(own.waveFormat.nChannels) + " ch " +
              std::to_string(own.waveFormat.nSamplesPerSec) + " Hz counting " + std::to_string(count) +
              " samples, that format never held more than " + std::to_string(state->sampleCount);
  }
  provider.DestroyReader(reader);
  return wrong;
}

class RewriteInPlace : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(module.loaded());
    for (std::uint32_t index = 0; index < module.count(); ++index) {
      Subject subject;
      subject.provider = module.provider(index);
      subject.path = dir.file("rewritten" + std::to_string(index));
      // {channels, rate, frames}: 50 ms of mono, 500 ms of stereo.
      const int shapes[2][3] = {{1, 8000, 400}, {2, 44100, 22050}};
      for (int which = 0; which < 2; ++which) {
        const int* shape = shapes[which];
        State& state = which == 0 ? subject.mono : subject.stereo;
        std::vector<FormatRecord> records = fixture::offered_records(
            *subject.provider,
            fixture::pcm_format(static_cast<std::uint16_t>(shape[0]), static_cast<std::uint32_t>(shape[1])));
        ASSERT_FALSE(records.empty());
        std::string scratch = dir.file("state");
        ASSERT_TRUE(
            unfinished_image(*subject.provider, records.front(), shape[0], shape[2], scratch, &state.image));
        fixture::write_file(scratch, state.image);
        FileInfoRecord info{};
        ASSERT_EQ(subject.provider->GetFileInfo(scratch.c_str(), &state.record, &info), ResultOk);
        state.durationMs = info.durationMs;
        ReaderStream* reader = nullptr;
        ASSERT_EQ(subject.provider->CreateReader(&state.record, &reader), ResultOk);
        ASSERT_EQ(reader->Open(scratch.c_str()), ResultOk);
        ASSERT_EQ(reader->GetSampleCount(&state.sampleCount), ResultOk);
        subject.provider->DestroyReader(reader);
        std::remove(scratch.c_str());
      }
      // The mono header over the stereo state's length would be a duration
      // far beyond the mono state's.
      ASSERT_GT(subject.stereo.image.size(), 4 * subject.mono.image.size());
      ASSERT_GT(subject.mono.durationMs, 0);
      fixture::write_file(subject.path, subject.mono.image);
      subjects.push_back(std::move(subject));
    }
  }

  fixture::LoadedModule module;
  fixture::TempDir dir;
  std::vector<Subject> subjects;
};

TEST_F(RewriteInPlace, EveryAnswerHoldsForTheFormatItGives) {
  std::atomic<int> asking{asking_threads};
  std::atomic<bool> go{false};
  std::string rewriteFailure;
  std::vector<std::thread> threads;
  threads.emplace_back([&] {
    std::vector<int> descriptors;
    for (const Subject& subject : subjects) descriptors.push_back(::open(subject.path.c_str(), O_WRONLY));
    while (!go.load()) std::this_thread::yield();
    while (asking.load() > 0 && rewriteFailure.empty()) {
      for (std::size_t i = 0; i < subjects.size(); ++i) {
        const State& mono = subjects[i].mono;
        const State& stereo = subjects[i].stereo;
        int fd = descriptors[i];
        if (fd < 0 ||
            ::pwrite(fd, stereo.image.data(), stereo.image.size(), 0) !=
                static_cast<ssize_t>(stereo.image.size()) ||
            ::ftruncate(fd, static_cast<off_t>(mono.image.size())) != 0 ||
            ::pwrite(fd, mono.image.data(), mono.image.size(), 0) != static_cast<ssize_t>(mono.image.size()))
          rewriteFailure = "the rewrite in place failed";
      }
    }
    for (int fd : descriptors)
      if (fd >= 0) ::close(fd);
  });
  std::vector<std::vector<std::string>> wrong(asking_threads);
  for (int t = 0; t < asking_threads; ++t) {
    threads.emplace_back([&, t] {
      while (!go.load()) std::this_thread::yield();
      for (int ask = 0; ask < asks_per_thread; ++ask) {
        const Subject& subject = subjects[static_cast<std::size_t>((ask + t) % subjects.size())];
        std::string found = check(subject);
        if (!found.empty()) wrong[static_cast<std::size_t>(t)].push_back(subject.path + ": " + found);
      }
      asking.fetch_sub(1);
    });
  }
  go.store(true);
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(rewriteFailure, "");
  int total = 0;
  std::string first;
  for (const std::vector<std::string>& found : wrong) {
    total += static_cast<int>(found.size());
    if (first.empty() && !found.empty()) first = found.front();
  }
  EXPECT_EQ(total, 0) << "wrong answers in " << asking_threads * asks_per_thread
                      << " asks; the first: " << first;
}

}  // namespace
