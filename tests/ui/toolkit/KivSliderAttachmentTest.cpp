/*
 * Tests `KivSliderAttachment`, which binds a slider to a parameter of the tree and reports to a
 * display. Construction copies the parameter value into the slider and registers the attachment as
 * the slider's show-on-display callback without telling the display. Hovering sends one `show` per
 * mouse entry. Each value change, whether from the slider, the host or a drag, sends an `update`.
 * Destroying the attachment removes the callback and every link between slider, parameter and
 * display.
 */
#include <gtest/gtest.h>

#include "processor/ParameterIds.h"
#include "support/DisplayAwareSlider.h"
#include "support/RecordingDisplay.h"
#include "support/UiFixture.h"
#include "ui/toolkit/KivSliderAttachment.h"

namespace
{
class KivSliderAttachmentTest : public UiFixture
{
protected:
    KivSliderAttachmentTest()
    {
        slider.setSize (20, 120);
        // The cutoff starts at 0.25 before any attachment exists, so binding must pull this value
        // into the slider.
        parameter().setValueNotifyingHost (0.25f);
    }

    juce::AudioProcessorValueTreeState& tree() { return *processor().getParams().treeState; }
    juce::RangedAudioParameter& parameter() { return *tree().getParameter (ParameterIds::filtercutoff); }

    // Records each call as a kind, an id and a value, so the tests can check both the order and
    // the content.
    RecordingDisplay display;
    DisplayAwareSlider slider;
};
} // namespace

TEST_F (KivSliderAttachmentTest, ConstructionBindsWithoutTellingTheDisplay)
{
    KivSliderAttachment attachment (&display, tree(), ParameterIds::filtercutoff, slider);
    EXPECT_TRUE (display.calls.empty());
    EXPECT_DOUBLE_EQ (slider.getValue(), 0.25);
    EXPECT_EQ (slider.getShowOnDisplayCallback(), &attachment);
}

TEST_F (KivSliderAttachmentTest, HoverShowsTheParameterOncePerEntry)
{
    KivSliderAttachment attachment (&display, tree(), ParameterIds::filtercutoff, slider);
    mouseEnter (slider);
    mouseMove (slider, { 5.0f, 5.0f });
    mouseMove (slider, { 6.0f, 50.0f });

    // Two moves after one entry still make a single `show` call carrying the current value.
    ASSERT_EQ (display.calls.size(), 1u);
    EXPECT_EQ (display.calls[0].kind, RecordingDisplay::Kind::show);
    EXPECT_EQ (display.calls[0].first, ParameterIds::filtercutoff);
    EXPECT_FLOAT_EQ (display.calls[0].value, 0.25f);
}

TEST_F (KivSliderAttachmentTest, EveryValueChangeIsReportedWhateverItsSource)
{
    KivSliderAttachment attachment (&display, tree(), ParameterIds::filtercutoff, slider);

    const struct
    {
        const char* source;
        std::function<void()> change;
        float expected;
    } cases[] = {
        { "slider", [&]
          { slider.setValue (0.5, juce::sendNotificationSync); },
          0.5f },
        { "host", [&]
          { parameter().setValueNotifyingHost (0.75f); },
          0.75f },
        { "drag", [&]
          { drag (slider, { 10.0f, 60.0f }, { 10.0f, 20.0f }, 4); },
          -1.0f },
    };

    for (const auto& c : cases)
    {
        display.calls.clear();
        c.change();
        ASSERT_FALSE (display.calls.empty()) << c.source;
        for (const auto& call : display.calls)
        {
            EXPECT_EQ (call.kind, RecordingDisplay::Kind::update) << c.source;
            EXPECT_EQ (call.first, ParameterIds::filtercutoff) << c.source;
        }
        EXPECT_FLOAT_EQ (display.calls.back().value, (float) slider.getValue()) << c.source;
        // Slider and host changes must produce exactly one report with the expected value.
        if (c.expected >= 0.0f)
        {
            EXPECT_EQ (display.calls.size(), 1u) << c.source;
            EXPECT_FLOAT_EQ (display.calls.back().value, c.expected) << c.source;
        }
    }
    // The drag moved the slider up from 0.75 one report per distinct value.
    EXPECT_GT (parameter().getValue(), 0.75f);
}

TEST_F (KivSliderAttachmentTest, UnknownParameterLeavesTheSliderUnboundButStillReports)
{
    static const juce::String unknown{ "nosuchparameter" };
    // The slider keeps its own 0 to 10 range, since there is no parameter to bind to.
    slider.setRange (0.0, 10.0);
    slider.setValue (3.0, juce::dontSendNotification);
    KivSliderAttachment attachment (&display, tree(), unknown, slider);

    slider.setValue (4.0, juce::sendNotificationSync);
    mouseEnter (slider);
    // The value change gives an `update` and the entry gives a `show` carrying the raw slider
    // value 4, while the cutoff parameter stays at 0.25.
    ASSERT_EQ (display.calls.size(), 2u);
    EXPECT_EQ (display.calls[0].kind, RecordingDisplay::Kind::update);
    EXPECT_EQ (display.calls[1].kind, RecordingDisplay::Kind::show);
    EXPECT_EQ (display.calls[1].first, unknown);
    EXPECT_FLOAT_EQ (display.calls[1].value, 4.0f);
    EXPECT_FLOAT_EQ (parameter().getValue(), 0.25f);
}

TEST_F (KivSliderAttachmentTest, DestroyedAttachmentLeavesNoCallbackOrListenerBehind)
{
    {
        KivSliderAttachment attachment (&display, tree(), ParameterIds::filtercutoff, slider);
    }
    // After destruction the slider no longer points at the attachment, and mouse, slider and host
    // changes reach neither the parameter, the slider nor the display.
    EXPECT_EQ (slider.getShowOnDisplayCallback(), nullptr);
    mouseEnter (slider);
    slider.setValue (0.9, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (parameter().getValue(), 0.25f);
    parameter().setValueNotifyingHost (0.1f);
    EXPECT_NEAR (slider.getValue(), 0.9, 1.0e-6);
    EXPECT_TRUE (display.calls.empty());
}
