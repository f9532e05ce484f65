#include "errors/alloc.h"

#include <cstdlib>
#include <cstring>

namespace {
// -1: not armed. Otherwise the number of allocations that still succeed.
int allocations_left = -1;
int refused_since_armed = 0;

bool allocation_allowed() {
  if (allocations_left < 0) return true;
  if (allocations_left == 0) {
    ++refused_since_armed;
    return false;
  }
  --allocations_left;
  return true;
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
  allocations_left = countdown < 0 ? 0 : countdown;
  refused_since_armed = 0;
}
void mus_disarm_allocation_failure() { allocations_left = -1; }
int mus_allocations_refused() { return refused_since_armed; }
