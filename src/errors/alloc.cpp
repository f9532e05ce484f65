#include "errors/alloc.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {
// -1: not armed. Otherwise the number of allocations that still succeed.
// Atomic because allocations happen on every thread; unarmed, the check is
// one relaxed load.
std::atomic<int> allocations_left{-1};
std::atomic<int> refused_since_armed{0};

bool allocation_allowed() {
  int left = allocations_left.load(std::memory_order_relaxed);
  while (left > 0) {
    if (allocations_left.compare_exchange_weak(left, left - 1, std::memory_order_relaxed)) return true;
  }
  if (left < 0) return true;
  refused_since_armed.fetch_add(1, std::memory_order_relaxed);
  return false;
}
}  // namespace

void* mus_calloc(std::size_t count, std::size_t size) {
  if (!allocation_allowed()) return nullptr;
  return std::calloc(count == 0 ? 1 : count, size == 0 ? 1 : size);
}

void* mus_realloc(void* block, std::size_t size) {
  if (!allocation_allowed()) return nullptr;
  return std::realloc(block, size == 0 ? 1 : size);
}

void mus_free(void* block) { std::free(block); }

char* mus_strdup(const char* text) {
  if (text == nullptr) return nullptr;
  std::size_t length = std::strlen(text);
  char* copy = static_cast<char*>(mus_calloc(length + 1, 1));
  if (copy != nullptr) std::memcpy(copy, text, length);
  return copy;
}

void mus_arm_allocation_failure(int countdown) {
  refused_since_armed.store(0, std::memory_order_relaxed);
  allocations_left.store(countdown < 0 ? 0 : countdown, std::memory_order_relaxed);
}
void mus_disarm_allocation_failure() { allocations_left.store(-1, std::memory_order_relaxed); }
int mus_allocations_refused() { return refused_since_armed.load(std::memory_order_relaxed); }
