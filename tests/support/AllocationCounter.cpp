/*
 * Replaces the global operator new and delete so that each heap allocation on a thread is counted
 * while at least one AllocationCounter::Scope is open there. A Scope raises the thread's
 * open-scope count and remembers the running total. count() is the growth since then, so nested
 * scopes each see their own share. Every allocation comes from malloc or aligned_alloc, which is
 * why each delete form passes the pointer to free.
 */
#include "support/AllocationCounter.h"

#include <cstdlib>
#include <new>

// ThreadSanitizer brings its own operator new, which the replacement below would hide from it: in
// that build nothing is counted, and the allocation checks are left to the other builds.
#if defined(__SANITIZE_THREAD__)
    #define LUMORA_COUNT_ALLOCATIONS 0
#elif defined(__has_feature)
    #if __has_feature(thread_sanitizer)
        // At 0 the replacements are left out and the helpers go unused, hence their
        // [[maybe_unused]].
        #define LUMORA_COUNT_ALLOCATIONS 0
    #endif
#endif
#ifndef LUMORA_COUNT_ALLOCATIONS
    #define LUMORA_COUNT_ALLOCATIONS 1
#endif

namespace
{
thread_local long allocations = 0;
thread_local int openScopes = 0;

[[maybe_unused]] void* allocate (std::size_t size)
{
    if (openScopes > 0)
        ++allocations;
    // A zero-byte request still gets one byte, so new never returns null for size 0 and two such
    // objects get distinct addresses.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

[[maybe_unused]] void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    if (openScopes > 0)
        ++allocations;
    const auto a = static_cast<std::size_t> (alignment);
    // aligned_alloc wants a size that is a multiple of the alignment. With an alignment of 16, a
    // 10-byte request rounds up to 16, and 0 is raised to one alignment unit.
    const auto rounded = (size + a - 1) / a * a;
    if (void* p = std::aligned_alloc (a, rounded == 0 ? a : rounded))
        return p;
    throw std::bad_alloc();
}
} // namespace

namespace AllocationCounter
{
long allocationsOnThisThread() noexcept { return allocations; }

Scope::Scope() noexcept : start (allocations) { ++openScopes; }
Scope::~Scope() { --openScopes; }
long Scope::count() const noexcept { return allocations - start; }
} // namespace AllocationCounter

#if LUMORA_COUNT_ALLOCATIONS
void* operator new (std::size_t size)
{
    return allocate (size);
}
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    // The nothrow form turns the bad_alloc from allocate into a null return.
    try
    {
        return allocate (size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[] (std::size_t size, const std::nothrow_t& tag) noexcept { return operator new (size, tag); }
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }

void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
#endif
