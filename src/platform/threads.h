// The operating system's threads as the sound-file library uses them, the
// same on every platform: a lock that needs neither construction nor
// teardown (so a table may be guarded before any constructor of the module
// has run), and one value per thread with a call that gives it back when its
// thread ends.
#pragma once

#ifndef _WIN32
#include <mutex>
#endif

namespace platform {

#ifdef _WIN32
// A slim reader-writer lock of the system, held exclusively: a toolchain
// without POSIX threads has no standard mutex.
class Lock {
 public:
  void lock();
  void unlock();

 private:
  void* state_ = nullptr;  // the system lock's one word, zero when free
};
#else
using Lock = std::mutex;
#endif

// The module has one thread slot. Once made, `call` runs on each thread that
// ends while its value is not null, with that value; the system clears the
// value first. 0 when the slot is there (making it again does nothing), -1
// when the system has none to give.
using ThreadEndCall = void (*)(void* value);
int make_thread_slot(ThreadEndCall call);
// The calling thread's value; null when it set none or there is no slot.
void* thread_slot_value();
// 0, or -1 when there is no slot or the system refuses.
int set_thread_slot_value(void* value);
// Removes the slot and every thread's value: no call runs once this has
// returned. On Windows the removal may itself run the call for the values
// other threads still hold, so it must be made holding no lock the call takes.
void remove_thread_slot();

}  // namespace platform
