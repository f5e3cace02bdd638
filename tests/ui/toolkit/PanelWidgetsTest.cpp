/*
 * Tests the panel widgets: meter bar painting, the combo box plate and arrow, the preset box
 * layout, and its arrow buttons. The arrows set hostless parameters to 1 while pressed and back to
 * 0 on release. The box also sets the parameter back to 0 when it is destroyed mid-press. Paint
 * checks compare pixels against exact colours, so they depend on the colours each widget uses for
 * level, track, gap and plate.
 */
#include <gtest/gtest.h>

#include "processor/ParameterIds.h"
#include "support/UiFixture.h"
#include "ui/toolkit/KivComboBox.h"
#include "ui/toolkit/KivMeterComponent.h"
#include "ui/toolkit/PresetComponent.h"

namespace
{
class PanelWidgets : public UiFixture
{
protected:
    // Reads from the tree that holds no host parameters, where the preset arrow parameters are
    // checked.
    float hostless (const juce::String& id) { return processor().getParams().treeStateNoHost->getParameter (id)->getValue(); }
};

/** Length of the run of level-coloured pixels from the left in a row. */
int barLength (const juce::Image& image, int row)
{
    int n = 0;
    // Stops at the first pixel that is not exactly the bar colour, so the result is the lit length
    // from the left edge.
    while (n < image.getWidth() && image.getPixelAt (n, row) == juce::Colour (0xff999999))
        ++n;
    return n;
}
} // namespace

TEST_F (PanelWidgets, MeterBarsTable)
{
    KivMeterComponent meter;
    meter.setBounds (0, 0, 101, 20);
    EXPECT_TRUE (meter.isOpaque());

    struct Case
    {
        float left, right;
        int leftLength, rightLength;
    };
    // 0.5 × 101 gives 50 and 0.25 × 101 gives 25. Out-of-range levels are clamped to 101 and 0.
    const Case cases[] = { { 0.0f, 1.0f, 0, 101 }, { 0.5f, 0.25f, 50, 25 }, { 1.5f, -1.0f, 101, 0 } };
    for (const auto& c : cases)
    {
        meter.leftLevel = c.left;
        meter.rightLevel = c.right;
        const auto image = paint (meter);
        // Bars of 9 rows at y 0 and y 11, two rows of background between them.
        for (int row : { 0, 8 })
            EXPECT_EQ (barLength (image, row), c.leftLength) << row;
        for (int row : { 11, 19 })
            EXPECT_EQ (barLength (image, row), c.rightLength) << row;
        // Rows 9 and 10 are the gap between the two bars.
        EXPECT_EQ (image.getPixelAt (100, 9), juce::Colour (0xff232323));
        EXPECT_EQ (image.getPixelAt (100, 10), juce::Colour (0xff232323));
        // The last column of the left bar shows the unlit track colour only when the bar stops
        // short of it.
        if (c.leftLength < 101)
        {
            EXPECT_EQ (image.getPixelAt (100, 4), juce::Colour (0xff353535));
        }
    }
}

TEST_F (PanelWidgets, ComboBoxWithoutSelectionShowsPlateAndArrowOnly)
{
    KivComboBox box;
    box.baseColour = juce::Colour (0xff1c1c1e);
    box.textColour = juce::Colour (0xffaaaaaa);
    box.addItem ("SINE", 1);
    box.setBounds (0, 0, 80, 18);

    // The plate colour is the base colour moved 20% toward the text colour. In the text region,
    // any pixel not equal to the plate counts as text.
    const auto plate = box.baseColour.interpolatedWith (box.textColour, 0.2f);
    auto image = paint (box);
    int textPixels = 0;
    for (int y = 2; y < 16; ++y)
        for (int x = 4; x < 68; ++x)
            textPixels += image.getPixelAt (x, y) != plate ? 1 : 0;
    EXPECT_EQ (textPixels, 0);
    // x 74 is 6 pixels from the right edge, inside the arrow drawn in the text colour.
    EXPECT_EQ (image.getPixelAt (80 - 6, 7), box.textColour); // inside the triangle

    box.setSelectedId (1, juce::dontSendNotification);
    image = paint (box);
    textPixels = 0;
    for (int y = 2; y < 16; ++y)
        for (int x = 4; x < 68; ++x)
            textPixels += image.getPixelAt (x, y) != plate ? 1 : 0;
    // Once an item is selected, its text changes more than 10 pixels of the same region.
    EXPECT_GT (textPixels, 10);
}

TEST_F (PanelWidgets, PresetBoxGeometry)
{
    PresetComponent box (processor(), nullptr, nullptr);
    box.setBounds (0, 0, 260, 26);
    EXPECT_EQ (box.getDownButton().getBounds(), juce::Rectangle<int> (0, 0, 26, 26));
    EXPECT_EQ (box.getUpButton().getBounds(), juce::Rectangle<int> (234, 0, 26, 26));
    // At 260 × 26 the square arrows sit at both ends, and the name field spans x 25 to 235,
    // overlapping each arrow by one pixel.
    EXPECT_EQ (box.getNameField().getBounds(), juce::Rectangle<int> (25, 0, 210, 26));
    EXPECT_TRUE (box.getDownButton().isPointingLeft());
    EXPECT_FALSE (box.getUpButton().isPointingLeft());
    // The plate colour is a light grey moved 80% toward the dark base.
    EXPECT_EQ (box.getPlateColour(), juce::Colour (0xff969696).interpolatedWith (juce::Colour (0xff1c1c1e), 0.8f));
    EXPECT_EQ (paint (box).getPixelAt (130, 2), box.getPlateColour());
}

TEST_F (PanelWidgets, PresetArrowsHoldTheirParameterWhilePressed)
{
    PresetComponent box (processor(), nullptr, nullptr);
    box.setBounds (0, 0, 260, 26);

    struct Case
    {
        KivArrowButton* arrow;
        const juce::String* id;
    };
    for (auto c : { Case{ &box.getDownButton(), &ParameterIds::presetdown }, Case{ &box.getUpButton(), &ParameterIds::presetup } })
    {
        SCOPED_TRACE (*c.id);
        auto& arrow = *c.arrow;
        // Each press sets the arrow's hostless parameter to 1.
        arrow.mouseDown (mouseAt (arrow, centreOf (arrow), juce::ModifierKeys::leftButtonModifier));
        EXPECT_EQ (hostless (*c.id), 1.0f);
        // Releasing the mouse outside the arrow still returns the parameter to 0.
        arrow.mouseUp (mouseAt (arrow, { -40.0f, 5.0f }, {}, 1, centreOf (arrow))); // released off the arrow
        EXPECT_EQ (hostless (*c.id), 0.0f);
    }
}

TEST_F (PanelWidgets, PresetBoxClosedWithAnArrowHeldLetsItGo)
{
    auto box = std::make_unique<PresetComponent> (processor(), nullptr, nullptr);
    box->setBounds (0, 0, 260, 26);
    auto& arrow = box->getUpButton();
    arrow.mouseDown (mouseAt (arrow, centreOf (arrow), juce::ModifierKeys::leftButtonModifier));
    ASSERT_EQ (hostless (ParameterIds::presetup), 1.0f);
    // Destroying the box while the arrow is held must return the parameter to 0.
    box.reset();
    EXPECT_EQ (hostless (ParameterIds::presetup), 0.0f);
}

TEST_F (PanelWidgets, NameFieldShowsTheProgramName)
{
    PresetComponent box (processor(), nullptr, nullptr);
    // The name field starts from the processor's program name, and `setPresetName` changes what it
    // reports.
    EXPECT_EQ (box.getNameField().getPresetName(), processor().getParams().programName.get());
    box.getNameField().setPresetName ("Warm Pad");
    EXPECT_EQ (box.getNameField().getPresetName(), "Warm Pad");
}
