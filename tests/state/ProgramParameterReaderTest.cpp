/*
 * Checks readProgram, which copies a program element's attributes onto Params. The fixture owns a
 * dummy processor and its Params, parses one-element programs from attribute text and reads them
 * with a file-format version and a tuning-lock flag. The tests cover defaults for absent
 * attributes, parameters a document may never set, the effect, arpeggiator and tuning locks, and
 * how unparsable or out-of-range numbers are handled. They also cover the rate conversions applied
 * to old versions.
 */
#include <gtest/gtest.h>

#include "processor/AudioProcessorDummy.h"
#include "processor/ParameterIds.h"
#include "processor/Params.h"
#include "state/ProgramParameterReader.h"

namespace ids = ParameterIds;

namespace
{
class ProgramParameterReaderTest : public ::testing::Test
{
protected:
    AudioProcessorDummy owner;
    Params params{ owner };

    float value (const juce::String& id) { return params.getParameterValue (id); }
    // Values are normalised from 0 to 1, as setValueNotifyingHost takes them.
    void set (const juce::String& id, float v) { params.getParameter (id)->setValueNotifyingHost (v); }

    static std::unique_ptr<juce::XmlElement> program (const juce::String& attributes)
    {
        auto element = juce::parseXML ("<program " + attributes + "/>");
        EXPECT_NE (element, nullptr);
        return element;
    }

    // Defaults to version 8 with tuning unlocked. Tests pass a lower version or true to reach the
    // old-document and lock paths.
    void read (const juce::String& attributes, float version = 8.0f, bool tuningLocked = false)
    {
        readProgram (*program (attributes), params, version, tuningLocked);
    }
};

// Parameters that the effect lock paramfxlock keeps unchanged, as LocksKeepTheirGroups shows.
const juce::StringArray effectIds{ "reverbDryWet", "reverbSize", "reverbDelay", "reverbTone", "delayDryWet",
                                   "delayTime", "delaySync", "delaySpread", "delayTone", "delayFeedback" };
// Parameters that the arpeggiator lock arpnotloadsettings keeps unchanged.
const juce::StringArray arpeggiatorIds{ "arpenabled", "arpsyncenabled", "arpmode", "arprange", "arprate",
                                        "voicehold", "miditriggerarp16sync", "midiclocksync", "hostsync", "arpspecialmode" };
} // namespace

TEST_F (ProgramParameterReaderTest, EmptyProgramGivesDefaultsAndLeavesUnstoredParametersAlone)
{
    set (ids::modulation, 0.7f);
    set (ids::arpsyncmode, 1.0f);
    set (ids::adsrattack, 0.9f);
    set (ids::lfomanualtriggeractive, 1.0f);
    set (ids::panic, 1.0f);

    // With no attributes, every parameter a program stores is reset to the document's default.
    // Modulation and arpsyncmode, which programs do not store, keep the values set above.
    read ({});

    // A missing name attribute gives "Not Saved", while an empty one, in the next test, stays
    // empty.
    EXPECT_EQ (params.programName.get(), "Not Saved");
    EXPECT_FLOAT_EQ (value (ids::filtercutoff), 1.0f);
    EXPECT_FLOAT_EQ (value (ids::volume), 0.5f);
    EXPECT_FLOAT_EQ (value (ids::maxpoly), 0.45f);
    EXPECT_FLOAT_EQ (value (ids::unisonodetune), 0.1f);
    EXPECT_FLOAT_EQ (value (ids::reverbSize), 0.8f);
    EXPECT_FLOAT_EQ (value (ids::delayTime), 0.3f);
    EXPECT_FLOAT_EQ (value (ids::delayFeedback), 0.2f);
    EXPECT_FLOAT_EQ (value (ids::arprate), 0.5f);
    EXPECT_FLOAT_EQ (value (ids::keytranspose), 0.5f);
    EXPECT_FLOAT_EQ (value (ids::adsrattack), 0.0f);
    EXPECT_FLOAT_EQ (value (ids::dcosawenabled), 0.0f); // the document's default, not the layout's
    EXPECT_FLOAT_EQ (value (ids::lfomanualtriggeractive), 0.0f);
    EXPECT_FLOAT_EQ (value (ids::panic), 0.0f);
    EXPECT_FLOAT_EQ (value (ids::modulation), 0.7f);
    EXPECT_FLOAT_EQ (value (ids::arpsyncmode), 1.0f);
}

TEST_F (ProgramParameterReaderTest, NameAndPathRules)
{
    read ("programname=\"\"");
    EXPECT_EQ (params.programName.get(), "");

    // The path is taken only while currentPresetPath is empty. Cleared here, it gets set, and the
    // later path attribute leaves it unchanged.
    params.currentPresetPath.set ({});
    read ("path=\"/a/b.plumora\" programname=\"Pad\"");
    EXPECT_EQ (params.programName.get(), "Pad");
    EXPECT_EQ (params.currentPresetPath.get(), "/a/b.plumora");

    read ("path=\"/other.plumora\"");
    EXPECT_EQ (params.currentPresetPath.get(), "/a/b.plumora");
}

TEST_F (ProgramParameterReaderTest, OtherElementNamesChangeNothingButCaseDoesNotMatter)
{
    set (ids::volume, 0.9f);
    // Only an element called program, in any letter case, is read. The name stays "Startup", its
    // value before any read.
    readProgram (*juce::parseXML ("<programme volume=\"0.1\"/>"), params, 8.0f, false);
    EXPECT_FLOAT_EQ (value (ids::volume), 0.9f);
    EXPECT_EQ (params.programName.get(), "Startup");

    readProgram (*juce::parseXML ("<PROGRAM volume=\"0.1\"/>"), params, 8.0f, false);
    EXPECT_FLOAT_EQ (value (ids::volume), 0.1f);
}

TEST_F (ProgramParameterReaderTest, LocksKeepTheirGroups)
{
    juce::String attributes;
    for (auto& id : effectIds)
        attributes << id << "=\"0.25\" ";
    for (auto& id : arpeggiatorIds)
        attributes << id << "=\"0.75\" ";
    // Lock attributes set to 0 check that a document cannot release a lock. lforate and
    // lfotriggermode are there for the version-3 read below.
    attributes << "mtsEnabled=\"1\" lforate=\"0.5\" lfotriggermode=\"0\" paramfxlock=\"0\" arpnotloadsettings=\"0\"";

    set (ids::paramfxlock, 1.0f);
    set (ids::arpnotloadsettings, 1.0f);
    for (auto& id : effectIds)
        set (id, 0.6f);
    for (auto& id : arpeggiatorIds)
        set (id, 0.1f);

    // Version 3 with tuning locked: both groups keep 0.6 and 0.1, and lforate is taken as written.
    // mtsEnabled stays at 0 despite the document's 1.
    read (attributes, 3.0f, true);

    for (auto& id : effectIds)
        EXPECT_FLOAT_EQ (value (id), 0.6f) << id;
    for (auto& id : arpeggiatorIds)
        EXPECT_FLOAT_EQ (value (id), 0.1f) << id;
    EXPECT_FLOAT_EQ (value (ids::lforate), 0.5f) << "no conversion while the arpeggiator is locked";
    EXPECT_FLOAT_EQ (value (ids::mtsEnabled), 0.0f) << "tuning lock keeps the microtuning switch";
    EXPECT_FLOAT_EQ (value (ids::paramfxlock), 1.0f) << "locks never come from the document";
    EXPECT_FLOAT_EQ (value (ids::arpnotloadsettings), 1.0f);

    set (ids::paramfxlock, 0.0f);
    set (ids::arpnotloadsettings, 0.0f);
    // With both locks cleared and version 8, the same attributes load in full.
    read (attributes, 8.0f, false);

    for (auto& id : effectIds)
        EXPECT_FLOAT_EQ (value (id), 0.25f) << id;
    for (auto& id : arpeggiatorIds)
        EXPECT_FLOAT_EQ (value (id), 0.75f) << id;
    EXPECT_FLOAT_EQ (value (ids::mtsEnabled), 1.0f);
}

TEST_F (ProgramParameterReaderTest, AttributesThatNameNoParameterAreIgnored)
{
    // Attribute names match exactly, so VOLUME is ignored even though it comes first, and volume
    // gives 0.2. The unknown name is skipped without failing the read.
    read ("noSuchParameter=\"1\" VOLUME=\"0.9\" pitchwheel=\"1\" midilearn=\"1\" volume=\"0.2\"");
    EXPECT_FLOAT_EQ (value (ids::volume), 0.2f);
    EXPECT_FLOAT_EQ (value (ids::pitchwheel), 0.5f) << "host-less parameters never come from a document";
    EXPECT_FLOAT_EQ (value (ids::midilearn), 0.0f);
}

TEST_F (ProgramParameterReaderTest, UntrustedNumbersBecomeDefaultsOrAreHeldInRange)
{
    struct Case
    {
        const char* text;
        float expectedVolume; // default 0.5
    };
    // Non-finite results give the default 0.5, including 1e400, which overflows. Finite values are
    // clamped to 0 to 1, and text with no number, or an empty string, reads as 0.
    const Case cases[] = {
        { "nan", 0.5f },
        { "NaN", 0.5f },
        { "inf", 0.5f },
        { "-inf", 0.5f },
        { "1e400", 0.5f },
        { "1e30", 1.0f },
        { "-1e30", 0.0f },
        { "7", 1.0f },
        { "-0.5", 0.0f },
        { "loud", 0.0f },
        { "", 0.0f },
    };

    for (const auto& c : cases)
    {
        // Starting from 0.3 each time shows that every case writes a new value rather than leaving
        // the old one.
        set (ids::volume, 0.3f);
        read (juce::String ("volume=\"") + c.text + "\"");
        const auto v = value (ids::volume);
        EXPECT_TRUE (std::isfinite (v)) << c.text;
        EXPECT_FLOAT_EQ (v, c.expectedVolume) << c.text;
    }
}

TEST_F (ProgramParameterReaderTest, ConversionsStayInRangeForUntrustedRates)
{
    // Old documents run the rate conversions on stored values; wild ones must not index outside the
    // rate table or overflow an integer conversion.
    for (auto* text : { "nan", "inf", "-inf", "1e300", "-1e300", "13", "-3" })
    {
        const juce::String t (text);
        // Version 1 puts lforate, arprate and arpspecialmode through the old rate conversions.
        // Each wild input, including 13 and -3, must come out finite and inside 0 to 1.
        read ("lfotriggermode=\"0\" lforate=\"" + t + "\" arpsyncenabled=\"1\" arprate=\"" + t + "\" arpspecialmode=\"" + t + "\"", 1.0f);
        for (auto* id : { &ids::lforate, &ids::arprate, &ids::arpspecialmode })
        {
            const auto v = value (*id);
            EXPECT_TRUE (std::isfinite (v) && v >= 0.0f && v <= 1.0f) << *id << " from " << text;
        }
    }
}
