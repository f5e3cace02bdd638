/*
 * Tests the toolkit's buttons: four momentary kinds built by makeMomentary and bound to a
 * WidgetParameters toggle through ButtonAttachment, and also icon colours and hover, SVG parsing,
 * the image toggle key and lamp, and keyboard focus around arrow buttons. press and releaseAt call
 * the mouse handlers directly, so most tests need no window; the arrow focus test puts its parent
 * on the desktop and drives that parent's peer instead. The momentary checks count onClick calls,
 * state changes and parameter value changes, and require the parameter gesture to be closed after
 * each release.
 */
#include <gtest/gtest.h>

#include "WidgetTestSupport.h"
#include "support/MessageLoop.h"
#include "support/UiFixture.h"
#include "support/VirtualDisplay.h"
#include "ui/toolkit/ImageToggleButton.h"
#include "ui/toolkit/KivArrowButton.h"
#include "ui/toolkit/KivButton.h"
#include "ui/toolkit/KivIconButtonComponent.h"
#include "ui/toolkit/KivIcons.h"
#include "ui/toolkit/KivMomentaryPress.h"
#include "ui/toolkit/KivTextButtonComponent.h"

namespace
{
class ButtonWidgets : public UiFixture
{
protected:
    static void press (juce::Component& c) { c.mouseDown (mouseAt (c, centreOf (c), juce::ModifierKeys::leftButtonModifier)); }
    // Sends mouseUp at p with the button's centre as the press point, so a p outside the bounds
    // stands for dragging off before letting go.
    static void releaseAt (juce::Component& c, juce::Point<float> p) { c.mouseUp (mouseAt (c, p, {}, 1, centreOf (c))); }

    // The parameter tree the attachments bind to, with a counter of value changes and a way to see
    // whether a gesture is still open.
    WidgetParameters parameters;
};

// Kind 0 is a text button, 1 a KivButton, 2 the save icon, and any other kind an arrow, whose
// setupArrow gets true only for kind 3. The trailing true is the momentary flag, the same argument
// the icon colour cases pass as c.momentary.
std::unique_ptr<juce::Button> makeMomentary (int kind)
{
    switch (kind)
    {
        case 0: return std::make_unique<KivTextButtonComponent> ("MIDI LEARN", true);
        case 1: return std::make_unique<KivButton> ("RANDOM", true);
        case 2: return std::make_unique<KivIconButtonComponent> (KivIcons::save(), KivIcons::panelOnColour, KivIcons::panelOffColour, true);
        default:
        {
            auto arrow = std::make_unique<KivArrowButton>();
            arrow->setupArrow (kind == 3);
            return arrow;
        }
    }
}
} // namespace

TEST_F (ButtonWidgets, MomentaryButtonsAreOnOnlyWhileHeld)
{
    // Stops before kind 4, so only the arrow set up with true is covered here.
    for (int kind = 0; kind < 4; ++kind)
    {
        for (bool dragOff : { false, true })
        {
            SCOPED_TRACE (testing::Message() << "kind " << kind << (dragOff ? ", released outside" : ""));
            auto button = makeMomentary (kind);
            button->setBounds (0, 0, 40, 24);
            // Binding after setBounds and before the counters are reset keeps the attachment's own
            // setup out of the counts.
            juce::AudioProcessorValueTreeState::ButtonAttachment attachment (parameters.tree, WidgetIds::toggle, *button);
            int clicks = 0, stateChanges = 0;
            button->onClick = [&]
            { ++clicks; };
            button->onStateChange = [&]
            { ++stateChanges; };
            parameters.valueChanges = 0;

            press (*button);
            EXPECT_TRUE (button->getToggleState());
            EXPECT_EQ (parameters.value (WidgetIds::toggle), 1.0f);

            // Either release point must turn the button off, so dragging off a held button does
            // not leave it on.
            releaseAt (*button, dragOff ? juce::Point<float> (300.0f, -50.0f) : centreOf (*button));
            EXPECT_FALSE (button->getToggleState());
            EXPECT_EQ (parameters.value (WidgetIds::toggle), 0.0f);
            // One click on the press and one on the release, matching two value changes: 1, then
            // 0.
            EXPECT_EQ (clicks, 2);
            EXPECT_GE (stateChanges, 2);
            EXPECT_EQ (parameters.valueChanges, 2);
            // The press and the release each close their parameter gesture, so none is left open
            // for the host.
            EXPECT_FALSE (parameters.gestureOpen());
        }
    }
}

TEST_F (ButtonWidgets, DisabledMomentaryButtonsTakeNoPressButAHeldOneIsStillReleased)
{
    // Kind 4 adds the arrow set up with false.
    for (int kind = 0; kind < 5; ++kind)
    {
        SCOPED_TRACE (testing::Message() << "kind " << kind);
        auto button = makeMomentary (kind);
        button->setBounds (0, 0, 40, 24);
        juce::AudioProcessorValueTreeState::ButtonAttachment attachment (parameters.tree, WidgetIds::toggle, *button);
        int clicks = 0;
        button->onClick = [&]
        { ++clicks; };
        parameters.valueChanges = 0;

        // A disabled button takes no press, so nothing reaches the callback or the parameter.
        button->setEnabled (false);
        press (*button);
        EXPECT_FALSE (button->getToggleState());
        releaseAt (*button, centreOf (*button));
        EXPECT_EQ (clicks, 0);
        EXPECT_EQ (parameters.valueChanges, 0);
        EXPECT_FALSE (parameters.gestureOpen());

        // Disabled while held (as the status tick may do to an undo icon): the release still lets go.
        button->setEnabled (true);
        press (*button);
        ASSERT_TRUE (button->getToggleState());
        // Disabled while held, the release must still set the value back to 0; otherwise the
        // parameter would stay at 1.
        button->setEnabled (false);
        releaseAt (*button, centreOf (*button));
        EXPECT_FALSE (button->getToggleState());
        EXPECT_EQ (parameters.value (WidgetIds::toggle), 0.0f);
        EXPECT_EQ (clicks, 2);
    }
}

TEST_F (ButtonWidgets, HeldButtonsAreReleasedWhenTheirOwnerLetsGo)
{
    juce::Component owner;
    auto button = makeMomentary (2);
    owner.addAndMakeVisible (*button);
    button->setBounds (0, 0, 24, 24);
    juce::AudioProcessorValueTreeState::ButtonAttachment attachment (parameters.tree, WidgetIds::toggle, *button);
    press (*button);
    ASSERT_EQ (parameters.value (WidgetIds::toggle), 1.0f);

    // Called on the owner, it releases held buttons among that owner's children and sets their
    // parameter back to 0.
    KivMomentaryPress::releaseAllHeld (owner);
    EXPECT_FALSE (button->getToggleState());
    EXPECT_EQ (parameters.value (WidgetIds::toggle), 0.0f);
}

TEST_F (ButtonWidgets, TextButtonTogglesAndMixesItsPlate)
{
    KivTextButtonComponent button ("POLY", false);
    button.setBounds (0, 0, 60, 22);
    button.setVisible (true);
    // The plate is a mix of these two greys: 0.8 toward the dark one when off and 0.3 when on.
    const auto off = juce::Colour (0xffa0a0a0), on = juce::Colour (0xff1c1c1e);

    EXPECT_EQ (button.getPlateColour(), off.interpolatedWith (on, 0.8f));
    click (button);
    EXPECT_TRUE (button.getToggleState());
    EXPECT_EQ (button.getPlateColour(), off.interpolatedWith (on, 0.3f));
    // (2, 11) lies beside the text, where only the plate shows.
    EXPECT_EQ (paint (button).getPixelAt (2, 11), off.interpolatedWith (on, 0.3f)); // beside the text
    click (button);
    EXPECT_FALSE (button.getToggleState());
}

TEST_F (ButtonWidgets, IconColoursAtRestPressedAndUnderThePointer)
{
    // The panel's icons are dim at rest and bright when pressed; the browser's are blue when on.
    struct Case
    {
        juce::Colour on, off, hover;
        bool momentary;
    };
    // A momentary panel icon, and a latching icon with a blue on colour. Each hover colour is the
    // one hoverColourFor derives from that case's on colour.
    const Case cases[] = {
        { KivIcons::panelOnColour, KivIcons::panelOffColour, juce::Colour (0xffc2c2c2), true },
        { juce::Colour (0xff0ba9e3), juce::Colour (0xff3d3d3d), juce::Colour (0xff50c1eb), false },
    };
    for (const auto& c : cases)
    {
        KivIconButtonComponent icon (KivIcons::file(), c.on, c.off, c.momentary);
        icon.setBounds (0, 0, 24, 24);
        const auto sample = [&]
        { return paint (icon).getPixelAt (8, 16); }; // inside the sheet

        EXPECT_EQ (sample(), c.off);
        mouseEnter (icon);
        EXPECT_TRUE (icon.isShowingHover());
        EXPECT_EQ (sample(), c.hover);
        EXPECT_EQ (KivIconButtonComponent::hoverColourFor (c.on), c.hover);

        if (c.momentary)
        {
            // Pressing drops the hover look and shows the on colour until the release.
            press (icon);
            EXPECT_FALSE (icon.isShowingHover());
            EXPECT_EQ (sample(), c.on);
            releaseAt (icon, centreOf (icon));
            EXPECT_EQ (sample(), c.off);
        }
        else
        {
            icon.setVisible (true);
            click (icon);
            EXPECT_EQ (sample(), c.on);
        }

        // Hovering an icon that is on changes nothing.
        icon.setToggleState (true, juce::dontSendNotification);
        mouseEnter (icon);
        EXPECT_FALSE (icon.isShowingHover());
        EXPECT_EQ (sample(), c.on);
    }
}

TEST_F (ButtonWidgets, DisabledIconNeverShowsHover)
{
    juce::Component parent;
    KivIconButtonComponent icon (KivIcons::undo(), KivIcons::panelOnColour, KivIcons::panelOffColour, true);
    parent.addAndMakeVisible (icon);
    // Disabling the parent is enough to stop hover on the child icon.
    parent.setEnabled (false);
    mouseEnter (icon);
    EXPECT_FALSE (icon.isShowingHover());
    EXPECT_TRUE (icon.isShowingOff());
}

TEST_F (ButtonWidgets, UnparsableSvgGivesAWorkingButtonWithoutIcon)
{
    // Empty text, broken XML, a non-SVG root and an unclosed svg element. Each must still give a
    // button that toggles and paints nothing at its centre.
    for (const char* svg : { "", "not xml <", "<html><body/></html>", "<svg xmlns=\"http://www.w3.org/2000/svg\">" })
    {
        SCOPED_TRACE (svg);
        KivIconButtonComponent icon (svg, KivIcons::panelOnColour, KivIcons::panelOffColour, true);
        icon.setBounds (0, 0, 24, 24);
        EXPECT_FALSE (icon.hasIcon());
        mouseEnter (icon);
        press (icon);
        EXPECT_TRUE (icon.getToggleState());
        releaseAt (icon, centreOf (icon));
        EXPECT_FALSE (icon.getToggleState());
        EXPECT_EQ (paint (icon).getPixelAt (12, 12).getAlpha(), 0);
    }
}

TEST_F (ButtonWidgets, EveryIconParsesAndRecolours)
{
    for (auto* icon : { KivIcons::file(), KivIcons::save(), KivIcons::undo(), KivIcons::redo(), KivIcons::star(), KivIcons::search(),
                        KivIcons::copy(), KivIcons::remove() })
    {
        const auto xml = juce::XmlDocument::parse (icon);
        ASSERT_NE (xml, nullptr);
        auto drawable = juce::Drawable::createFromSVG (*xml);
        ASSERT_NE (drawable, nullptr);
        const auto bounds = drawable->getDrawableBounds();
        // Icons are wider than 12 units and stay within a 24-unit box.
        EXPECT_GT (bounds.getWidth(), 12.0f);
        EXPECT_LE (bounds.getRight(), 24.0f);
        // replaceColour returns true only if black was found to replace, so each icon must be
        // drawn in black to be recoloured.
        EXPECT_TRUE (drawable->replaceColour (juce::Colours::black, juce::Colours::red));
    }
}

TEST_F (ButtonWidgets, ToggleKeyColoursByVariant)
{
    struct Case
    {
        int variant;
        juce::uint32 key, rim;
    };
    // Variants 1 and 2 have their own colours. Variant 7 paints the same as variant 0, so an
    // unlisted variant shows the grey key.
    const Case cases[] = { { 1, 0xffab8b09, 0xffb99e32 }, { 2, 0xffa96c1c, 0xffb78441 }, { 0, 0xff98999b, 0xffa9aaab }, { 7, 0xff98999b, 0xffa9aaab } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.variant);
        ImageToggleButton toggle;
        toggle.setColourVariant (c.variant);
        toggle.setBounds (0, 0, 42, 62);
        const auto image = paint (toggle);
        // (5, 45) is on the rim to the left of the face; the rim colour must match exactly.
        EXPECT_EQ (image.getPixelAt (5, 45).getARGB(), c.rim); // rim, left of the face
        // The face near its top corner, where the gradient has barely begun to darken.
        const auto face = image.getPixelAt (8, 32);
        const auto key = juce::Colour (c.key);
        // The face is a gradient, so each channel is allowed 2 steps off the key colour.
        EXPECT_NEAR (face.getRed(), key.getRed(), 2);
        EXPECT_NEAR (face.getGreen(), key.getGreen(), 2);
        EXPECT_NEAR (face.getBlue(), key.getBlue(), 2);
    }
}

TEST_F (ButtonWidgets, ToggleLampLightsWhenOn)
{
    ImageToggleButton toggle;
    toggle.setBounds (0, 0, 42, 62);
    const auto lampOff = paint (toggle).getPixelAt (21, 20);
    toggle.setToggleState (true, juce::dontSendNotification);
    const auto lampOn = paint (toggle).getPixelAt (21, 20);
    // The lamp at (21, 20) turns red when on: red rises by more than 0x40 while green stays under
    // 0x10.
    EXPECT_GT (lampOn.getRed(), lampOff.getRed() + 0x40);
    EXPECT_LT (lampOn.getGreen(), 0x10);
}

TEST_F (ButtonWidgets, ArrowsNeverTakeKeys)
{
    // Needs a real display, because the test puts a window on screen.
    LUMORA_NEED_DISPLAY();
    VirtualDisplay::ignoreXErrors();

    /** The component that holds the keyboard focus around the arrow, as the panel's owner does. */
    struct KeyTaker : juce::Component
    {
        bool keyPressed (const juce::KeyPress& key) override
        {
            keys.add (key);
            return true;
        }
        juce::Array<juce::KeyPress> keys;
    } parent;

    KivArrowButton arrow;
    arrow.setupArrow (true);
    EXPECT_EQ (arrow.getArrowColour(), juce::Colour (0xff969696));
    // The arrow returns false for keys, so they travel on to its parent.
    EXPECT_FALSE (arrow.keyPressed (juce::KeyPress (juce::KeyPress::leftKey)));
    EXPECT_FALSE (arrow.keyPressed (juce::KeyPress ('a')));
    int clicks = 0;
    arrow.onClick = [&clicks]
    { ++clicks; };

    parent.setSize (200, 100);
    parent.addAndMakeVisible (arrow);
    arrow.setBounds (20, 20, 30, 24);
    parent.setWantsKeyboardFocus (true);
    parent.addToDesktop (0);
    parent.setVisible (true);
    ASSERT_TRUE (MessageLoop::pumpUntil ([&]
                                         { return parent.isShowing(); },
                                         3000));
    // The parent holds the focus before the click, so the check below shows that the click does
    // not take it away.
    parent.grabKeyboardFocus();
    auto* peer = parent.getPeer();
    ASSERT_NE (peer, nullptr);

    // A click on the arrow through the window: it acts, and the keys typed afterwards still reach the parent.
    const auto at = arrow.getBounds().getCentre().toFloat();
    const auto now = juce::Time::currentTimeMillis();
    using Source = juce::MouseInputSource::InputSourceType;
    peer->handleMouseEvent (Source::mouse, at, juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, now);
    peer->handleMouseEvent (Source::mouse, at, {}, 1.0f, 0.0f, now + 20);
    // Two clicks, one on press and one on release, as for the other momentary buttons.
    EXPECT_EQ (clicks, 2);
    EXPECT_FALSE (arrow.hasKeyboardFocus (false));

    for (const auto& key : { juce::KeyPress (juce::KeyPress::leftKey), juce::KeyPress ('a'), juce::KeyPress (juce::KeyPress::returnKey) })
        EXPECT_TRUE (peer->handleKeyPress (key)) << key.getTextDescription();
    ASSERT_EQ (parent.keys.size(), 3);
    EXPECT_EQ (parent.keys[2], juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (clicks, 2) << "no key clicks the arrow";
    // Removed here, while the parent and arrow still exist.
    parent.removeFromDesktop();
}
