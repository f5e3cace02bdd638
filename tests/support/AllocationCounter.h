#pragma once

#include <atomic>

/** Counts heap allocations made through operator new on the calling thread while a scope is open
    (the test executable replaces the global operator new). */
namespace AllocationCounter
{
long allocationsOnThisThread() noexcept;

class Scope
{
public:
    Scope() noexcept;
    ~Scope();
    long count() const noexcept;

private:
    long start;
};
} // namespace AllocationCounter
