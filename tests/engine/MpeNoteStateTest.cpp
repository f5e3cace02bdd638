/*
 * Checks that a note's pressure rises linearly toward its target and falls exponentially on the
 * same time scale at two sample rates. It also checks that targets set between beginNoteSetup and
 * endNoteSetup apply at once, while later pitch changes glide.
 */
#include <gtest/gtest.h>

#include "processor/MpeNoteState.h"

TEST (MpeNoteState, RisesLinearlyAndFallsExponentiallyAtAnyRate)
{
    for (const float rate : { 44100.0f, 96000.0f })
    {
        MpeSettings settings;
        settings.rise = 0.01f; // 20 ms
        settings.fall = 0.01f;
        MpeNoteState note;
        note.setSettings (settings);
        note.setSampleRate (rate);
        note.beginNoteSetup();
        note.endNoteSetup();

        note.setPressureTarget (1.0f);
        // At 44100 Hz this is 882 samples. After 441 the linear rise is halfway, and after 882
        // more it must sit at exactly 1.
        const int riseSamples = (int) (rate * 0.02f);
        for (int i = 0; i < riseSamples / 2; ++i)
            note.advance();
        EXPECT_NEAR (note.getPressure(), 0.5f, 0.01f);
        for (int i = 0; i < riseSamples; ++i)
            note.advance();
        EXPECT_EQ (note.getPressure(), 1.0f);

        note.releaseTargets();
        for (int i = 0; i < riseSamples; ++i)
            note.advance();
        // Falling for the same 20 ms leaves e^-1 of the level, so the fall's time constant equals
        // the rise time.
        EXPECT_NEAR (note.getPressure(), std::exp (-1.0f), 0.01f);
    }
}

TEST (MpeNoteState, SetupWritesThroughAndPitchFollowsSmoothly)
{
    MpeNoteState note;
    note.setSampleRate (48000.0f);
    note.beginNoteSetup();
    note.setPitchTarget (2.0f);
    note.setTimbreTarget (0.3f);
    note.endNoteSetup();
    EXPECT_EQ (note.getPitch(), 2.0f);
    EXPECT_EQ (note.getTimbre(), 0.3f);

    note.setPitchTarget (0.0f);
    note.advance();
    EXPECT_GT (note.getPitch(), 1.9f);
    for (int i = 0; i < 48000; ++i)
        note.advance();
    EXPECT_NEAR (note.getPitch(), 0.0f, 1e-4f);
}
