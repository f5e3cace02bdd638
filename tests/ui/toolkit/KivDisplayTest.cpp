/*
 * Tests the parameter readout: protocol calls are only stored until `timerCallback` copies them
 * into the name and value texts, and free text stays until the next `showParameter`. Each test
 * drives the display and then calls `timerCallback` by hand before checking texts or pixels. Texts
 * are compared against the processor's own parameter objects: the name is `getName (50)` plus a
 * colon and the value is `getText (value, 20)`. Painting checks diff two renders pixel by pixel in
 * an area, so they only prove where something changed.
 */
#include <gtest/gtest.h>

#include "processor/ParameterIds.h"
#include "support/UiFixture.h"
#include "ui/toolkit/KivDisplay.h"

namespace
{
class KivDisplayTest : public UiFixture
{
protected:
    // The plate test samples (96, 40), which is the centre of this 192 × 80 size, and (2, 40) near
    // its left edge.
    KivDisplayTest() { display.setSize (192, 80); }

    // The lookup result is dereferenced without a check, so this helper must only be given ids
    // that the processor's parameter map holds.
    juce::AudioProcessorParameter& parameter (const juce::String& id) { return *processor().getParams().parametersById[id]; }

    /** Pixels that differ between two paintings of the same size inside an area. */
    static int differingPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
    {
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                n += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
        return n;
    }

    // Built from the fixture's processor, which supplies the parameters and the program name the
    // display reads.
    KivDisplay display{ processor() };
};
} // namespace

TEST_F (KivDisplayTest, ProtocolCallsOnlyStoreUntilTheTimerRuns)
{
    // The ten updates end at 0.05 × 10 = 0.5, so after the timer the value text must show 0.5
    // rather than the 0.1 passed to `showParameter`.
    display.showParameter (ParameterIds::filtercutoff, 0.1f);
    for (int i = 1; i <= 10; ++i)
        display.updateParameter (ParameterIds::filtercutoff, 0.05f * (float) i);
    // Nothing has been copied to the texts yet, because no timer tick has run.
    EXPECT_TRUE (display.getNameText().isEmpty());

    display.timerCallback();
    auto& cutoff = parameter (ParameterIds::filtercutoff);
    EXPECT_EQ (display.getNameText(), cutoff.getName (50) + ":");
    EXPECT_EQ (display.getValueText(), cutoff.getText (0.5f, 20));
    EXPECT_NE (display.getValueText(), cutoff.getText (0.1f, 20));
}

TEST_F (KivDisplayTest, HostAndHostlessParametersAreLookedUpByTheirIds)
{
    const struct
    {
        const juce::String& id;
        float value;
    } cases[] = { { ParameterIds::filterresonance, 0.3f }, { ParameterIds::pitchwheel, 0.75f }, { ParameterIds::modulationwheel, 0.2f } };

    // Each case sets a new parameter, so the texts checked after each tick belong to that case
    // alone.
    for (const auto& c : cases)
    {
        display.showParameter (c.id, c.value);
        display.timerCallback();
        auto& p = parameter (c.id);
        EXPECT_EQ (display.getNameText(), p.getName (50) + ":") << c.id;
        EXPECT_EQ (display.getValueText(), p.getText (c.value, 20)) << c.id;
        EXPECT_FALSE (display.getValueText().isEmpty()) << c.id;
    }
    // The last case leaves the modulation wheel shown, and its name is checked against a literal
    // as well.
    EXPECT_EQ (display.getNameText(), "modulation wheel:");
}

TEST_F (KivDisplayTest, OnlyTheShownParameterUpdatesAndUnknownIdsKeepTheTexts)
{
    display.showParameter (ParameterIds::filtercutoff, 0.2f);
    display.timerCallback();
    const auto shown = display.getValueText();

    display.showParameter (ParameterIds::filtercutoff, 0.2f);
    // The update names a parameter other than the shown one, so the tick must keep the cutoff text
    // unchanged.
    display.updateParameter (ParameterIds::filterresonance, 0.9f);
    display.timerCallback();
    EXPECT_EQ (display.getValueText(), shown);

    // An id with no parameter behind it changes neither text, and the name stays that of the
    // cutoff.
    display.showParameter ("nosuchparameter", 0.9f);
    display.timerCallback();
    EXPECT_EQ (display.getValueText(), shown);
    EXPECT_EQ (display.getNameText(), parameter (ParameterIds::filtercutoff).getName (50) + ":");
}

TEST_F (KivDisplayTest, FreeTextHoldsUntilTheNextShowParameter)
{
    display.showParameter (ParameterIds::filtercutoff, 0.2f);
    // `showText` adds the colon to the name itself, and the following update for the shown cutoff
    // does not displace the free text.
    display.showText ("X", "Y");
    display.updateParameter (ParameterIds::filtercutoff, 0.7f);
    display.timerCallback();
    EXPECT_EQ (display.getNameText(), "X:");
    EXPECT_EQ (display.getValueText(), "Y");

    // Only a new `showParameter` returns the display to parameter texts.
    display.showParameter (ParameterIds::filtercutoff, 0.7f);
    display.timerCallback();
    EXPECT_EQ (display.getValueText(), parameter (ParameterIds::filtercutoff).getText (0.7f, 20));
}

TEST_F (KivDisplayTest, FollowsTheProgramNameWithoutAnyProtocolCall)
{
    // Setting the processor's program name alone is enough; the tick reads it with no protocol
    // call.
    processor().getParams().programName.set ("Night Pad");
    display.timerCallback();
    EXPECT_EQ (display.getProgramName(), "Night Pad");
}

TEST_F (KivDisplayTest, ShortLayoutBelow31PixelsShowsTheValueOnTheRight)
{
    processor().getParams().programName.set ("P");
    display.timerCallback();

    for (int height : { 30, 31 })
    {
        // A fresh readout for each height, so the value shown in one pass cannot leak into the
        // other.
        KivDisplay readout (processor());
        readout.setSize (200, height);
        readout.timerCallback();
        // Painted before any parameter is shown, so the diff isolates what the shown value adds.
        const auto blank = paint (readout);
        readout.showParameter (ParameterIds::filtercutoff, 0.5f);
        readout.timerCallback();
        const auto shown = paint (readout);

        // The right third holds the value only in the one-line layout; the tall one puts it at y 47.
        const juce::Rectangle<int> right (140, 0, 50, height);
        if (height < KivDisplay::tallLayoutHeight)
            EXPECT_GT (differingPixels (blank, shown, right), 10) << height;
        else
            EXPECT_EQ (differingPixels (blank, shown, right), 0) << height;
    }
}

TEST_F (KivDisplayTest, EmptyNameShowsTheProgramNameOnTheLeftInTheShortLayout)
{
    // The 22-pixel height selects the short layout. The "before" painting has no program name set,
    // so the diff shows where the name lands.
    display.setSize (200, 22);
    const auto before = paint (display);
    processor().getParams().programName.set ("Warm Brass");
    display.timerCallback();
    const auto after = paint (display);
    // The left area must change and the right area, where the short layout puts values, must stay
    // as it was.
    EXPECT_GT (differingPixels (before, after, { 10, 0, 110, 22 }), 30);
    EXPECT_EQ (differingPixels (before, after, { 130, 0, 70, 22 }), 0);
}

TEST_F (KivDisplayTest, PaintsAnOpaquePlateWithASoftInnerEdge)
{
    const auto image = paint (display);
    EXPECT_TRUE (display.isOpaque());
    const auto centre = image.getPixelAt (96, 40);
    const auto edge = image.getPixelAt (2, 40);
    EXPECT_EQ (centre.getAlpha(), 0xff);
    // More green than red at the centre, and a darker left edge than centre, is what makes the
    // inner edge soft.
    EXPECT_GT (centre.getGreen(), centre.getRed());
    EXPECT_LT (edge.getBrightness(), centre.getBrightness());
}
