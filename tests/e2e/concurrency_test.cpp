// The module used by a host with several threads at once, through the
// dlopen'ed module: every answer a thread gets must be the one a
// single-threaded run got for the same call.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <fstream>
#include <iterator>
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

constexpr int rounds = fixture::thread_sanitized ? 4 : 12;

// A full-range signal with no two neighbouring samples alike, so that a
// sample taken from the wrong place, channel or file shows.
std::vector<std::int16_t> signal_for(int chans, int frames, int seed) {
  std::vector<std::int16_t> samples(static_cast<std::size_t>(chans) * frames);
  std::uint32_t state = 2654435761u * static_cast<std::uint32_t>(seed + 1);
  for (std::int16_t& sample : samples) {
    state = state * 1664525u + 1013904223u;
    sample = static_cast<std::int16_t>(state >> 16);
  }
  return samples;
}

std::vector<std::uint8_t> file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One file and everything a single-threaded host learnt about it.
struct Subject {
  StreamProvider* provider;
  FormatRecord writeRecord;  // what the file was written with
  std::string path;
  std::vector<std::int16_t> written;  // what was written
  // The answers of the single-threaded run.
  FormatRecord described;
  std::int32_t durationMs;
  std::int32_t fileLength;
  std::int32_t sampleCount;
  std::vector<std::int16_t> decoded;    // read from the start to the end
  std::vector<std::uint8_t> afterSeek;  // the first block after SetPosition(0.5)
  std::vector<std::uint8_t> fileImage;  // the bytes of the written file
};

constexpr std::uint32_t block_bytes = 4096;

// Everything one round of a host's work gives: the file's description, a
// reader's count, all its samples, the block after a seek to the middle.
struct Answers {
  bool ok = false;
  FormatRecord described{};
  FileInfoRecord info{};
  std::int32_t sampleCount = -1;
  std::vector<std::int16_t> decoded;
  std::vector<std::uint8_t> afterSeek;
};

Answers ask(StreamProvider& provider, const std::string& path) {
  Answers answers;
  if (provider.GetFileInfo(path.c_str(), &answers.described, &answers.info) != ResultOk) return answers;
  ReaderStream* reader = nullptr;
  if (provider.CreateReader(&answers.described, &reader) != ResultOk) return answers;
  bool ok =
      reader->Open(path.c_str()) == ResultOk && reader->GetSampleCount(&answers.sampleCount) == ResultOk;
  std::vector<std::uint8_t> block(block_bytes);
  while (ok) {
    std::uint32_t got = 0;
    ok = reader->Read(block.data(), block_bytes, &got) == ResultOk;
    if (!ok || got == 0) break;
    for (std::uint32_t i = 0; i + 1 < got; i += 2)
      answers.decoded.push_back(static_cast<std::int16_t>(block[i] | (block[i + 1] << 8)));
  }
  std::uint32_t got = 0;
  ok =
      ok && reader->SetPosition(0.5) == ResultOk && reader->Read(block.data(), block_bytes, &got) == ResultOk;
  if (ok) answers.afterSeek.assign(block.begin(), block.begin() + got);
  ok = ok && reader->Close() == ResultOk;
  provider.DestroyReader(reader);
  answers.ok = ok;
  return answers;
}

// What went wrong in one thread, or empty.
std::string differences(const Subject& subject, const Answers& answers) {
  if (!answers.ok) return subject.path + ": a call failed";
  if (std::memcmp(&answers.described, &subject.described, sizeof(FormatRecord)) != 0)
    return subject.path + ": another record";
  if (answers.info.durationMs != subject.durationMs || answers.info.fileLength != subject.fileLength)
    return subject.path + ": another duration or length";
  if (answers.sampleCount != subject.sampleCount) return subject.path + ": another sample count";
  if (answers.decoded != subject.decoded) return subject.path + ": other samples";
  if (answers.afterSeek != subject.afterSeek) return subject.path + ": another block after the seek";
  return {};
}

class Concurrency : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(module.loaded());
    ASSERT_EQ(module.count(), 4u);
    // Two codecs (the first and the last offered) of every provider, with
    // one to three channels and a rate of their own: eight distinct files.
    for (std::uint32_t index = 0; index < 4; ++index) {
      StreamProvider* provider = module.provider(index);
      for (int pick = 0; pick < 2; ++pick) {
        int n = static_cast<int>(subjects.size());
        auto chans = static_cast<std::uint16_t>(1 + n % 3);
        std::uint32_t rate = 8000 + 1000 * static_cast<std::uint32_t>(n);
        std::vector<FormatRecord> records =
            fixture::offered_records(*provider, fixture::pcm_format(chans, rate));
        ASSERT_FALSE(records.empty());
        Subject subject{};
        subject.provider = provider;
        subject.writeRecord = pick == 0 ? records.front() : records.back();
        subject.path = dir.file("subject" + std::to_string(n));
        subject.written = signal_for(chans, 3000 + 500 * n, n);
        subjects.push_back(subject);
      }
    }
    // The single-threaded run: each file written, then asked about.
    for (Subject& subject : subjects) {
      ASSERT_TRUE(
          fixture::write_through(*subject.provider, subject.writeRecord, subject.written, subject.path));
      subject.fileImage = file_bytes(subject.path);
      Answers answers = ask(*subject.provider, subject.path);
      ASSERT_TRUE(answers.ok) << subject.path;
      ASSERT_FALSE(answers.decoded.empty());
      ASSERT_FALSE(answers.afterSeek.empty());
      subject.described = answers.described;
      subject.durationMs = answers.info.durationMs;
      subject.fileLength = answers.info.fileLength;
      subject.sampleCount = answers.sampleCount;
      subject.decoded = answers.decoded;
      subject.afterSeek = answers.afterSeek;
    }
  }

  fixture::LoadedModule module;
  fixture::TempDir dir;
  std::vector<Subject> subjects;
};

// Eight threads, each on a file of its own, reading it and writing files of
// its own; four more threads read one file, each with its own reader. Each
// thread keeps the first difference it meets.
TEST_F(Concurrency, EveryThreadGetsTheSingleThreadedAnswers) {
  constexpr int own_file_threads = 8;
  constexpr int same_file_threads = 4;
  std::vector<std::string> failures(own_file_threads + same_file_threads);
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < own_file_threads; ++t) {
    threads.emplace_back([&, t] {
      while (!go.load()) std::this_thread::yield();
      const Subject& subject = subjects[static_cast<std::size_t>(t)];
      for (int round = 0; round < rounds && failures[t].empty(); ++round) {
        failures[t] = differences(subject, ask(*subject.provider, subject.path));
        if (!failures[t].empty()) break;
        // A file of this thread's own, written as the single-threaded run
        // wrote the subject: the same bytes, and the same answers.
        std::string copy = dir.file("copy" + std::to_string(t) + "-" + std::to_string(round));
        if (!fixture::write_through(*subject.provider, subject.writeRecord, subject.written, copy)) {
          failures[t] = copy + ": the writer failed";
        } else if (file_bytes(copy) != subject.fileImage) {
          failures[t] = copy + ": other bytes than the single-threaded writer's";
        } else {
          Subject copied = subject;
          copied.path = copy;
          failures[t] = differences(copied, ask(*subject.provider, copy));
        }
      }
    });
  }
  for (int t = 0; t < same_file_threads; ++t) {
    threads.emplace_back([&, t] {
      while (!go.load()) std::this_thread::yield();
      const Subject& subject = subjects[1];
      std::string& failure = failures[static_cast<std::size_t>(own_file_threads + t)];
      for (int round = 0; round < 2 * rounds && failure.empty(); ++round)
        failure = differences(subject, ask(*subject.provider, subject.path));
    });
  }
  go.store(true);
  for (std::thread& thread : threads) thread.join();
  for (std::size_t t = 0; t < failures.size(); ++t) EXPECT_EQ(failures[t], "") << "thread " << t;
}

// Two threads that each ask about paths the module has not seen before (so
// that the table grows under both at once), and about each other's paths.
TEST_F(Concurrency, NewPathsFromTwoThreadsAtOnce) {
  constexpr int paths_per_thread = 150;
  std::vector<std::string> paths[2];
  for (int t = 0; t < 2; ++t) {
    const Subject& subject = subjects[static_cast<std::size_t>(t * 6)];
    for (int i = 0; i < paths_per_thread; ++i) {
      std::string path = dir.file("new" + std::to_string(t) + "-" + std::to_string(i));
      std::ofstream(path, std::ios::binary)
          .write(reinterpret_cast<const char*>(subject.fileImage.data()),
                 static_cast<std::streamsize>(subject.fileImage.size()));
      paths[t].push_back(path);
    }
  }
  std::string failures[2];
  std::atomic<bool> go{false};
  auto work = [&](int t) {
    while (!go.load()) std::this_thread::yield();
    for (int pass = 0; pass < 2; ++pass) {
      for (int i = 0; i < paths_per_thread && failures[t].empty(); ++i) {
        int owner = pass == 0 ? t : 1 - t;
        const Subject& subject = subjects[static_cast<std::size_t>(owner * 6)];
        FormatRecord described{};
        FileInfoRecord info{};
        const std::string& path = paths[owner][static_cast<std::size_t>(i)];
        if (subject.provider->GetFileInfo(path.c_str(), &described, &info) != ResultOk) {
          failures[t] = path + ": GetFileInfo failed";
        } else if (std::memcmp(&described, &subject.described, sizeof described) != 0 ||
                   info.durationMs != subject.durationMs) {
          failures[t] = path + ": another description";
        }
      }
    }
  };
  std::thread first(work, 0), second(work, 1);
  go.store(true);
  first.join();
  second.join();
  EXPECT_EQ(failures[0], "");
  EXPECT_EQ(failures[1], "");
}

}  // namespace
