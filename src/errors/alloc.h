// Allocation used by every layer of the library, with a failure injector for
// tests: allocation number N (counted from when the injector is armed) and all
// after it fail, so that every out-of-memory path can be exercised.
#pragma once

#include <cstddef>

void* mus_calloc(std::size_t count, std::size_t size);  // zero-filled, or null
void* mus_realloc(void* block, std::size_t size);       // null on failure; block kept
void mus_free(void* block);
char* mus_strdup(const char* text);  // null for null or on failure

// Test hook: fail the allocation that comes `countdown` allocations from now
// (0 = the next one) and every one after it, until mus_disarm_allocation_failure.
void mus_arm_allocation_failure(int countdown);
void mus_disarm_allocation_failure();
// Allocations refused since the injector was last armed: a sweep that ends
// when an operation succeeds needs to know whether one was refused on the way.
int mus_allocations_refused();
