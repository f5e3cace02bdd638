#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "processor/SharedText.h"

TEST (AtomicText, CutsLongTextAtACharacterBoundary)
{
    AtomicText<8> text;
    text.set ("1234567\xc3\xa9"); // the two-byte character would straddle the end
    EXPECT_EQ (text.toString(), "1234567");
    text.set (nullptr);
    EXPECT_TRUE (text.toString().isEmpty());
}

TEST (AtomicText, ReadersNeverSeeAHalfWrittenText)
{
    AtomicText<31> text{ "first value, quite long" };
    const char* candidates[] = { "first value, quite long", "2nd", "third value, also long!" };
    std::atomic<bool> stop{ false };

    std::thread writerA ([&]
                         { for (int i = 0; ! stop; ++i) text.set (candidates[i % 3]); });
    std::thread writerB ([&]
                         { for (int i = 0; ! stop; ++i) text.set (candidates[(i + 1) % 3]); });

    char buffer[32];
    int torn = 0;
    for (int i = 0; i < 200000; ++i)
    {
        text.copyTo (buffer);
        const juce::String seen (buffer);
        if (seen != candidates[0] && seen != candidates[1] && seen != candidates[2])
            ++torn;
    }
    stop = true;
    writerA.join();
    writerB.join();
    EXPECT_EQ (torn, 0);
}

// Two writers at once: each write either lands whole or reports that another was under way and
// changes nothing; no writer waits, and the text is always one of the written ones.
TEST (AtomicText, AWriterThatMeetsAnotherSkipsInsteadOfWaiting)
{
    AtomicText<31> text{ "start" };
    std::atomic<bool> go{ false };
    std::atomic<int> landed{ 0 }, skipped{ 0 };
    auto writer = [&] (const char* value)
    {
        while (! go)
        {
        }
        for (int i = 0; i < 100000; ++i)
            (text.set (value) ? landed : skipped)++;
    };
    std::thread a (writer, "written by a");
    std::thread b (writer, "written by b");
    go = true;
    a.join();
    b.join();

    EXPECT_EQ (landed + skipped, 200000);
    EXPECT_GT (landed.load(), 0);
    const auto last = text.toString();
    EXPECT_TRUE (last == "written by a" || last == "written by b") << last;
}
