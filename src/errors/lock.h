// The lock every shared table of the library is guarded by: the platform's
// lock, constant initialised (usable before any constructor of the module
// runs) and with nothing to tear down.
#pragma once

#include "platform/threads.h"

using MusLock = platform::Lock;

// Holds `lock` for the life of the object.
class MusLockHold {
 public:
  explicit MusLockHold(MusLock& lock) : lock_(lock) { lock_.lock(); }
  ~MusLockHold() { lock_.unlock(); }
  MusLockHold(const MusLockHold&) = delete;
  MusLockHold& operator=(const MusLockHold&) = delete;

 private:
  MusLock& lock_;
};
