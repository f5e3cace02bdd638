/*
 * Tests NoteExpressionDispatcher, which reads a note-expression event through its header and sends
 * tuning, brightness and pressure to the matching per-note setter of a KivMpeProcessor. The
 * fixture builds a full event, sets header.size to the event's real size and passes only the
 * header, the way a host event arrives. The tests cover which expression ids are claimed, bounds
 * and finiteness checks on keys and values, and events that are too short or of another type.
 */
#include <gtest/gtest.h>

#include <limits>

#include "processor/KivMpeProcessor.h"
#include "processor/NoteExpressionDispatcher.h"

namespace
{
using Capabilities = NoteExpressionCapabilities;

class NoteExpressionDispatcherTest : public testing::Test
{
protected:
    void switchMpe (bool on)
    {
        mpe.parameterChanged ("mpeEnabled", on ? 1.0f : 0.0f);
        mpe.applyPendingModeChange();
    }

    // header.size tells the dispatcher how much of the event follows the header; the bare-header
    // test below sets a smaller size.
    void send (std::int32_t expression, std::int16_t key, double value)
    {
        Capabilities::NoteExpressionEvent event;
        event.header.size = sizeof (event);
        event.expressionId = expression;
        event.key = key;
        event.value = value;
        NoteExpressionDispatcher::dispatch (mpe, event.header);
    }

    KivMpeProcessor mpe;
};
} // namespace

TEST_F (NoteExpressionDispatcherTest, ClaimsOnlyNoteExpressionsOfTheCoreSpace)
{
    // Of the pairs checked, only (0, 4) is claimed.
    EXPECT_TRUE (NoteExpressionDispatcher::supports (0, 4));
    EXPECT_FALSE (NoteExpressionDispatcher::supports (0, 0));
    EXPECT_FALSE (NoteExpressionDispatcher::supports (1, 4));
}

TEST_F (NoteExpressionDispatcherTest, ExpressionsReachTheirNote)
{
    switchMpe (true);

    send (Capabilities::tuning, 60, 2.0);
    EXPECT_FLOAT_EQ (mpe.getNote (60).pitchTarget, 2.0f);

    // Brightness maps 0..1 onto -0.5..0.5: 0.5 gives 0, 1.0 gives 0.5, and -7 further down is held
    // at -0.5.
    send (Capabilities::brightness, 61, 0.5);
    EXPECT_FLOAT_EQ (mpe.getNote (61).timbreTarget, 0.0f);
    send (Capabilities::brightness, 61, 1.0);
    EXPECT_FLOAT_EQ (mpe.getNote (61).timbreTarget, 0.5f);

    send (Capabilities::pressure, 62, 1.0);
    EXPECT_GT (mpe.getNote (62).pressureTarget, 0.0f);

    // None of these four expressions may touch pitch, timbre or pressure of note 63.
    for (auto other : { Capabilities::volume, Capabilities::pan, Capabilities::vibrato, Capabilities::expression })
        send (other, 63, 0.9);
    EXPECT_FLOAT_EQ (mpe.getNote (63).pitchTarget, 0.0f);
    EXPECT_FLOAT_EQ (mpe.getNote (63).timbreTarget, 0.0f);
    EXPECT_FLOAT_EQ (mpe.getNote (63).pressureTarget, 0.0f);
}

TEST_F (NoteExpressionDispatcherTest, NothingHappensWithMpeOff)
{
    // With MPE off, the per-note setters leave every target at 0.
    send (Capabilities::tuning, 60, 2.0);
    EXPECT_FLOAT_EQ (mpe.getNote (60).pitchTarget, 0.0f);
}

TEST_F (NoteExpressionDispatcherTest, UntrustedKeysAndValuesStayInBounds)
{
    switchMpe (true);

    // Keys outside the 128 records are dropped (run under AddressSanitizer to see no stray access).
    for (std::int16_t key : { (std::int16_t) -2, (std::int16_t) 128, (std::int16_t) 300, std::numeric_limits<std::int16_t>::min(),
                              std::numeric_limits<std::int16_t>::max() })
        send (Capabilities::tuning, key, 5.0);
    for (int note = 0; note < KivMpeProcessor::numNotes; ++note)
        EXPECT_FLOAT_EQ (mpe.getNote (note).pitchTarget, 0.0f) << note;

    // The wildcard key addresses every note.
    send (Capabilities::tuning, -1, 1.5);
    for (int note = 0; note < KivMpeProcessor::numNotes; ++note)
        EXPECT_FLOAT_EQ (mpe.getNote (note).pitchTarget, 1.5f) << note;

    // Values that are no finite number are dropped; others are held in range.
    for (double bad : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        send (Capabilities::tuning, 60, bad);
        send (Capabilities::pressure, 60, bad);
        send (Capabilities::brightness, 60, bad);
    }
    EXPECT_FLOAT_EQ (mpe.getNote (60).pitchTarget, 1.5f);

    // A huge tuning is clamped to maxTuning, and a huge pressure must come out finite and no more
    // than 1.
    send (Capabilities::tuning, 60, 1e300);
    EXPECT_FLOAT_EQ (mpe.getNote (60).pitchTarget, NoteExpressionDispatcher::maxTuning);
    send (Capabilities::brightness, 60, -7.0);
    EXPECT_FLOAT_EQ (mpe.getNote (60).timbreTarget, -0.5f);
    send (Capabilities::pressure, 60, 1e9);
    EXPECT_TRUE (std::isfinite (mpe.getNote (60).pressureTarget.load()));
    EXPECT_LE (mpe.getNote (60).pressureTarget, 1.0f);
}

TEST_F (NoteExpressionDispatcherTest, ShortOrForeignEventsAreNotRead)
{
    switchMpe (true);

    // The size covers only the header, so the dispatcher must not read any expression fields past
    // it.
    Capabilities::EventHeader header; // a bare header: nothing after it may be read
    header.size = sizeof (header);
    NoteExpressionDispatcher::dispatch (mpe, header);

    Capabilities::NoteExpressionEvent event;
    event.header.size = sizeof (event);
    // Even with a complete payload, type 0 means the event is not read as an expression.
    event.header.type = 0; // a note-on, not an expression
    event.expressionId = Capabilities::tuning;
    event.key = 60;
    event.value = 3.0;
    NoteExpressionDispatcher::dispatch (mpe, event.header);
    EXPECT_FLOAT_EQ (mpe.getNote (60).pitchTarget, 0.0f);
}
