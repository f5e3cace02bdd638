#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <juce_core/juce_core.h>

/*  How text shared between threads is held, once for the whole project:

    - Text the audio thread reads or writes (LFO and arpeggiator rate texts, and anything else of the
      sort) is an AtomicText: a fixed-capacity UTF-8 buffer behind a sequence lock. Writing never
      allocates and readers never block the writer; a reader that overlaps a write simply copies again.
    - Parameter IDs that cross threads (MIDI-map entries, the last changed parameter, queued changes)
      are not held as text at all but as their index in ParameterIds::allParameterIds(), in atomics.
    - Text only non-audio threads touch (program name, preset path, preset metadata and tags) is a
      GuardedValue: a juce::String (or a record of them) behind a short spin lock, copied out whole.
*/

/** Fixed-capacity text that any thread may replace or copy without locks or allocation. */
template <size_t Capacity>
class AtomicText
{
public:
    static constexpr size_t capacity = Capacity;

    AtomicText() = default;
    explicit AtomicText (const char* initial) noexcept { set (initial); }

    /** Replaces the text; anything beyond the capacity is cut at a character boundary. */
    void set (const char* utf8) noexcept
    {
        size_t length = utf8 != nullptr ? std::strlen (utf8) : 0;
        if (length > Capacity)
        {
            length = Capacity;
            while (length > 0 && (static_cast<unsigned char> (utf8[length]) & 0xc0) == 0x80)
                --length;
        }

        auto sequence = acquireForWriting();

        for (size_t w = 0; w < numWords; ++w)
        {
            std::uint64_t word = 0;
            for (size_t b = 0; b < 8; ++b)
            {
                const auto pos = w * 8 + b;
                if (pos < length)
                    word |= static_cast<std::uint64_t> (static_cast<unsigned char> (utf8[pos])) << (8 * b);
            }
            words[w].store (word, std::memory_order_relaxed);
        }

        version.store (sequence + 2, std::memory_order_release);
    }

    void set (const juce::String& text) noexcept { set (text.toRawUTF8()); }

    /** Copies the text, zero-terminated, into a caller's buffer of Capacity + 1 bytes. */
    void copyTo (char* destination) const noexcept
    {
        for (;;)
        {
            const auto before = version.load (std::memory_order_acquire);
            if ((before & 1u) != 0)
                continue;

            for (size_t w = 0; w < numWords; ++w)
            {
                const auto word = words[w].load (std::memory_order_relaxed);
                for (size_t b = 0; b < 8 && w * 8 + b < Capacity; ++b)
                    destination[w * 8 + b] = static_cast<char> ((word >> (8 * b)) & 0xff);
            }

            std::atomic_thread_fence (std::memory_order_acquire);
            if (version.load (std::memory_order_relaxed) == before)
                break;
        }
        destination[Capacity] = 0;
    }

    /** A juce::String copy; allocates, so not for the audio thread. */
    juce::String toString() const
    {
        char buffer[Capacity + 1];
        copyTo (buffer);
        return juce::String::fromUTF8 (buffer);
    }

private:
    static constexpr size_t numWords = (Capacity + 7) / 8;

    std::uint32_t acquireForWriting() noexcept
    {
        auto current = version.load (std::memory_order_relaxed);
        for (;;)
        {
            // An odd version means another writer is mid-copy: a bounded wait of a few stores.
            if ((current & 1u) == 0
                && version.compare_exchange_weak (current, current + 1, std::memory_order_acquire, std::memory_order_relaxed))
                return current;
            current = version.load (std::memory_order_relaxed);
        }
    }

    std::array<std::atomic<std::uint64_t>, numWords> words{};
    std::atomic<std::uint32_t> version{ 0 };
};

/** A value that non-audio threads replace and copy whole; the lock is held only for the copy. */
template <typename Value>
class GuardedValue
{
public:
    GuardedValue() = default;
    explicit GuardedValue (Value initial) : value (std::move (initial)) {}

    Value get() const
    {
        const juce::SpinLock::ScopedLockType lock (mutex);
        return value;
    }

    void set (Value newValue)
    {
        const juce::SpinLock::ScopedLockType lock (mutex);
        std::swap (value, newValue);
    }

    /** Reads and changes the value in one step: fn (Value&) runs under the lock, so no other
        replacement can fall between what it reads and what it writes. Keep fn short. */
    template <typename Fn>
    void modify (Fn&& fn)
    {
        const juce::SpinLock::ScopedLockType lock (mutex);
        fn (value);
    }

private:
    mutable juce::SpinLock mutex;
    Value value{};
};
