/*
 * Checks the built VST3's identity, buses and parameters as JUCE's VST3 hosting presents them. The
 * BuiltVst3 fixture loads a fresh plug-in for each test and keeps its own parameter list from
 * PluginHost::ownParameters. expectedParameters samples that list by position; expectedTexts gives
 * the text each parameter must show for a normalised value. find looks a parameter up by string ID
 * through findVst3Parameter.
 */
#include <gtest/gtest.h>

#include "host/HostedPlugin.h"

namespace
{
// index is a position in the fixture's own list; id is a string ID that is compared after mapping
// through vst3ParameterId.
struct ExpectedParameter
{
    int index;
    const char* id;
    const char* name;
    // Normalised, e.g. maxpoly's 5/11 is the value expectedTexts shows as "6".
    float defaultValue; // normalised
};

// A sample across the layout: first and last, every text rule, the odd spellings.
const ExpectedParameter expectedParameters[] = {
    { 0, "modulation", "modulation", 0.0f },
    { 3, "dcopwmmode", "dco pwm mode", 0.0f },
    { 9, "hpfvalue", "dco hp filter", 0.0f },
    { 16, "volume", "master volume", 0.5f },
    { 17, "masterfinetune", "master fine tune", 0.5f },
    { 24, "lforate", "lfo rate", 0.5f },
    { 29, "lfowaveform", "lfo waveform", 0.0f },
    { 37, "arpnotloadsettings", "arp locked", 0.0f },
    { 48, "maxpoly", "max voices", 5.0f / 11.0f },
    { 49, "keytranspose", "keytranspose", 0.5f },
    { 50, "arpsyncmode", "unused!", 0.0f },
    { 57, "paramfxlock", "FX Lock", 0.0f },
    { 59, "reverbSize", "FX Reverb Size", 0.8f },
    { 63, "delayTime", "FX Delay Time", 0.5f },
    { 69, "unisonovoices", "Unisono Voices", 0.0f },
    { 71, "unsionospread", "Unisono Spread", 0.0f },
    { 73, "controlMwLfoDco", "Mod Wheel LFO", 0.0f },
};

struct ExpectedText
{
    const char* id;
    float normalised;
    const char* text;
};

// Several entries sit on either side of a boundary, e.g. arpmode reads "DOWN" at 0.24 and "UP &
// DOWN" at 0.25, and filterenvelopemode reads "NEG" at 0.49.
const ExpectedText expectedTexts[] = {
    { "maxpoly", 5.0f / 11.0f, "6" },
    { "maxpoly", 1.0f, "12" },
    { "keytranspose", 0.5f, "0" },
    { "keytranspose", 11.5f / 24.0f, "-1" },
    { "keytranspose", 0.0f, "-12" },
    { "keytranspose", 1.0f, "12" },
    { "unisonovoices", 0.0f, "1" },
    { "unisonovoices", 0.01f, "3" },
    { "unisonovoices", 0.125f, "4" },
    { "unisonovoices", 1.0f, "7" },
    { "reverbDryWet", 0.0f, "OFF" },
    { "reverbDryWet", 0.5f, "0.00" },
    { "reverbDryWet", 1.0f, "1.00" },
    { "reverbDelay", 0.5f, "250 ms" },
    { "reverbDelay", 1.0f, "1000 ms" },
    { "delayTime", 0.0f, "0.04 s" },
    { "delayTime", 0.5f, "0.76 s" },
    { "delayTime", 1.0f, "4.00 s" },
    { "vcamode", 0.0f, "GATE" },
    { "vcamode", 0.5f, "ENV" },
    { "filterenvelopemode", 0.49f, "NEG" },
    { "filterenvelopemode", 1.0f, "POS" },
    { "arpmode", 0.24f, "DOWN" },
    { "arpmode", 0.25f, "UP & DOWN" },
    { "arpmode", 0.75f, "UP" },
    { "masterfinetune", 0.0f, "-0.50" },
    { "masterfinetune", 0.5f, "0.00" },
    { "filtercutoff", 0.25f, "2.50" },
    { "controlbenderdco", 0.5f, "6.00" },
    { "octavetranspose", 1.0f, "+1" },
    { "lfowaveform", 0.75f, "REC" },
    { "arpspecialmode", 1.0f, "U & D II" },
    { "dcopulseenabled", 0.5f, "ON" },
    { "reverbSize", 0.8f, "0.80" },
};

} // namespace

class BuiltVst3 : public testing::Test
{
protected:
    void SetUp() override
    {
        plugin = loadBuiltVst3();
        // An ASSERT failure in SetUp skips the test body, so the tests never run with a null
        // plugin.
        ASSERT_NE (plugin, nullptr);
        own = PluginHost::ownParameters (*plugin);
    }

    // Returns null for an unknown ID; every caller asserts on the result before using it.
    juce::AudioProcessorParameter* find (const char* id) { return PluginHost::findVst3Parameter (*plugin, id); }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
    juce::Array<juce::AudioProcessorParameter*> own;
};

TEST_F (BuiltVst3, IdentityAndBuses)
{
    const auto description = plugin->getPluginDescription();
    EXPECT_EQ (description.name, "Kiv Lumora-V2");
    EXPECT_EQ (description.manufacturerName, "Halcyra");
    EXPECT_EQ (description.version, "5.1.2");
    EXPECT_TRUE (description.isInstrument);
    EXPECT_TRUE (plugin->acceptsMidi());
    // The instrument is also expected to report MIDI output.
    EXPECT_TRUE (plugin->producesMidi());
    EXPECT_EQ (plugin->getBusCount (true), 0);
    ASSERT_EQ (plugin->getBusCount (false), 1);
    EXPECT_EQ (plugin->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (plugin->getBus (false, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
}

TEST_F (BuiltVst3, ExposesSeventyFourParametersInLayoutOrder)
{
    ASSERT_EQ (own.size(), 74);

    for (const auto& expected : expectedParameters)
    {
        SCOPED_TRACE (expected.id);
        auto* parameter = own[expected.index];
        // JUCE's VST3 hosting exposes numeric IDs, so the expected string ID is mapped through
        // vst3ParameterId before the comparison.
        EXPECT_EQ (PluginHost::parameterId (*parameter), PluginHost::vst3ParameterId (expected.id));
        EXPECT_EQ (parameter->getName (128), expected.name);
        EXPECT_NEAR (parameter->getDefaultValue(), expected.defaultValue, 1.0e-6f);
    }

    // These IDs must be absent from every parameter the plug-in reports, not only from the
    // fixture's own list.
    for (const char* hostless : { "pitchwheel", "modulationwheel", "presetup", "presetdown", "midiclear", "midilock", "midilearn", "panic" })
        for (auto* parameter : plugin->getParameters())
            EXPECT_NE (PluginHost::parameterId (*parameter), PluginHost::vst3ParameterId (hostless)) << hostless;
}

TEST_F (BuiltVst3, ValueTextsFollowTheirRules)
{
    for (const auto& expected : expectedTexts)
    {
        auto* parameter = find (expected.id);
        ASSERT_NE (parameter, nullptr) << expected.id;
        // getText is given an explicit value, so the text does not depend on the parameter's
        // current value.
        EXPECT_EQ (parameter->getText (expected.normalised, 128), expected.text) << expected.id << " at " << expected.normalised;
    }
}

TEST_F (BuiltVst3, DelayTimeReadsAsDivisionWhileSyncIsOn)
{
    auto* sync = find ("delaySync");
    auto* time = find ("delayTime");
    ASSERT_NE (sync, nullptr);
    ASSERT_NE (time, nullptr);

    // The text of delayTime depends on the current value of delaySync, which is set here before
    // each read.
    sync->setValueNotifyingHost (0.5f); // exactly 0.5 is still off
    EXPECT_EQ (time->getText (0.5f, 128), "0.76 s");

    sync->setValueNotifyingHost (1.0f);
    // With sync on, the same normalised range reads as note divisions instead of seconds.
    EXPECT_EQ (time->getText (0.3f, 128), "1/4");
    EXPECT_EQ (time->getText (0.05f, 128), "1/16T");
    EXPECT_EQ (time->getText (1.0f, 128), "4/1.");
}
