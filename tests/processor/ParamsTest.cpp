#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "processor/KivCore.h"
#include "processor/ParameterIds.h"
#include "processor/Params.h"

namespace ids = ParameterIds;

namespace
{
struct CountingListener : juce::AudioProcessorValueTreeState::Listener
{
    void parameterChanged (const juce::String&, float) override { ++calls; }
    int calls = 0;
};
} // namespace

class ParamsTest : public testing::Test
{
protected:
    AudioProcessorDummy owner;
    Params params{ owner };
};

TEST_F (ParamsTest, StartsWithEveryParameterAndAnEmptyProgram)
{
    EXPECT_EQ (params.parametersById.size(), 82);
    EXPECT_EQ (params.programName.get(), "Startup");
    EXPECT_TRUE (params.currentPresetPath.get().isEmpty());
    EXPECT_FALSE (params.midiMap.learnEnabled.load());
    EXPECT_TRUE (params.midiMap.getLastParameterId().isEmpty());
    for (int cc = 0; cc < 128; ++cc)
        EXPECT_TRUE (params.midiMap.getParameterId (cc).isEmpty());

    // Every ID of the table resolves, in the tree it belongs to.
    for (auto* id : ids::allParameterIds())
    {
        auto* parameter = params.getParameter (*id);
        ASSERT_NE (parameter, nullptr) << *id;
        EXPECT_EQ (params.treeFor (*id).getParameter (*id), parameter) << *id;
    }
}

TEST_F (ParamsTest, LookupFindsBothTreesAndNothingElse)
{
    EXPECT_NE (params.getParameter (ids::maxpoly), nullptr);
    EXPECT_NE (params.getParameter (ids::pitchwheel), nullptr);
    EXPECT_EQ (params.getParameter (""), nullptr);
    EXPECT_EQ (params.getParameter ("unisonospread"), nullptr);
    EXPECT_EQ (params.getParameter ("mpeenabled"), nullptr);
    EXPECT_EQ (params.getParameterValue ("nosuchparameter"), 0.0f);
}

TEST_F (ParamsTest, ValuesAreNormalisedForHostsAndRangedForListeners)
{
    EXPECT_NEAR (params.getParameterValue (ids::maxpoly), 5.0f / 11.0f, 1.0e-6f);
    EXPECT_FLOAT_EQ (params.getParameterValueInRange (ids::maxpoly), 5.0f);
    EXPECT_FLOAT_EQ (params.getParameterValue (ids::keytranspose), 0.5f);
    EXPECT_FLOAT_EQ (params.getParameterValueInRange (ids::keytranspose), 12.0f);
    EXPECT_FLOAT_EQ (params.getParameterValue (ids::reverbSize), 0.8f);
}

TEST_F (ParamsTest, HostSeesOnlyTheSeventyFourHostParameters)
{
    KivCore core;
    const auto& hostParameters = core.getParameters();
    ASSERT_EQ (hostParameters.size(), 74);

    auto idOf = [] (juce::AudioProcessorParameter* p)
    { return dynamic_cast<juce::AudioProcessorParameterWithID*> (p)->paramID; };
    EXPECT_EQ (idOf (hostParameters.getFirst()), ids::modulation);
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

TEST_F (ParamsTest, WalkOrderIsFixed)
{
    juce::StringArray first, second;
    params.forEachParameter ([&] (const juce::String& id, juce::AudioParameterFloat&)
                             { first.add (id); });
    AudioProcessorDummy otherOwner;
    Params other (otherOwner);
    other.forEachParameter ([&] (const juce::String& id, juce::AudioParameterFloat&)
                            { second.add (id); });
    EXPECT_EQ (first.size(), 82);
    EXPECT_EQ (first, second);
}

TEST_F (ParamsTest, TextsStayValidForAnyValueAHostMightAsk)
{
    const float odd[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(), -5.0f, 1.0e9f, 1.0e-30f };
    params.lfoRateText.set ("1.00 Hz"); // the engine's texts, not the value, make these two
    params.arpRateText.set ("1/8");

    for (auto* id : ids::allParameterIds())
    {
        for (float v : odd)
        {
            const auto text = params.valueText (*id, v);
            EXPECT_TRUE (text.isNotEmpty()) << *id;
            EXPECT_FALSE (text.containsIgnoreCase ("nan") || text.containsIgnoreCase ("inf")) << *id << ": " << text;
            EXPECT_NE (text, "Unknown") << *id;
        }
    }

    // Values held at the range ends read like the ends.
    EXPECT_EQ (params.valueText (ids::maxpoly, 17.0f), "12");
    EXPECT_EQ (params.valueText (ids::keytranspose, -3.0f), "-12");
}

TEST_F (ParamsTest, RateTextsAreWhatTheEngineLastWrote)
{
    params.lfoRateText.set ("2.50 Hz");
    params.arpRateText.set ("1/16");
    EXPECT_EQ (params.valueText (ids::lforate, 0.1f), "2.50 Hz");
    EXPECT_EQ (params.valueText (ids::lforate, 0.9f), "2.50 Hz");
    EXPECT_EQ (params.valueText (ids::arprate, 0.3f), "1/16");
}
