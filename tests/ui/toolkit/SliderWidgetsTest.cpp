/*
 * Tests for the knob, film-strip switch, image fader and modulation wheel, run through a shared
 * fixture that owns a parameter tree with a "level" parameter and counts its gestures. Each test
 * builds one widget and configures it as the panel does. Some tests then tie it to "level" with a
 * KivSliderAttachment and a RecordingDisplay. Tests then drive the widget with synthetic mouse
 * events and check its value, the parameter, the gesture count, the display calls or the painted
 * pixels. Each control is declared before its display and attachment, so it outlives them. For
 * that reason, tests that attach one clear its show-on-display callback before the scope ends.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "WidgetTestSupport.h"
#include "support/RecordingDisplay.h"
#include "support/UiFixture.h"
#include "ui/toolkit/FilmStripKnob.h"
#include "ui/toolkit/ImageSlider.h"
#include "ui/toolkit/KivKnobComponent.h"
#include "ui/toolkit/KivModulationSlider.h"
#include "ui/toolkit/KivMomentaryPress.h"
#include "ui/toolkit/KivSliderAttachment.h"

namespace
{
// Fixture shared by every test here; its parameters persist across the cases of a test, so cases
// set "level" themselves when they depend on its start value.
class SliderWidgets : public UiFixture
{
protected:
    /** A switch configured the way the panel's layout configures it. */
    static void configureSwitch (FilmStripKnob& s, int steps)
    {
        // A step count of 0 turns off click stepping (see
        // SwitchWithoutStepsIgnoresClicksAndStillPaints). A drag sensitivity of 100 makes a
        // 100-pixel vertical drag span the whole 0..1 range, so 20 pixels gives 0.2.
        s.numSteps = steps;
        s.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        s.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        s.setRange (0.0, 1.0, 0.001);
        s.setMouseDragSensitivity (100);
        s.setBounds (0, 0, 40, 40);
    }

    static void configureFader (ImageSlider& f, int steps)
    {
        // Travel and drag sensitivity are both 83, so one pixel of vertical drag moves the value
        // by 1/83. Without snapping to the mouse, a press does not jump the value to the pointer.
        f.setBounds (0, 0, 60, 113);
        f.travel = 83.0f;
        f.numSteps = steps;
        f.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        f.setSliderStyle (juce::Slider::LinearVertical);
        f.setRange (0.0, 1.0, 0.0);
        f.setSliderSnapsToMousePosition (false);
        f.setMouseDragSensitivity (83);
    }

    // Builds a drag event that carries the original press position, so the widget can measure how
    // far the pointer has moved since the press.
    static juce::MouseEvent at (juce::Component& c, juce::Point<float> p, juce::Point<float> down, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        return mouseAt (c, p, mods, 1, down);
    }

    static void press (juce::Component& c, juce::Point<float> p) { c.mouseDown (mouseAt (c, p, juce::ModifierKeys::leftButtonModifier)); }
    // The release carries no modifiers because the button is already up, and it keeps the press
    // position for the same distance check.
    static void release (juce::Component& c, juce::Point<float> p, juce::Point<float> down) { c.mouseUp (mouseAt (c, p, {}, 1, down)); }

    // Provides the tree, the "level" parameter, its current value and the counters of gestures
    // begun and ended.
    WidgetParameters parameters;
};

juce::Colour pixel (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y); }
} // namespace

// Knob of 60 by 60 centred at (30, 30): the pointer tip is bright only at the value's own angle
// and dark at the tips of the other two values.
TEST_F (SliderWidgets, KnobPointerPointsWhereItsAngleSays)
{
    KivKnobComponent knob;
    knob.setRange (0.0, 1.0);
    knob.setBounds (0, 0, 60, 60);

    // Up at 0.5, down-left at 0, down-right at 1: sample near the tip of each.
    struct Case
    {
        double value;
        juce::Point<int> tip;
    };
    const Case cases[] = { { 0.5, { 30, 12 } }, { 0.0, { 21, 45 } }, { 1.0, { 38, 45 } } };
    for (const auto& c : cases)
    {
        knob.setValue (c.value, juce::dontSendNotification);
        const auto image = paint (knob);
        for (const auto& other : cases)
        {
            const auto brightness = pixel (image, other.tip.x, other.tip.y).getBrightness();
            // Each painted value checks all three tips, so a pointer drawn at the wrong angle
            // fails twice: dark where it should be and bright where it should not.
            if (other.tip == c.tip)
                EXPECT_GT (brightness, 0.4f) << "value " << c.value;
            else
                EXPECT_LT (brightness, 0.3f) << "value " << c.value << " at " << other.value << "'s tip";
        }
    }
}

// Every display-aware control must report on mouse enter only once an attachment gives it a
// callback, and it must report the parameter's id and current value.
TEST_F (SliderWidgets, EveryDisplayAwareControlReportsEntryAndCallsNothingWithoutCallback)
{
    RecordingDisplay display;
    KivKnobComponent knob;
    FilmStripKnob switchControl;
    ImageSlider fader;
    KivModulationSlider wheel;
    juce::Slider* controls[] = { &knob, &switchControl, &fader, &wheel };

    for (auto* control : controls)
    {
        control->setBounds (0, 0, 40, 40);
        mouseEnter (*control); // no callback yet: nothing happens
    }
    EXPECT_TRUE (display.calls.empty());

    for (auto* control : controls)
    {
        // Set before the attachment is made, so the control starts from 0.25 and reports that
        // value on enter.
        parameters.parameter (WidgetIds::level).setValueNotifyingHost (0.25f);
        KivSliderAttachment attachment (&display, parameters.tree, WidgetIds::level, *control);
        // Only the call made by the enter below is counted.
        display.calls.clear();
        mouseEnter (*control);
        ASSERT_EQ (display.calls.size(), 1u);
        EXPECT_EQ (display.calls[0].first, "level");
        EXPECT_FLOAT_EQ (display.calls[0].value, 0.25f);
        // The cast takes each of the four controls to be a KivSetOnDisplay. The callback is
        // cleared before this iteration's attachment is destroyed.
        dynamic_cast<KivSetOnDisplay*> (control)->setShowOnDisplayCallback (nullptr);
    }
}

// With 3 steps the positions are 0, 0.5 and 1. Starting from 0, clicks go 0.5, 1, wrap to 0, then
// 0.5. With 2 steps they alternate between 1 and 0.
TEST_F (SliderWidgets, SwitchClicksCycleThroughItsPositions)
{
    struct Case
    {
        int steps;
        std::vector<float> expected;
    };
    const Case cases[] = { { 3, { 0.5f, 1.0f, 0.0f, 0.5f } }, { 2, { 1.0f, 0.0f, 1.0f } } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.steps);
        // Reset each case, because the previous case left the parameter at its last click
        // position.
        parameters.parameter (WidgetIds::level).setValueNotifyingHost (0.0f);
        FilmStripKnob s;
        configureSwitch (s, c.steps);
        RecordingDisplay display;
        KivSliderAttachment attachment (&display, parameters.tree, WidgetIds::level, s);

        for (auto expected : c.expected)
        {
            click (s);
            EXPECT_FLOAT_EQ (parameters.value (WidgetIds::level), expected);
            EXPECT_FLOAT_EQ ((float) s.getValue(), expected);
            // The click's gesture is over with the release.
            EXPECT_FALSE (parameters.gestureOpen());
        }
        s.setShowOnDisplayCallback (nullptr);
    }
}

// A press followed by movement is a drag, not a click step: the value follows the pointer at the
// configured sensitivity, and the gesture stays open until the release.
TEST_F (SliderWidgets, SwitchPressAndDragIsADrag)
{
    FilmStripKnob s;
    configureSwitch (s, 3);
    RecordingDisplay display;
    KivSliderAttachment attachment (&display, parameters.tree, WidgetIds::level, s);

    const juce::Point<float> from (7.0f, 30.0f), to (7.0f, 10.0f);
    press (s, from);
    for (int i = 1; i <= 4; ++i)
        s.mouseDrag (at (s, from + (to - from) * ((float) i / 4.0f), from));
    EXPECT_TRUE (parameters.gestureOpen());
    release (s, to, from);

    // 20 pixels up of a 100-pixel drag: 0.2, not the step to 0.5.
    EXPECT_NEAR (s.getValue(), 0.2, 0.002);
    EXPECT_FALSE (parameters.gestureOpen());

    // Exactly 5 pixels is already a drag; 4 is still a click.
    s.setValue (0.0);
    press (s, from);
    s.mouseDrag (at (s, from + juce::Point<float> (0.0f, -5.0f), from));
    release (s, from + juce::Point<float> (0.0f, -5.0f), from);
    // 5 pixels up at 100 pixels per range gives 0.05.
    EXPECT_NEAR (s.getValue(), 0.05, 0.002);

    s.setValue (0.0);
    press (s, from);
    release (s, from + juce::Point<float> (4.0f, 0.0f), from);
    // 4 pixels sideways stays a click, so the 3-step switch steps from 0 to 0.5.
    EXPECT_DOUBLE_EQ (s.getValue(), 0.5);
    s.setShowOnDisplayCallback (nullptr);
}

// With no steps a click leaves 0.7 unchanged. In a 15 by 60 box the 15-pixel thumb is drawn at
// rows 45..59 whatever the value, so only row 52 is bright.
TEST_F (SliderWidgets, SwitchWithoutStepsIgnoresClicksAndStillPaints)
{
    FilmStripKnob s;
    configureSwitch (s, 0);
    s.setValue (0.7);
    click (s);
    EXPECT_DOUBLE_EQ (s.getValue(), 0.7);
    // Its only position is at the bottom, whatever the value: the thumb's ring there, the track above.
    s.setSize (15, 60);
    const auto image = paint (s);
    EXPECT_GT (pixel (image, 7, 52).getBrightness(), 0.45f);
    EXPECT_LT (pixel (image, 7, 10).getBrightness(), 0.1f);
    EXPECT_LT (pixel (image, 7, 30).getBrightness(), 0.1f);
}

// The slider's text box is its own child; the switch must not delete it a second time.
TEST_F (SliderWidgets, SwitchDestroyedBeforeItsFirstLayout)
{
    auto s = std::make_unique<FilmStripKnob>();
    ASSERT_GT (s->getNumChildComponents(), 0);
    // SafePointers become null when their components are deleted, so they show whether each child
    // was destroyed along with the switch.
    std::vector<juce::Component::SafePointer<juce::Component>> children;
    for (auto* child : s->getChildren())
        children.emplace_back (child);
    s.reset();
    // Each child went with the switch (a second delete would crash or be reported by the sanitizers).
    for (auto& child : children)
        EXPECT_EQ (child.getComponent(), nullptr);
}

// Thumb top is (height minus width) times value. Row 30 lies in the ring, while rows 10 and 50
// show only the dark track.
TEST_F (SliderWidgets, SwitchThumbSitsAtItsPosition)
{
    FilmStripKnob s;
    configureSwitch (s, 3);
    s.setSize (15, 60);
    s.setValue (0.5);
    const auto image = paint (s);
    // Thumb top at (60 - 15) * 0.5 = 22.5: its ring shows at the centre of rows 23..37, the track elsewhere.
    EXPECT_GT (pixel (image, 7, 30).getBrightness(), 0.45f);
    EXPECT_LT (pixel (image, 7, 10).getBrightness(), 0.1f);
    EXPECT_LT (pixel (image, 7, 50).getBrightness(), 0.1f);
}

// Fader modes. A first move of more than 10 pixels decides the mode: sideways gives fine, vertical
// gives ordinary, and up to 10 pixels stays undecided. Fine moves 0.001 per pixel, divided by the
// step count when there are steps, and ignores vertical motion. Ordinary moves 1/83 per pixel and
// ignores sideways motion. Shift rounds to the nearest step: 9 up gives 0.5 + 9/83 ≈ 0.608, about
// 7.3 twelfths, which rounds to 7/12. Going 31 up gives ≈ 0.873, about 10.5 twelfths, which rounds
// to 10/12.
TEST_F (SliderWidgets, FaderDragTable)
{
    struct Case
    {
        const char* name;
        int steps;
        std::vector<juce::Point<float>> path; // offsets from the press at (24, 50)
        juce::ModifierKeys mods;
        double expected;
        int mode;
    };
    const auto shift = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    const Case cases[] = {
        { "fine, right", 0, { { 11, 0 } }, left, 0.511, ImageSlider::fine },
        { "fine, 12 steps", 12, { { 11, 0 } }, left, 600.0 / 1200.0 + 0.011 / 12.0, ImageSlider::fine },
        { "fine, left", 0, { { -6, 0 }, { -20, 0 } }, left, 0.48, ImageSlider::fine },
        { "fine stays fine", 0, { { 11, 0 }, { 15, 12 } }, left, 0.515, ImageSlider::fine },
        { "10 pixels is not yet fine", 0, { { 10, 0 } }, left, 0.5, ImageSlider::undecided },
        { "down first stays ordinary", 0, { { 0, 11 }, { 30, 11 } }, left, 0.5 - 11.0 / 83.0, ImageSlider::ordinary },
        { "shift snaps", 12, { { 0, -9 } }, shift, 7.0 / 12.0, ImageSlider::undecided },
        { "shift snaps far", 12, { { 0, -20 }, { 0, -31 } }, shift, 10.0 / 12.0, ImageSlider::ordinary },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ImageSlider f;
        configureFader (f, c.steps);
        f.setValue (0.5);
        const juce::Point<float> from (24.0f, 50.0f);
        press (f, from);
        for (auto offset : c.path)
            f.mouseDrag (at (f, from + offset, from, c.mods));
        EXPECT_NEAR (f.getValue(), c.expected, 1.0e-9);
        EXPECT_EQ (f.getDragMode(), c.mode);
        // Released at the last point so the fader's drag ends before the next case builds a fresh
        // one.
        release (f, from + c.path.back(), from);
    }
}

// At every pixel of a 40-pixel shift drag, the value times 12 stays an integer to within 1e-9.
TEST_F (SliderWidgets, FaderShiftDragLandsOnMultiplesOfItsSteps)
{
    ImageSlider f;
    configureFader (f, 12);
    f.setValue (0.5);
    const juce::Point<float> from (24.0f, 50.0f);
    const auto shift = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
    press (f, from);
    for (int dy = -1; dy >= -40; --dy)
    {
        f.mouseDrag (at (f, from + juce::Point<float> (0.0f, (float) dy), from, shift));
        const auto twelfths = f.getValue() * 12.0;
        EXPECT_NEAR (twelfths, std::round (twelfths), 1.0e-9) << dy;
    }
    release (f, from, from);
}

// A 20-pixel sideways drag is fine mode (0.001 per pixel → 0.02) and opens and closes exactly one
// gesture.
TEST_F (SliderWidgets, FaderGestureEndsWithTheRelease)
{
    ImageSlider f;
    configureFader (f, 0);
    RecordingDisplay display;
    KivSliderAttachment attachment (&display, parameters.tree, WidgetIds::level, f);
    drag (f, { 24.0f, 50.0f }, { 44.0f, 50.0f });
    EXPECT_EQ (parameters.gesturesBegun, 1);
    EXPECT_EQ (parameters.gesturesEnded, 1);
    EXPECT_NEAR (parameters.value (WidgetIds::level), 0.02f, 1.0e-6f);
    f.setShowOnDisplayCallback (nullptr);
}

// With travel 83, value 0 puts the thumb area at the bottom of its travel (line at row 94) and
// value 1 at the top (row 11). Three rows above the line stays dark in both cases.
TEST_F (SliderWidgets, FaderThumbAtMinimumAndMaximum)
{
    ImageSlider f;
    configureFader (f, 0);
    // The light line of the thumb sits 11 pixels below the top of the thumb area.
    for (auto [value, lineRow] : { std::pair{ 0.0, 83 + 11 }, std::pair{ 1.0, 11 } })
    {
        f.setValue (value);
        const auto image = paint (f);
        EXPECT_GT (pixel (image, 12, lineRow).getBrightness(), 0.6f) << value;
        EXPECT_LT (pixel (image, 12, lineRow - 3).getBrightness(), 0.3f) << value;
    }
}

// Closing the editor in the middle of a drag must not leave the parameter touched for the host.
TEST_F (SliderWidgets, DragsStillHeldAreEndedWhenTheOwnerLetsGo)
{
    juce::Component owner;
    KivKnobComponent knob;
    ImageSlider fader;
    FilmStripKnob switchControl;
    KivModulationSlider wheel;
    configureFader (fader, 0);
    configureSwitch (switchControl, 3);
    // Even with return-to-centre set, the wheel must keep its held value when the owner lets go.
    wheel.returnToCentre = true;
    RecordingDisplay display;

    // Each control is parented to the owner so that releaseAllHeld can find it among the owner's
    // children.
    for (juce::Slider* control : { static_cast<juce::Slider*> (&knob), static_cast<juce::Slider*> (&fader),
                                   static_cast<juce::Slider*> (&switchControl), static_cast<juce::Slider*> (&wheel) })
    {
        owner.addAndMakeVisible (*control);
        control->setBounds (0, 0, 40, 100);
        // Each control starts from 0.3, so its drag opens a fresh gesture on "level".
        parameters.parameter (WidgetIds::level).setValueNotifyingHost (0.3f);
        KivSliderAttachment attachment (&display, parameters.tree, WidgetIds::level, *control);
        const juce::Point<float> from (20.0f, 60.0f);
        press (*control, from);
        control->mouseDrag (at (*control, from + juce::Point<float> (0.0f, -20.0f), from));
        ASSERT_TRUE (parameters.gestureOpen());
        const auto held = control->getValue();

        // Ends the gesture of every control still held under the owner. A second call must not end
        // any gesture again, which the begun and ended counts check.
        KivMomentaryPress::releaseAllHeld (owner);
        EXPECT_FALSE (parameters.gestureOpen());
        EXPECT_EQ (control->getValue(), held); // no click step, no spring-back: only the gesture ends
        KivMomentaryPress::releaseAllHeld (owner);
        EXPECT_EQ (parameters.gesturesBegun, parameters.gesturesEnded);
        dynamic_cast<KivSetOnDisplay*> (control)->setShowOnDisplayCallback (nullptr);
    }
}
