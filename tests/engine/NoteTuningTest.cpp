/*
 * Tests how notes get their pitch. MtsClient turns a tuning master's frequency for a note into
 * semitones of retuning, TuningTable chooses between its own pitch table and that retuning, and
 * the engine renders the result. FakeMaster is an in-process master with an editable frequency
 * table, connection flag, name and client count, attached through attachMaster so each test can
 * change the answers between calls. The client tests cover absent or non-library files, bad
 * frequencies, out-of-range notes, disconnection and scale-name decoding. The engine tests measure
 * the rendered pitch in cents from zero crossings.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/MtsClient.h"
#include "engine/TuningTable.h"
#include "support/AudioAnalysis.h"
#include "support/EngineHarness.h"

namespace
{
/** An in-process tuning master with a table of frequencies. */
struct FakeMaster : MtsMaster
{
    FakeMaster()
    {
        // Equal temperament with note 69 at 440 Hz, so every entry left unchanged gives zero
        // retuning.
        for (int i = 0; i < 128; ++i)
            frequencies[(size_t) i] = 440.0 * std::pow (2.0, (i - 69) / 12.0);
    }

    void registerClient() override { ++clients; }
    void deregisterClient() override { --clients; }
    bool hasMaster() const override { return connected; }
    double noteFrequency (int note, int) const override { return frequencies[(size_t) note]; }
    const char* scaleName() const override { return name; }

    std::array<double, 128> frequencies{};
    bool connected = true;
    int clients = 0;
    const char* name = "Pythagorean";
};

// 1200 cents per octave, so 442 Hz against 440 Hz comes to about 7.85 cents.
double cents (double f, double reference) { return 1200.0 * std::log2 (f / reference); }
} // namespace

TEST (MtsClient, WithoutALibraryThereIsNoMaster)
{
    MtsClient client (juce::File ("/nonexistent/libMTS.so"));
    EXPECT_FALSE (client.hasMaster());
    EXPECT_EQ (client.retuningSemitones (69), 0.0f);
    EXPECT_TRUE (client.scaleName().isEmpty());
}

TEST (MtsClient, AFileThatIsNoMasterLibraryCountsAsAbsent)
{
    const auto temp = juce::File::createTempFile (".so");
    temp.replaceWithText ("not a library");
    MtsClient client (temp);
    EXPECT_FALSE (client.hasMaster());
    temp.deleteFile();
}

TEST (MtsClient, RetunesByTheMastersFrequencyAndGuardsBadAnswers)
{
    FakeMaster master;
    {
        MtsClient client (juce::File ("/nonexistent"));
        client.attachMaster (&master);
        // Attaching registers the client with the master once. The count drops back to 0 when the
        // client is destroyed.
        EXPECT_EQ (master.clients, 1);

        master.frequencies[69] = 442.0;
        // 442 Hz is 12 × log2(442 / 440), about 0.0785 semitones above the equal-tempered 440.
        EXPECT_NEAR (client.retuningSemitones (69), 12.0 * std::log2 (442.0 / 440.0), 1e-5);
        EXPECT_EQ (client.scaleName(), "Pythagorean");

        for (const double bad : { 0.0, -5.0, std::nan (""), std::numeric_limits<double>::infinity() })
        {
            master.frequencies[60] = bad;
            EXPECT_EQ (client.retuningSemitones (60), 0.0f) << bad;
        }
        // A huge but finite frequency comes back as exactly 128 semitones rather than its full
        // distance from the reference.
        master.frequencies[61] = 1e30;
        EXPECT_EQ (client.retuningSemitones (61), 128.0f);

        // Note numbers outside 0..127 get no retuning, even with a master attached.
        EXPECT_EQ (client.retuningSemitones (-1), 0.0f);
        EXPECT_EQ (client.retuningSemitones (128), 0.0f);

        // Once the master reports no connection, retuning and the scale name both fall back to
        // nothing.
        master.connected = false;
        EXPECT_EQ (client.retuningSemitones (69), 0.0f);
        EXPECT_TRUE (client.scaleName().isEmpty());
    }
    EXPECT_EQ (master.clients, 0); // destroyed client deregisters
}

TEST (MtsClient, ScaleNameBytesAreLatin1Characters)
{
    FakeMaster master;
    MtsClient client (juce::File ("/nonexistent"));
    client.attachMaster (&master);
    const struct
    {
        const char* bytes;
        juce::String expected;
    } cases[] = {
        { "Gamme d\xe9""cal\xe9""e", juce::String (juce::CharPointer_UTF8 ("Gamme d\xc3\xa9""cal\xc3\xa9""e")) },
        // The UTF-8 bytes of "e acute" are two Latin-1 characters, not one.
        { "\xc3\xa9", juce::String::charToString (0xc3) + juce::String::charToString (0xa9) },
        { "\xff", juce::String::charToString (0xff) },
        { "", {} },
    };
    for (const auto& c : cases)
    {
        master.name = c.bytes;
        EXPECT_EQ (client.scaleName(), c.expected) << c.bytes;
    }
    client.attachMaster (nullptr);
}

TEST (TuningTable, PitchesComeFromTheTableOrTheNoteNumber)
{
    TuningTable table (juce::File ("/nonexistent"));
    EXPECT_EQ (table.pitchOf (60), 60.0f);
    table.pitches[60] = 60.5f;
    EXPECT_EQ (table.pitchOf (60), 60.5f);
    EXPECT_EQ (table.pitchOf (-3), 60.0f);
    EXPECT_EQ (table.pitchOf (200), 60.0f);
    table.mtsEnabled = true;
    EXPECT_EQ (table.pitchOf (60), 60.0f);   // the table is not consulted
    EXPECT_EQ (table.retuningOf (60), 0.0f); // no master: equal temperament
    table.name.set ("Werckmeister");
    // reset clears the name and the table, so with MTS off note 60 again reads as pitch 60.
    table.reset();
    EXPECT_EQ (table.pitchOf (60), 60.0f);
    table.mtsEnabled = false;
    EXPECT_EQ (table.pitchOf (60), 60.0f);
    EXPECT_TRUE (table.name.get().isEmpty());
}

TEST (NoteTuning, MasterRetuningIsRenderedAndFollowedWhileTheNoteSounds)
{
    const float rate = 48000.0f;
    FakeMaster master;
    EngineHarness h (rate);
    h.state().tuningTable.mtsClient->attachMaster (&master);
    h.state().tuningTable.pitches[69] = 70.0f; // ignored while the master tunes
    h.set ("mtsEnabled", 1.0f);
    master.frequencies[69] = 442.0;

    h.engine->noteOn (1, 69, 1.0f);
    auto left = h.renderLeft ((int) rate / 2);
    EXPECT_NEAR (cents (AudioAnalysis::frequencyByZeroCrossings (left, rate, 2400), 442.0), 0.0, 1.0);

    // Per-sample query: a change in the master retunes the held note at once.
    master.frequencies[69] = 450.0;
    // These 480 samples, 10 ms at 48 kHz, are rendered but not measured.
    h.render (480);
    left = h.renderLeft ((int) rate / 2);
    EXPECT_NEAR (cents (AudioAnalysis::frequencyByZeroCrossings (left, rate), 450.0), 0.0, 1.0);

    // A broken answer plays equal temperament rather than anything non-finite.
    master.frequencies[69] = std::nan ("");
    // Note 69 must then sound at the plain 440 Hz.
    left = h.renderLeft ((int) rate / 2);
    EXPECT_TRUE (AudioAnalysis::allFinite (left));
    EXPECT_NEAR (cents (AudioAnalysis::frequencyByZeroCrossings (left, rate, 2400), 440.0), 0.0, 1.0);

    h.state().tuningTable.mtsClient->attachMaster (nullptr);
}

TEST (NoteTuning, ABrokenTableEntryPlaysTheNoteNumber)
{
    const float rate = 48000.0f;
    EngineHarness h (rate);
    // A NaN entry must still give note 69's own pitch, 440 Hz, with every output sample finite.
    h.state().tuningTable.pitches[69] = std::numeric_limits<float>::quiet_NaN();
    h.engine->noteOn (1, 69, 1.0f);
    const auto left = h.renderLeft ((int) rate / 2);
    ASSERT_TRUE (AudioAnalysis::allFinite (left));
    EXPECT_NEAR (cents (AudioAnalysis::frequencyByZeroCrossings (left, rate, 2400), 440.0), 0.0, 1.0);
}
