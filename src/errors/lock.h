// The lock every shared table of the library is guarded by: constant
// initialisation (usable before any constructor of the module runs) and
// nothing to tear down. The standard mutex where the toolchain has one,
// a slim reader-writer lock held exclusively on Windows, where a toolchain
// without POSIX threads has none.
#pragma once

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

class MusLock {
 public:
  void lock() { AcquireSRWLockExclusive(&lock_); }
  void unlock() { ReleaseSRWLockExclusive(&lock_); }

 private:
  SRWLOCK lock_ = SRWLOCK_INIT;
};
#else
#include <mutex>

using MusLock = std::mutex;
#endif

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
