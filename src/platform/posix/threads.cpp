// Thread slots on POSIX systems: a thread-specific key whose destructor is
// the thread-end call. Deleting the key runs no destructor, so none of an
// unloaded module is ever called.
#include "platform/threads.h"

#include <pthread.h>

#include <atomic>

namespace platform {

namespace {
pthread_key_t slot_key;
std::atomic<bool> slot_made{false};
}  // namespace

// Made and removed by one caller at a time (the library holds its own lock).
int make_thread_slot(ThreadEndCall call) {
  if (slot_made.load(std::memory_order_acquire)) return 0;
  if (pthread_key_create(&slot_key, call) != 0) return -1;
  slot_made.store(true, std::memory_order_release);
  return 0;
}

void* thread_slot_value() {
  return slot_made.load(std::memory_order_acquire) ? pthread_getspecific(slot_key) : nullptr;
}

int set_thread_slot_value(void* value) {
  if (!slot_made.load(std::memory_order_acquire)) return -1;
  return pthread_setspecific(slot_key, value) == 0 ? 0 : -1;
}

void remove_thread_slot() {
  if (!slot_made.exchange(false, std::memory_order_acq_rel)) return;
  pthread_key_delete(slot_key);
}

}  // namespace platform
