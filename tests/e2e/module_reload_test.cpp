// The module loaded and unloaded again and again, as a host that opens and
// closes its plug-ins does: each time the module is really unmapped, answers
// as the first time, and gives back every table and buffer it made (the
// sanitizer build's leak check fails the test otherwise).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sfplug/reader_stream.h"
#include "sfplug/stream_provider.h"
#include "support/bytes.h"
#include "support/pcm.h"
#include "support/stream_files.h"

namespace {

using CountFunction = std::uint32_t (*)();
using ProviderFunction = StreamProvider* (*)(std::uint32_t);

// Every provider writes a file and reads it back, and is asked about a path
// that is no sound file (which leaves a report behind).
bool use_every_provider(ProviderFunction provider_at, const fixture::TempDir& dir, const std::string& tag) {
  const std::vector<std::int16_t> written = {1000, -1000, 2000, -2000, 30000, -30000};
  for (std::uint32_t index = 0; index < 4; ++index) {
    StreamProvider* provider = provider_at(index);
    if (provider == nullptr) return false;
    std::vector<FormatRecord> records = fixture::offered_records(*provider, fixture::pcm_format(2, 8000));
    if (records.empty()) return false;
    std::string path = dir.file(tag + "-" + std::to_string(index));
    std::vector<std::int16_t> back;
    if (!fixture::write_through(*provider, records.front(), written, path)) return false;
    if (!fixture::read_through(*provider, path, back) || back.size() != written.size()) return false;
    FormatRecord record{};
    FileInfoRecord info{};
    if (provider->GetFileInfo(dir.file("missing").c_str(), &record, &info) != ResultFailed) return false;
  }
  return true;
}

// Lets the main thread hold a second thread alive until after the unload.
class Gate {
 public:
  void open() {
    std::lock_guard<std::mutex> hold(lock_);
    open_ = true;
    changed_.notify_all();
  }
  void wait() {
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [this] { return open_; });
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  bool open_ = false;
};

// Each load's work runs on this thread and on a second one that is still
// alive when the module goes, so the tables, both threads' header states
// and the error buffer are all in use at the unload.
TEST(ModuleReload, AHundredLoadsAndUnloadsLeaveNothingBehind) {
  // A module another test of this process has pinned (RTLD_NODELETE) can
  // no longer be unloaded; the test needs a process of its own.
  if (void* pinned = dlopen(SFPLUG_MODULE_PATH, RTLD_NOW | RTLD_NOLOAD)) {
    dlclose(pinned);
    GTEST_SKIP() << "the module is already loaded in this process";
  }
  fixture::TempDir dir;
  for (int load = 0; load < 100; ++load) {
    void* handle = dlopen(SFPLUG_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    auto count = reinterpret_cast<CountFunction>(dlsym(handle, "GetProviderCount"));
    auto provider_at = reinterpret_cast<ProviderFunction>(dlsym(handle, "GetProvider"));
    ASSERT_TRUE(count != nullptr && provider_at != nullptr);
    ASSERT_EQ(count(), 4u);

    std::string tag = "load" + std::to_string(load);
    bool second_ok = false;
    Gate second_done, may_leave;
    std::thread second([&] {
      second_ok = use_every_provider(provider_at, dir, tag + "-second");
      second_done.open();
      may_leave.wait();
    });
    bool first_ok = use_every_provider(provider_at, dir, tag + "-first");
    second_done.wait();

    int closed = dlclose(handle);
    void* still = dlopen(SFPLUG_MODULE_PATH, RTLD_NOW | RTLD_NOLOAD);
    if (still != nullptr) dlclose(still);
    may_leave.open();
    second.join();
    ASSERT_EQ(closed, 0);
    ASSERT_EQ(still, nullptr) << "the module stayed loaded after unload " << load;
    ASSERT_TRUE(first_ok) << load;
    ASSERT_TRUE(second_ok) << load;
  }
}

}  // namespace
