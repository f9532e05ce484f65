// The built module loaded as a host loads it: dlopen, then only the two
// exports. Tests that go through the module's boundary use this.
#pragma once

#include <dlfcn.h>

#include <cstdint>

class StreamProvider;

namespace fixture {

class LoadedModule {
 public:
  explicit LoadedModule(const char* path = SFPLUG_MODULE_PATH) {
    // RTLD_NODELETE: the module stays mapped after the last close, as for a
    // host that loads it once; unloading is the reload test's subject.
    handle_ = dlopen(path, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (handle_ == nullptr) return;
    count_ = reinterpret_cast<std::uint32_t (*)()>(dlsym(handle_, "GetProviderCount"));
    provider_ = reinterpret_cast<StreamProvider* (*)(std::uint32_t)>(dlsym(handle_, "GetProvider"));
  }
  ~LoadedModule() {
    if (handle_ != nullptr) dlclose(handle_);
  }
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;

  // The dlopen handle, null when the module could not be loaded.
  void* handle() const { return handle_; }
  bool loaded() const { return count_ != nullptr && provider_ != nullptr; }
  std::uint32_t count() const { return loaded() ? count_() : 0; }
  StreamProvider* provider(std::uint32_t index) const { return loaded() ? provider_(index) : nullptr; }

 private:
  void* handle_ = nullptr;
  std::uint32_t (*count_)() = nullptr;
  StreamProvider* (*provider_)(std::uint32_t) = nullptr;
};

}  // namespace fixture
