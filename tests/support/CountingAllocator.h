#pragma once
// Replaces the global operator new with one that counts, so a test can show
// that some work allocates nothing. Include it in exactly one source file of a
// test program: the replacement functions are defined here, not only declared.
#include <atomic>
#include <cstdlib>
#include <new>

namespace testsupport {
inline std::atomic<long> allocations{0};
/// Allocations made since the program started.
inline long AllocationCount() { return allocations.load(); }
}  // namespace testsupport

// GCC cannot tell that these replace the global pair and warns that free()
// meets memory from operator new; here it is malloc's on both sides.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
    ++testsupport::allocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop
