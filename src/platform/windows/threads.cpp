// Threads on Windows. The lock is the system's slim reader-writer lock; the
// thread slot is a fiber-local storage index, whose callback runs when a
// thread ends (and for fibers that are deleted). The loader's thread
// notifications are not used, so DllMain does nothing on them.
#include "platform/threads.h"

#include <windows.h>

#include <atomic>

namespace platform {

static_assert(sizeof(SRWLOCK) == sizeof(void*), "the lock keeps the system lock's one word");

void Lock::lock() { AcquireSRWLockExclusive(reinterpret_cast<PSRWLOCK>(&state_)); }
void Lock::unlock() { ReleaseSRWLockExclusive(reinterpret_cast<PSRWLOCK>(&state_)); }

namespace {
DWORD slot_index = FLS_OUT_OF_INDEXES;
std::atomic<bool> slot_made{false};
std::atomic<ThreadEndCall> end_call{nullptr};

// The system's callback convention differs from a plain function's on i686.
void WINAPI on_slot_end(void* value) {
  ThreadEndCall call = end_call.load(std::memory_order_acquire);
  if (value != nullptr && call != nullptr) call(value);
}
}  // namespace

// Made and removed by one caller at a time (the library holds its own lock).
int make_thread_slot(ThreadEndCall call) {
  if (slot_made.load(std::memory_order_acquire)) return 0;
  end_call.store(call, std::memory_order_release);
  DWORD index = FlsAlloc(on_slot_end);
  if (index == FLS_OUT_OF_INDEXES) return -1;
  slot_index = index;
  slot_made.store(true, std::memory_order_release);
  return 0;
}

void* thread_slot_value() {
  return slot_made.load(std::memory_order_acquire) ? FlsGetValue(slot_index) : nullptr;
}

int set_thread_slot_value(void* value) {
  if (!slot_made.load(std::memory_order_acquire)) return -1;
  return FlsSetValue(slot_index, value) ? 0 : -1;
}

void remove_thread_slot() {
  if (!slot_made.exchange(false, std::memory_order_acq_rel)) return;
  FlsFree(slot_index);
  slot_index = FLS_OUT_OF_INDEXES;
}

}  // namespace platform
