// A writer that dies: sfhost encode is killed with SIGKILL at random points
// of its output, for every provider, and each file it leaves is read back.
// The file must open, claim no sample it does not hold, and deliver every
// whole frame that reached it, equal to the start of the input.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "robustness/robustness_support.h"
#include "support/sanitizers.h"

namespace {

using robustness::provider_kinds;
using robustness::ProviderKind;

// The sanitizer builds run every process several times slower; fewer kills
// keep the test as short there.
constexpr int trials = fixture::address_sanitized || fixture::thread_sanitized ? 120 : 240;

// Six blocks of sfhost's 64 KiB input reads, in stereo.
constexpr int input_frames = 6 * 16384;

struct Codec {
  const char* name;
  int bytesPerSample;
};

// A 16-bit and a wider codec for each provider: both carry the host's 16-bit
// samples exactly, and the 3-byte one puts frame edges off the block edges.
Codec codec_for(const ProviderKind& kind, bool wide) {
  if (!wide) return {"bshort", 2};
  return kind.headerType == mus_ircam ? Codec{"bint", 4} : Codec{"b24int", 3};
}

// Where the samples of a new file begin, as each writer lays its header out.
std::int64_t data_location_of(const ProviderKind& kind) {
  switch (kind.headerType) {
    case mus_aifc:
      return 114;
    case mus_next:
      return 28;
    default:
      return 1024;  // IRCAM and NIST
  }
}

std::int64_t file_size(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? static_cast<std::int64_t>(status.st_size) : -1;
}

struct EncodeRun {
  bool killed = false;  // false: sfhost finished before the kill
  int exitStatus = -1;
};

// Starts `sfhost encode` on standard input and feeds it the first `fed`
// bytes of `input`, then kills it after `delay_us` microseconds. sfhost reads
// its input in blocks, so it cannot run ahead of what it was fed: the kill
// lands near that point however the processes are scheduled. Fed the whole
// input, it is left to finish.
EncodeRun encode_and_kill(const std::vector<std::string>& arguments, const std::vector<std::uint8_t>& input,
                          std::size_t fed, int delay_us) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  EncodeRun run;
  int feed[2];
  if (::pipe(feed) != 0) return run;
  pid_t child = ::fork();
  if (child == 0) {
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(feed[0], STDIN_FILENO);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    ::close(feed[0]);
    ::close(feed[1]);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(feed[0]);
  if (child < 0) {
    ::close(feed[1]);
    return run;
  }
  std::size_t done = 0;
  while (done < fed) {
    ssize_t wrote = ::write(feed[1], input.data() + done, std::min<std::size_t>(fed - done, 65536));
    if (wrote <= 0) break;  // sfhost is gone
    done += static_cast<std::size_t>(wrote);
  }
  int status = 0;
  if (fed < input.size()) {
    ::usleep(static_cast<useconds_t>(delay_us));
    ::kill(child, SIGKILL);
  }
  ::close(feed[1]);
  ::waitpid(child, &status, 0);
  run.killed = WIFSIGNALED(status);
  run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

class KilledWriter : public robustness::InitialisedLibrary {};

TEST_F(KilledWriter, EveryWholeFrameThatReachedTheFileIsDelivered) {
  fixture::TempDir dir;
  std::vector<std::vector<std::int16_t>> signals = {robustness::test_signal(input_frames, 1),
                                                    robustness::test_signal(input_frames, 2)};
  std::vector<std::vector<std::uint8_t>> inputs = {fixture::pcm16_bytes(signals[0]),
                                                   fixture::pcm16_bytes(signals[1])};
  // A write to a killed sfhost must fail, not end the test.
  struct IgnoredBrokenPipe {
    sighandler_t previous = ::signal(SIGPIPE, SIG_IGN);
    ~IgnoredBrokenPipe() { ::signal(SIGPIPE, previous); }
  } ignored_broken_pipe;

  std::mt19937 random(20261225);
  int cut_inside_data = 0;
  for (int trial = 0; trial < trials; ++trial) {
    const ProviderKind& kind = provider_kinds[trial % 4];
    int chans = 1 + (trial / 4) % 2;
    Codec codec = codec_for(kind, (trial / 8) % 2 == 1);
    const std::vector<std::int16_t>& input = signals[static_cast<std::size_t>(chans - 1)];
    std::int64_t location = data_location_of(kind);
    std::int64_t frame_bytes = std::int64_t{codec.bytesPerSample} * chans;
    // From nothing to all of the input, a few runs left to finish.
    const std::vector<std::uint8_t>& bytes = inputs[static_cast<std::size_t>(chans - 1)];
    std::size_t fed =
        std::min(bytes.size(), std::uniform_int_distribution<std::size_t>(0, bytes.size() * 9 / 8)(random));
    int delay_us = std::uniform_int_distribution<int>(0, 2000)(random);
    std::string out = dir.file("trial" + std::to_string(trial) + "." + kind.extension);
    SCOPED_TRACE(std::string(kind.name) + " " + codec.name + " chans " + std::to_string(chans) + " fed " +
                 std::to_string(fed) + " trial " + std::to_string(trial));

    EncodeRun run = encode_and_kill({SFHOST_PATH, "encode", "-p", std::to_string(kind.registryIndex), "-c",
                                     codec.name, "-r", "8000", "-n", std::to_string(chans), "-o", out},
                                    bytes, fed, delay_us);
    ASSERT_TRUE(run.killed || run.exitStatus == 0) << "sfhost exited with " << run.exitStatus;
    std::int64_t length = file_size(out);
    // Killed before the header was written: nothing reached the file.
    if (length <= 0) continue;

    std::int64_t held_frames = std::max<std::int64_t>(0, length - location) / frame_bytes;
    if (held_frames > 0 && held_frames < input_frames) ++cut_inside_data;
    auto provider = robustness::make_provider(kind);
    std::vector<std::int16_t> delivered;
    ASSERT_TRUE(fixture::read_through(*provider, out, delivered)) << "the file does not open";
    EXPECT_EQ(static_cast<std::int64_t>(delivered.size()), held_frames * chans) << "file of " << length;
    // A count over all channels may include the samples of a last frame cut
    // short (the Sun/NeXT and IRCAM readers count from the length); it claims
    // no sample the file does not hold, and its whole frames are those held.
    int claimed = mus_sound_samples(out.c_str());
    EXPECT_LE(claimed, std::max<std::int64_t>(0, length - location) / codec.bytesPerSample)
        << "claims samples it does not hold";
    EXPECT_EQ(claimed / chans, held_frames);
    std::size_t compared = std::min(delivered.size(), input.size());
    EXPECT_TRUE(std::equal(delivered.begin(), delivered.begin() + static_cast<std::ptrdiff_t>(compared),
                           input.begin()))
        << "the samples delivered are not the start of the input";
    if (!run.killed) {
      EXPECT_EQ(delivered, input);
    }

    // Only AIFC and NIST headers count their samples; a header found not
    // unfinished there has been finished, with every frame in the file.
    int unfinished = mus_sound_unfinished(out.c_str());
    bool counted = kind.headerType == mus_aifc || kind.headerType == mus_nist;
    if (!counted || !run.killed) {
      EXPECT_EQ(unfinished, 0);
    }
    if (counted && unfinished == 0 && length > location) {
      EXPECT_EQ(held_frames, input_frames);
    }
  }
  // Most kills land while the samples are being written.
  EXPECT_GE(cut_inside_data, trials / 4);
}

}  // namespace
