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
