/*
 * Tests the voice calibration dialog by building it over a bare panel sized like the front panel
 * and driving its rows, knobs, RANDOM button and AMOUNT knob, while reading and writing the
 * engine's tuning sets directly through sets(). The rows do not follow the sets on their own here:
 * a test that changes a set calls refreshRows() before checking a knob. The randomiser test seeds
 * KivRandom the same way before the engine's randomizeVoiceTunings and before the button press, so
 * the two draws can be compared value for value. The last test writes a PNG of the painted dialog
 * into the working directory.
 */
#include <vector>

#include <gtest/gtest.h>

#include "engine/KivRandom.h"
#include "engine/SynthEngine.h"
#include "engine/VoiceTuningList.h"
#include "support/UiFixture.h"
#include "ui/editor/KivScalableComponent.h"
#include "ui/editor/PanelControlSpec.h"
#include "ui/editor/ServiceControlDialog.h"

namespace
{
/** The dialog at the bounds the front panel gives it. */
class CalibrationDialog : public UiFixture
{
protected:
    // The dialog starts 41 pixels down and is 436 tall, so 41 + 436 reaches exactly the panel's
    // 477-pixel height.
    CalibrationDialog()
    {
        panel.setSize (1195, 477);
        dialog.setBounds (0, 41, 1195, 436);
    }

    // Returns the engine's live list by reference, so a test that writes through it changes what
    // the dialog and the engine read.
    VoiceTuningList& sets() { return processor().getSynthEngine().getEngineState().voiceTunings; }

    // Flattens every field of every set, in set order and then field order, so two snapshots
    // compare equal only when no value moved.
    std::vector<float> allValues()
    {
        std::vector<float> values;
        for (auto& set : sets().items)
            for (const auto field : VoiceTuning::allFields)
                values.push_back (set.get (field));
        return values;
    }

    // Calls the handlers directly at the component's centre, with no window or peer involved;
    // press holds the left button and release sends no modifiers.
    static void press (juce::Component& c) { c.mouseDown (mouseAt (c, centreOf (c), juce::ModifierKeys::leftButtonModifier)); }
    static void release (juce::Component& c) { c.mouseUp (mouseAt (c, centreOf (c))); }

    // Declared before dialog because members are built in declaration order, and the dialog's
    // constructor receives this panel.
    juce::Component panel;
    ServiceControlDialog dialog{ panel, processor() };
};
} // namespace

TEST_F (CalibrationDialog, RowsKnobsAndButtonsSitAtTheirPlaces)
{
    ASSERT_EQ (dialog.getNumRows(), 6);
    // Row tops step by 62 from 66, so each 61-pixel row leaves a one-pixel gap: 66 + 61 = 127, and
    // the next row starts at 128.
    const int rowTops[] = { 66, 128, 190, 252, 314, 376 };
    for (int k = 0; k < 6; ++k)
    {
        auto& row = *dialog.getRow (k);
        EXPECT_EQ (row.getBounds(), juce::Rectangle<int> (0, rowTops[k], 1195, 61)) << k;
        EXPECT_EQ (row.getParentComponent(), &dialog);
        // Knob x positions are row-relative and step by 150 from 200; y 19 is measured from the
        // row's top.
        const int knobXs[] = { 200, 350, 500, 650, 800, 950 };
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ (row.getKnob (i).getBounds(), juce::Rectangle<int> (knobXs[i], 19, 60, 30)) << k << " " << i;
    }
    // An index past the sixth row gives nullptr rather than a row.
    EXPECT_EQ (dialog.getRow (6), nullptr);

    EXPECT_EQ (dialog.getRandomButton().getBounds(), juce::Rectangle<int> (1091, 8, 80, 50));
    EXPECT_EQ (dialog.getAmountKnob().getBounds(), juce::Rectangle<int> (1031, 5, 40, 40));
    EXPECT_EQ (dialog.getTitle().getBounds(), juce::Rectangle<int> (40, 8, 500, 50));
    // In this bare layout the OK button has no size; the front-panel test is where it is clicked.
    EXPECT_TRUE (dialog.getOkButton().getBounds().isEmpty());
}

TEST_F (CalibrationDialog, TextsAndRowLabels)
{
    EXPECT_EQ (dialog.getTitle().getText(), "Voice Calibration");
    EXPECT_EQ (dialog.getRandomButton().getText(), "RANDOM");
    EXPECT_EQ (dialog.getOkButton().getText(), "OK");
    EXPECT_EQ (dialog.getAmountKnob().getName(), "AMOUNT");
    EXPECT_DOUBLE_EQ (dialog.getAmountKnob().getValue(), 0.2);

    // Row k pairs voice k with voice k + 6, so row 4 is labelled "4 / 10".
    const char* labels[] = { "1 / 7", "2 / 8", "3 / 9", "4 / 10", "5 / 11", "6 / 12" };
    for (int k = 0; k < 6; ++k)
    {
        EXPECT_EQ (dialog.getRow (k)->getRowNumber(), k + 1);
        EXPECT_EQ (ServiceControlEntry::labelFor (k + 1), labels[k]);
    }
    const char* captions[] = { "CUTOFF", "DETUNE", "ATTACK", "DECAY", "RELEASE", "PAN" };
    for (int i = 0; i < 6; ++i)
        EXPECT_STREQ (ServiceControlEntry::captions()[(size_t) i], captions[i]);
}

TEST_F (CalibrationDialog, EachKnobWritesItsValueAndDerivedValuesIntoItsSet)
{
    struct Case
    {
        int knob;
        double value;
        // Each case sets one knob and names the derived value expected in the set. The listed
        // points give cutoff and detune offsets of 0 at 0.5 and 0.5 at 1.0, attack, decay and
        // release factors of 1.0 at 0.5 and 1.5 at 1.0, and pan gains of 1.0 and 1.0 at 0.5, or
        // 1.3333334 and 0 at 0.0.
        float derived, second; // second: right pan gain
    };
    const Case cases[] = {
        { 0, 0.5, 0.0f, 0 },
        { 1, 0.5, 0.0f, 0 },
        { 2, 0.5, 1.0f, 0 },
        { 3, 0.5, 1.0f, 0 },
        { 4, 0.5, 1.0f, 0 },
        { 5, 0.5, 1.0f, 1.0f },
        { 0, 1.0, 0.5f, 0 },
        { 2, 1.0, 1.5f, 0 },
        { 5, 0.0, 1.3333334f, 0.0f },
    };
    for (const auto& c : cases)
    {
        auto& set = sets().items[3];
        // Set 3 is reset and its field raised to 0.9, and refreshRows moves the knob to match, so
        // the later setValue is a real change; a juce::Slider given its current value sends no
        // notification.
        set.resetToDefaults();
        set.set (VoiceTuning::allFields[(size_t) c.knob], 0.9f);
        dialog.refreshRows();
        // A synchronous notification makes the write into the set happen before the checks below.
        dialog.getRow (3)->getKnob (c.knob).setValue (c.value, juce::sendNotificationSync);

        const auto field = VoiceTuning::allFields[(size_t) c.knob];
        EXPECT_FLOAT_EQ (set.get (field), (float) c.value) << c.knob;
        // Indexed by knob number, so this order must match VoiceTuning::allFields; for pan the
        // derived value checked is the left gain.
        const float derived[] = { set.cutoffOffset, set.detuneOffset, set.attackFactor, set.decayFactor, set.releaseFactor, set.leftGain() };
        EXPECT_FLOAT_EQ (derived[c.knob], c.derived) << c.knob << " at " << c.value;
        if (field == VoiceTuning::Field::pan)
        {
            EXPECT_FLOAT_EQ (set.rightGain(), c.second) << c.value;
        }
        // Row 3 writes only set 3, so set 2 keeps its default of 0.5.
        EXPECT_FLOAT_EQ (sets().items[2].get (field), 0.5f) << "the neighbouring set stays";
    }
}

TEST_F (CalibrationDialog, DoubleClickValueIsTheMiddle)
{
    for (int i = 0; i < 6; ++i)
    {
        auto& knob = dialog.getRow (0)->getKnob (i);
        EXPECT_TRUE (knob.isDoubleClickReturnEnabled());
        // 0.5 is the middle of each knob's range, where the table above gives zero offsets and
        // unit factors.
        EXPECT_DOUBLE_EQ (knob.getDoubleClickReturnValue(), 0.5);
    }
}

TEST_F (CalibrationDialog, RandomActsOnPressWithTheAmountAsSpread)
{
    // Pan starts at 0.3 everywhere so the checks can show that RANDOM leaves pan where it was.
    for (auto& set : sets().items)
        set.setPan (0.3f);

    // AMOUNT 0: every value but pan back to the middle.
    for (auto& set : sets().items)
        for (const auto field : VoiceTuning::allFields)
            if (field != VoiceTuning::Field::pan)
                set.set (field, 0.9f);
    // With AMOUNT at 0 the press puts every field except pan back to 0.5, and the detune offset
    // drops to 0 with it.
    dialog.getAmountKnob().setValue (0.0, juce::sendNotificationSync);
    // Only the press, with no release yet, is expected to draw.
    press (dialog.getRandomButton());
    for (auto& set : sets().items)
    {
        for (const auto field : VoiceTuning::allFields)
            EXPECT_FLOAT_EQ (set.get (field), field == VoiceTuning::Field::pan ? 0.3f : 0.5f);
        EXPECT_FLOAT_EQ (set.detuneOffset, 0.0f);
    }
    release (dialog.getRandomButton());

    // AMOUNT 1 from a seed: the same sets the engine's randomiser draws from that seed.
    VoiceTuningList expected;
    for (auto& set : expected.items)
        set.setPan (0.3f);
    // The same seed is set before the engine's randomiser here and before the press below. The
    // press must then draw the same sequence, which holds only if nothing else draws from
    // KivRandom in between.
    KivRandom::seed (4321u);
    randomizeVoiceTunings (expected, 1.0f);

    dialog.getAmountKnob().setValue (1.0, juce::sendNotificationSync);
    KivRandom::seed (4321u);
    press (dialog.getRandomButton());
    // Taken after the press so the release can be shown to change nothing.
    const auto afterPress = allValues();
    for (size_t k = 0; k < expected.items.size(); ++k)
        for (const auto field : VoiceTuning::allFields)
            EXPECT_FLOAT_EQ (sets().items[k].get (field), expected.items[k].get (field));

    // The rows show what was drawn.
    for (int k = 0; k < 6; ++k)
        EXPECT_NEAR (dialog.getRow (k)->getKnob (0).getValue(), sets().items[(size_t) k].cutoff, 1.0e-6);

    release (dialog.getRandomButton());
    EXPECT_EQ (allValues(), afterPress) << "the release does not draw again";
    // RANDOM does not stay lit once released.
    EXPECT_FALSE (dialog.getRandomButton().getToggleState());
}

TEST_F (CalibrationDialog, RowsFollowTheSetsAndLightWhileTheirVoicesPlay)
{
    sets().items[1].setCutoff (0.8f);
    // An active set stands for a voice that is playing, and its row is highlighted.
    sets().items[4].active = true;
    dialog.refreshRows();

    EXPECT_NEAR (dialog.getRow (1)->getKnob (0).getValue(), 0.8, 1.0e-6);
    EXPECT_TRUE (dialog.getRow (4)->isHighlighted());
    EXPECT_FALSE (dialog.getRow (1)->isHighlighted());

    const auto image = paint (dialog);
    // Samples x 120, left of the first knob at 200, three pixels above the row's bottom edge,
    // where only the row's own fill shows.
    const auto rowColour = [&] (int k)
    { return image.getPixelAt (120, dialog.getRow (k)->getBottom() - 3).getARGB(); };
    EXPECT_EQ (rowColour (4), ServiceControlEntry::highlightColour);
    EXPECT_EQ (rowColour (1), ServiceControlEntry::plainColour);

    // A refresh writes nothing back.
    sets().items[1].setCutoff (0.25f);
    dialog.refreshRows();
    EXPECT_FLOAT_EQ (sets().items[1].cutoff, 0.25f);

    // Hidden, the timer leaves the rows alone.
    sets().items[4].active = false;
    juce::MessageManager::getInstance()->runDispatchLoopUntil (150);
    EXPECT_TRUE (dialog.getRow (4)->isHighlighted());
}

TEST_F (CalibrationDialog, OkClosesItOnThePanelAndEachShowingReadsTheSetsAgain)
{
    // How "VT" shows and hides it, with the panel's other pop-ups, is checked with the editor.
    KivScalableComponent frontPanel (processor(), nullptr);
    frontPanel.setSize (1195, 650);
    auto& shown = *frontPanel.getCalibrationDialog();
    // A reference dynamic_cast throws std::bad_cast if the control found is not a Button.
    auto& vt = dynamic_cast<juce::Button&> (*frontPanel.findControl (PanelControls::voiceTuningKey));

    sets().items[0].setDetune (0.7f);
    click (vt);
    ASSERT_TRUE (shown.isShownOnPanel());
    // Opening the dialog reads the sets, so the detune knob shows the 0.7 set just before.
    EXPECT_NEAR (shown.getRow (0)->getKnob (1).getValue(), 0.7, 1.0e-6) << "opening shows the sets as they are";

    // "OK" closes it and leaves "VT" lit: the next "VT" click only turns "VT" off, the one after shows it.
    click (shown.getOkButton());
    EXPECT_FALSE (shown.isShownOnPanel());
    // -1 means the dialog has been taken out of the panel's children, not just hidden.
    EXPECT_EQ (frontPanel.getIndexOfChildComponent (&shown), -1);
    EXPECT_TRUE (vt.getToggleState());
    click (vt);
    EXPECT_FALSE (shown.isShownOnPanel());
    EXPECT_FALSE (vt.getToggleState());

    // A set changed while it was closed shows as it is now.
    auto& cutoff = sets().items[0].cutoff;
    // Chooses a value on the other side of 0.5 from the current one, so it is sure to differ from
    // what the knob last showed.
    cutoff = cutoff.load() > 0.5f ? 0.25f : 0.75f;
    click (vt);
    EXPECT_TRUE (shown.isShownOnPanel());
    EXPECT_FLOAT_EQ ((float) shown.getRow (0)->getKnob (0).getValue(), cutoff.load());
}

TEST_F (CalibrationDialog, PaintsRowsLabelsAndCaptions)
{
    // A fixed seed and an amount of 0.6 give varied knob positions that are the same on every run.
    KivRandom::seed (77u);
    randomizeVoiceTunings (sets(), 0.6f);
    sets().items[2].active = true;
    dialog.refreshRows();

    const auto image = paint (dialog);
    // (5, 30) lies above the first row, which starts at y 66.
    EXPECT_EQ (image.getPixelAt (5, 30).getARGB(), 0xff161616u) << "dialog background";
    // Label ink ("1 / 7", bold, light grey) in the first row's label area.
    auto& row = *dialog.getRow (0);
    bool labelInk = false;
    // Scans x 40 to 139 over the first 30 pixels of row 0 for any pixel brighter than 0.5.
    for (int x = 40; x < 140 && ! labelInk; ++x)
        for (int y = row.getY() + 5; y < row.getY() + 35 && ! labelInk; ++y)
            labelInk = image.getPixelAt (x, y).getBrightness() > 0.5f;
    EXPECT_TRUE (labelInk);
    // Caption ink over the first knob.
    bool captionInk = false;
    // Knob bounds are relative to the row; rows sit at x 0, so only the row's y offset is added.
    const auto knob = row.getKnob (0).getBounds().translated (0, row.getY());
    for (int x = knob.getX(); x < knob.getRight() && ! captionInk; ++x)
        for (int y = knob.getY() - 12; y < knob.getY() && ! captionInk; ++y)
            captionInk = image.getPixelAt (x, y).getRed() > 0x80;
    EXPECT_TRUE (captionInk);

    const auto png = juce::File::getCurrentWorkingDirectory().getChildFile ("voice-calibration-dialog.png");
    // Deleted first because juce::FileOutputStream appends to a file that already exists.
    png.deleteFile();
    juce::FileOutputStream out (png);
    ASSERT_TRUE (out.openedOk());
    juce::PNGImageFormat format;
    EXPECT_TRUE (format.writeImageToStream (image, out));
}
