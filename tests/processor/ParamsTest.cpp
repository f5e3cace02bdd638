/*
 * Tests the parameter container, which holds 82 parameters: 74 are registered on the owning
 * processor for the host, and eight host-less ones are not. The tests cover exact-ID lookup across
 * both trees, normalised and ranged reads, listener removal, the walk order of forEachParameter,
 * each layout's flags, and the texts a host is shown. Each test builds a fresh Params on a dummy
 * processor, so values set in one test never reach another. Rate texts depend on a separate mode
 * parameter, so those cases set the mode before reading.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "processor/KivCore.h"
#include "processor/ParameterIds.h"
#include "processor/Params.h"

namespace ids = ParameterIds;

namespace
{
// Counts every change it is told of; a count of zero after the writes proves that no registration
// survived.
struct CountingListener : juce::AudioProcessorValueTreeState::Listener
{
    void parameterChanged (const juce::String&, float) override { ++calls; }
    int calls = 0;
};
} // namespace

class ParamsTest : public testing::Test
{
protected:
    // Declared before params because params takes it in its constructor, and members are built in
    // declaration order.
    AudioProcessorDummy owner;
    Params params{ owner };
};

TEST_F (ParamsTest, StartsWithEveryParameterAndAnEmptyProgram)
{
    // 74 host parameters plus 8 host-less ones.
    EXPECT_EQ (params.parametersById.size(), 82);
    EXPECT_EQ (params.programName.get(), "Startup");
    EXPECT_TRUE (params.currentPresetPath.get().isEmpty());
    EXPECT_FALSE (params.midiMap.learnEnabled.load());
    EXPECT_TRUE (params.midiMap.getLastParameterId().isEmpty());
    // MIDI controller numbers run from 0 to 127, so every possible mapping slot is checked for
    // being empty.
    for (int cc = 0; cc < 128; ++cc)
        EXPECT_TRUE (params.midiMap.getParameterId (cc).isEmpty());

    // Every ID of the table resolves, in the tree it belongs to.
    for (auto* id : ids::allParameterIds())
    {
        auto* parameter = params.getParameter (*id);
        ASSERT_NE (parameter, nullptr) << *id;
        // The parameter found by the general lookup must be the same object that the tree chosen
        // by treeFor holds, so no ID is held twice.
        EXPECT_EQ (params.treeFor (*id).getParameter (*id), parameter) << *id;
    }
}

TEST_F (ParamsTest, LookupFindsBothTreesAndNothingElse)
{
    EXPECT_NE (params.getParameter (ids::maxpoly), nullptr);
    EXPECT_NE (params.getParameter (ids::pitchwheel), nullptr);
    // An empty ID, a misspelling, and the right letters in the wrong case must all miss, as the ID
    // table itself does.
    EXPECT_EQ (params.getParameter (""), nullptr);
    EXPECT_EQ (params.getParameter ("unisonospread"), nullptr);
    EXPECT_EQ (params.getParameter ("mpeenabled"), nullptr);
    // An unknown ID reads as 0 rather than failing.
    EXPECT_EQ (params.getParameterValue ("nosuchparameter"), 0.0f);
}

TEST_F (ParamsTest, ValuesAreNormalisedForHostsAndRangedForListeners)
{
    // getParameterValue gives the 0 to 1 value a host sees, while getParameterValueInRange gives
    // the value on the parameter's own scale.
    EXPECT_NEAR (params.getParameterValue (ids::maxpoly), 5.0f / 11.0f, 1.0e-6f);
    EXPECT_FLOAT_EQ (params.getParameterValueInRange (ids::maxpoly), 5.0f);
    EXPECT_FLOAT_EQ (params.getParameterValue (ids::keytranspose), 0.5f);
    EXPECT_FLOAT_EQ (params.getParameterValueInRange (ids::keytranspose), 12.0f);
    EXPECT_FLOAT_EQ (params.getParameterValue (ids::reverbSize), 0.8f);
}

TEST_F (ParamsTest, HostSeesOnlyTheSeventyFourHostParameters)
{
    // A whole processor is built here because only it exposes the host's list; the fixture's dummy
    // owner does not.
    KivCore core;
    const auto& hostParameters = core.getParameters();
    ASSERT_EQ (hostParameters.size(), 74);

    // Every host parameter carries an ID, so the cast is expected to succeed.
    auto idOf = [] (juce::AudioProcessorParameter* p)
    { return dynamic_cast<juce::AudioProcessorParameterWithID*> (p)->paramID; };
    EXPECT_EQ (idOf (hostParameters.getFirst()), ids::modulation);
    // Index 70 and both ends pin the host order, which hosts use to store automation.
    EXPECT_EQ (idOf (hostParameters[70]), ids::unisonodetune);
    EXPECT_EQ (idOf (hostParameters.getLast()), ids::controlMwLfoDco);
    for (auto* parameter : hostParameters)
        EXPECT_FALSE (Params::isHostless (idOf (parameter))) << idOf (parameter);
}

TEST_F (ParamsTest, RemovingAListenerLeavesNoRegistration)
{
    CountingListener listener;
    params.forEachParameter ([&] (const juce::String& id, juce::AudioParameterFloat&)
                             { params.treeFor (id).addParameterListener (id, &listener); });
    params.removeListenerFromAllParameters (&listener);

    for (auto* id : ids::allParameterIds())
        params.getParameter (*id)->setValueNotifyingHost (0.75f);
    EXPECT_EQ (listener.calls, 0);
}

namespace
{
/** The eight host-less IDs in the order their layout adds them, after the 74 host parameters. */
const juce::String* const hostlessInOrder[] = { &ids::pitchwheel, &ids::modulationwheel, &ids::presetup, &ids::presetdown,
                                                &ids::midiclear, &ids::midilock, &ids::midilearn, &ids::panic };
} // namespace

TEST_F (ParamsTest, WalkOrderIsTheOrderOfTheHashSlots)
{
    // Slot = (h = 31 h + c over the characters, 32 bits) mod 101, slots visited from 0 to 100, the
    // entry added last first within a slot; entries are added host layout first, then host-less.
    juce::StringArray added;
    for (auto* parameter : owner.getParameters())
        added.add (dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter)->paramID);
    for (auto* id : hostlessInOrder)
        added.add (*id);
    // The 74 taken from the owner plus the 8 host-less IDs; anything else means the layouts
    // changed.
    ASSERT_EQ (added.size(), 82);

    auto slotOf = [] (const juce::String& id)
    {
        std::uint32_t h = 0;
        for (auto c : id)
            h = 31u * h + (std::uint32_t) c;
        return h % 101u;
    };
    std::vector<int> order ((size_t) added.size());
    for (int i = 0; i < added.size(); ++i)
        order[(size_t) i] = i;
    std::stable_sort (order.begin(), order.end(), [&] (int a, int b)
                      {
        const auto slotA = slotOf (added[a]), slotB = slotOf (added[b]);
        // Within a slot the higher added index comes first, matching the last-added-first rule;
        // across slots the lower slot number comes first.
        return slotA != slotB ? slotA < slotB : a > b; });
    juce::StringArray expected;
    for (int i : order)
        expected.add (added[i]);

    juce::StringArray walked;
    params.forEachParameter ([&] (const juce::String& id, juce::AudioParameterFloat&)
                             { walked.add (id); });
    EXPECT_EQ (walked, expected);
}

TEST_F (ParamsTest, FlagsOfBothLayouts)
{
    // Only these five host parameters are expected to report themselves as meta parameters.
    const juce::StringArray hostMeta{ ids::arpenabled, ids::miditriggerarp16sync, ids::midiclocksync, ids::hostsync, ids::mpeEnabled };
    for (auto* parameter : owner.getParameters())
    {
        auto* withId = dynamic_cast<juce::AudioParameterFloat*> (parameter);
        ASSERT_NE (withId, nullptr);
        const auto& id = withId->paramID;
        // Every host parameter must have version hint 2, be automatable, not be inverted, and have
        // an empty label.
        EXPECT_EQ (withId->getVersionHint(), 2) << id;
        EXPECT_EQ (withId->isMetaParameter(), hostMeta.contains (id)) << id;
        EXPECT_TRUE (withId->isAutomatable()) << id;
        EXPECT_FALSE (withId->isOrientationInverted()) << id;
        EXPECT_EQ (withId->getLabel(), juce::String()) << id;
    }

    struct Hostless
    {
        const juce::String& id;
        bool meta, automatable;
    };
    // The pitch wheel, modulation wheel and preset arrows are meta but not automatable; midiclear
    // is both; midilock, midilearn and panic are automatable only.
    const Hostless hostless[] = { { ids::pitchwheel, true, false }, { ids::modulationwheel, true, false }, { ids::presetup, true, false }, { ids::presetdown, true, false }, { ids::midiclear, true, true }, { ids::midilock, false, true }, { ids::midilearn, false, true }, { ids::panic, false, true } };
    for (const auto& h : hostless)
    {
        auto* parameter = params.getParameter (h.id);
        ASSERT_NE (parameter, nullptr) << h.id;
        EXPECT_EQ (parameter->getVersionHint(), 2) << h.id;
        EXPECT_EQ (parameter->isMetaParameter(), h.meta) << h.id;
        EXPECT_EQ (parameter->isAutomatable(), h.automatable) << h.id;
        // A host-less parameter must never appear in the owner's list, or a host could see it.
        EXPECT_FALSE (owner.getParameters().contains (parameter)) << h.id;
    }
}

TEST_F (ParamsTest, TextsStayValidForAnyValueAHostMightAsk)
{
    // These are NaN, both infinities, a negative number, a huge number and a denormal-sized value,
    // all of which a host might pass.
    const float odd[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(), -5.0f, 1.0e9f, 1.0e-30f };
    for (auto* id : ids::allParameterIds())
    {
        for (float v : odd)
        {
            const auto text = params.valueText (*id, v);
            EXPECT_TRUE (text.isNotEmpty()) << *id;
            // Non-finite input must not leak through number formatting as "nan" or "inf".
            EXPECT_FALSE (text.containsIgnoreCase ("nan") || text.containsIgnoreCase ("inf")) << *id << ": " << text;
            EXPECT_NE (text, "Unknown") << *id;
        }
    }

    // Values held at the range ends read like the ends.
    EXPECT_EQ (params.valueText (ids::maxpoly, 17.0f), "12");
    EXPECT_EQ (params.valueText (ids::keytranspose, -3.0f), "-12");
}

TEST_F (ParamsTest, RateTextsFollowTheValueAndTheMode)
{
    auto setValue = [this] (const juce::String& id, float normalised)
    { params.getParameter (id)->setValueNotifyingHost (normalised); };

    struct Case
    {
        const juce::String& modeId;
        float mode;
        const juce::String& rateId;
        float rate;
        const char* text;
    };
    // Each row sets a mode parameter and then a rate, and expects the text of that rate in that
    // mode. The arp rate's synced values here are multiples of 1/17.
    const Case cases[] = {
        { ids::lfotriggermode, 0.5f, ids::lforate, 0.5f, "3.09 Hz" },  // "FREE"
        { ids::lfotriggermode, 1.0f, ids::lforate, 1.0f, "20.00 Hz" }, // "NOTE TRIG"
        { ids::lfotriggermode, 0.0f, ids::lforate, 0.5f, "2/1T" },     // "SYNC"
        { ids::lfotriggermode, 0.0f, ids::lforate, 0.0f, "16/1" },
        { ids::lfotriggermode, 0.0f, ids::lforate, 1.0f, "1/16T" },
        { ids::arpsyncenabled, 0.0f, ids::arprate, 0.5f, "5.39 Hz" },
        { ids::arpsyncenabled, 1.0f, ids::arprate, 6.0f / 17.0f, "1/8" },
        { ids::arpsyncenabled, 1.0f, ids::arprate, 9.0f / 17.0f, "1/16" },
    };
    for (const auto& c : cases)
    {
        setValue (c.modeId, c.mode);
        setValue (c.rateId, c.rate);
        EXPECT_EQ (params.currentValueText (c.rateId), c.text) << c.rateId << " " << c.rate;
        // A host asking about another value gets that value's text in the current mode.
        setValue (c.rateId, 0.0f);
        EXPECT_EQ (params.valueText (c.rateId, c.rate), c.text) << c.rateId << " " << c.rate;
    }
}
