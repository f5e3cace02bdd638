/*
 * Tests the MPE settings pop-up in a fixture that builds it over a bare 1195 × 650 parent and
 * shows it at a 0.8 scale. The tests check layout, captions, the skew curve's maths and drawing,
 * and that knobs, buttons and "StateChanged" messages keep the pop-up and the MPE processor's
 * settings in step. Audio is rendered either on the test thread through renderBlocks or on a
 * second thread while the message thread clicks. That second case shows that switching MPE off
 * ends held notes within one block. The last tests put the pop-up on the full front panel to check
 * how its close button and the panel's hot spot show and hide it.
 */
#include <array>
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "engine/SynthEngine.h"
#include "processor/KivMpeProcessor.h"
#include "processor/ParameterIds.h"
#include "support/UiFixture.h"
#include "ui/editor/KivMpeSettingsComponent.h"
#include "ui/editor/KivScalableComponent.h"
#include "ui/editor/PanelControlSpec.h"

namespace
{
/** The front panel as the pop-up sees it: a 1195 × 650 parent, the pop-up scaled by 0.8. */
class MpeSettingsPanel : public UiFixture
{
protected:
    MpeSettingsPanel()
    {
        panel.setSize (1195, 650);
        // At 0.8 the 590 × 400 pop-up appears in its parent as 472 × 320, the size the first test
        // expects to see.
        mpePanel.setTransform (juce::AffineTransform::scale (0.8f));
        // Called directly so the children have their bounds before any test reads them.
        mpePanel.resized();
    }

    // The MPE processor whose settings the pop-up writes and reads back on refresh.
    KivMpeProcessor& mpe() { return processor().getMpeProcessor(); }
    // Reads the stored switch parameter that the on button writes. mpe().isMpeOn(), by contrast,
    // changes only once a block has been rendered.
    float mpeEnabled() { return processor().getParams().getParameterValue (ParameterIds::mpeEnabled); }

    // Runs the message loop for the given time so that queued action messages reach the pop-up.
    static void pump (int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); }

    /** Renders blocks of 256 samples on the calling thread, with the given MIDI in the first one. */
    void renderBlocks (int count, const juce::MidiBuffer& first = {})
    {
        // The processor is prepared on every call, before any block is processed, so each call
        // starts from a prepared state.
        processor().setRateAndBufferSizeDetails (48000.0, 256);
        processor().prepareToPlay (48000.0, 256);
        juce::AudioBuffer<float> buffer (2, 256);
        for (int i = 0; i < count; ++i)
        {
            // Only block 0 gets a copy of the given MIDI. Later blocks run with an empty buffer,
            // so no note is sent twice.
            juce::MidiBuffer midi (i == 0 ? first : juce::MidiBuffer());
            processor().processBlock (buffer, midi);
        }
    }

    // Declared before mpePanel so it is built first: mpePanel's initialiser takes a reference to
    // it.
    juce::Component panel;
    KivMpeSettingsComponent mpePanel{ processor().getProperties(), processor().getMpeProcessor(), panel, 1195, 650 };
};

using F = KivMpeSettingsComponent;
} // namespace

TEST_F (MpeSettingsPanel, ControlsSitAtTheirPlacesAndThePopUpIsCentredOnThePanel)
{
    // One control to check: a label for failure output, the control itself and its expected bounds
    // in the pop-up's own unscaled coordinates.
    struct Case
    {
        const char* name;
        juce::Component& control;
        juce::Rectangle<int> bounds;
    };
    const Case cases[] = {
        { "on", mpePanel.getOnButton(), { 50, 100, 100, 80 } },
        { "bipolar", mpePanel.getBipolarButton(), { 50, 260, 100, 80 } },
        { "MPE 1", mpePanel.getMpe1Knob(), { 170, 70, 120, 160 } },
        { "MPE 2", mpePanel.getMpe2Knob(), { 310, 70, 120, 160 } },
        { "rise", mpePanel.getRiseKnob(), { 170, 230, 120, 160 } },
        { "fall", mpePanel.getFallKnob(), { 310, 230, 120, 160 } },
        { "skew", mpePanel.getSkewKnob(), { 450, 70, 120, 160 } },
        { "close", mpePanel.getCloseButton(), { 500, 20, 50, 50 } },
        { "lock", mpePanel.getLockButton(), { 386, 20, 110, 50 } },
    };
    // getBounds ignores the pop-up's transform, so these are compared exactly, in the 590 × 400
    // space.
    for (const auto& c : cases)
        EXPECT_EQ (c.control.getBounds(), c.bounds) << c.name;

    EXPECT_EQ (mpePanel.getWidth(), 590);
    EXPECT_EQ (mpePanel.getHeight(), 400);
    // Seen through the transform, 590 × 0.8 = 472 and 400 × 0.8 = 320. Centred, x = (1195 − 472) /
    // 2 = 361.5 and y = (650 − 320) / 2 = 165, hence the one-pixel tolerance.
    const auto seen = mpePanel.getBoundsInParent().toFloat(); // as the transform shows it
    EXPECT_NEAR (seen.getX(), 361.0f, 1.0f);
    EXPECT_NEAR (seen.getY(), 165.0f, 1.0f);
    EXPECT_NEAR (seen.getWidth(), 472.0f, 1.0f);
    EXPECT_NEAR (seen.getHeight(), 320.0f, 1.0f);

    // A narrower pop-up keeps the close and lock buttons at the right edge.
    EXPECT_EQ (F::layoutFor (400).close, juce::Rectangle<int> (310, 20, 50, 50));
    // Both buttons keep fixed right margins. Close starts 90 in from the right edge (590 − 90 =
    // 500, 400 − 90 = 310), and lock starts 114 left of close (500 − 114 = 386, 310 − 114 = 196).
    EXPECT_EQ (F::layoutFor (400).lock, juce::Rectangle<int> (196, 20, 110, 50));
}

TEST_F (MpeSettingsPanel, CaptionsAndTwoLayerKnobShadows)
{
    EXPECT_EQ (mpePanel.getMpe1Knob().getCaption(), "MPE 1\nPRESSURE\nTIMBRE MIX");
    EXPECT_EQ (mpePanel.getMpe2Knob().getCaption(), "MPE 2\nPRESSURE\nTIMBRE MIX");
    EXPECT_EQ (mpePanel.getRiseKnob().getCaption(), "RISE\nSPEED");
    EXPECT_EQ (mpePanel.getFallKnob().getCaption(), "FALL\nSPEED");
    EXPECT_EQ (mpePanel.getSkewKnob().getCaption(), "PRESSURE\nSKEW");
    EXPECT_EQ (mpePanel.getOnButton().getText(), "ON");
    EXPECT_EQ (mpePanel.getBipolarButton().getText(), "BIPOLAR\nTIMBRE");
    EXPECT_EQ (mpePanel.getCloseButton().getText(), "X");
    EXPECT_EQ (mpePanel.getLockButton().getText(), "LOCK");

    // Both shadow layers share one colour and differ only in radius and downward offset.
    const auto& layers = mpePanel.getMpe1Knob().getShadow().getLayers();
    ASSERT_EQ (layers.size(), 2u);
    EXPECT_EQ (layers[0].colour.getARGB(), 0x46000000u);
    EXPECT_EQ (layers[0].radius, 16);
    EXPECT_EQ (layers[0].offset, juce::Point<int> (0, 18));
    EXPECT_EQ (layers[1].colour.getARGB(), 0x46000000u);
    EXPECT_EQ (layers[1].radius, 6);
    EXPECT_EQ (layers[1].offset, juce::Point<int> (0, 6));
}

TEST_F (MpeSettingsPanel, SkewCurveIsStraightAtTheMiddleAndBendsEitherWay)
{
    struct Case
    {
        // v is the skew setting, t the position along the curve, expected the height curveHeight
        // must return.
        float v, t, expected;
    };
    // At v 0.5 the height is t / 2. At 0 it is t² / 2, e.g. 0.25² / 2 = 0.03125. At 1 it is (1 −
    // (1 − t)²) / 2, e.g. (1 − 0.5625) / 2 = 0.21875. All three reach 0.5 at t = 1.
    const Case cases[] = {
        { 0.5f, 0.0f, 0.0f }, { 0.5f, 0.25f, 0.125f }, { 0.5f, 0.5f, 0.25f }, { 0.5f, 1.0f, 0.5f }, { 0.0f, 0.25f, 0.03125f }, { 0.0f, 0.5f, 0.125f }, { 0.0f, 1.0f, 0.5f }, // t² / 2
        { 1.0f, 0.25f, 0.21875f },
        { 1.0f, 0.5f, 0.375f },
        { 1.0f, 1.0f, 0.5f }, // (1 - (1 - t)²) / 2
    };
    for (const auto& c : cases)
        EXPECT_NEAR (KivSkewKnobComponent::curveHeight (c.t, c.v), c.expected, 1.0e-6f) << "v " << c.v << " t " << c.t;

    // Drawn: the curve's midpoint sits low for skew 0, on the diagonal for 0.5, high for 1.
    auto& knob = mpePanel.getSkewKnob();
    // The box to scan comes from curveArea, given the knob's width and its smaller side.
    const auto area = KivSkewKnobComponent::curveArea (knob.getWidth(), (float) juce::jmin (knob.getWidth(), knob.getHeight()));
    // Sets the skew without notifying and paints the knob. It then scans the area's centre column
    // top-down for the first bright pixel and returns its height above the area's bottom as a
    // fraction of the area's height, or −1 if the column has none.
    const auto heightAtMiddle = [&] (double v)
    {
        knob.setValue (v, juce::dontSendNotification);
        const auto image = paint (knob);
        const int x = area.getCentreX();
        for (int y = area.getY(); y < area.getBottom(); ++y)
            if (image.getPixelAt (x, y).getBrightness() > 0.7f)
                return (float) (area.getBottom() - y) / (float) area.getHeight();
        return -1.0f;
    };
    // The expected fractions are twice curveHeight at t 0.5 (0.125, 0.25 and 0.375), with 0.06 of
    // slack for the drawn line.
    EXPECT_NEAR (heightAtMiddle (0.0), 0.25f, 0.06f);
    EXPECT_NEAR (heightAtMiddle (0.5), 0.5f, 0.06f);
    EXPECT_NEAR (heightAtMiddle (1.0), 0.75f, 0.06f);
}

TEST_F (MpeSettingsPanel, KnobsAndBipolarWriteTheSettingsTheNotesRead)
{
    auto& s = mpe().settings;
    struct Case
    {
        const char* name;
        juce::Slider& knob;
        RelaxedAtomic<float>& field;
    };
    // Each knob is paired with the settings field it must write.
    const Case cases[] = {
        { "MPE 1", mpePanel.getMpe1Knob(), s.crossfade1 },
        { "MPE 2", mpePanel.getMpe2Knob(), s.crossfade2 },
        { "rise", mpePanel.getRiseKnob(), s.rise },
        { "fall", mpePanel.getFallKnob(), s.fall },
        { "skew", mpePanel.getSkewKnob(), s.pressureScale },
    };
    for (const auto& c : cases)
    {
        // sendNotificationSync runs the slider's listener before returning, so the field can be
        // checked on the next line.
        c.knob.setValue (0.37, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (c.field, 0.37f) << c.name;
    }

    // The button flips the flag from whatever it holds, so the checks compare with the starting
    // value rather than a fixed one.
    const bool before = s.bipolarTimbre;
    click (mpePanel.getBipolarButton());
    EXPECT_EQ ((bool) s.bipolarTimbre, ! before);
    click (mpePanel.getBipolarButton());
    EXPECT_EQ ((bool) s.bipolarTimbre, before);

    // The lock button writes settingsLocked on the MPE processor, once per click.
    click (mpePanel.getLockButton());
    EXPECT_TRUE (mpe().settingsLocked.load());
    click (mpePanel.getLockButton());
    EXPECT_FALSE (mpe().settingsLocked.load());
}

TEST_F (MpeSettingsPanel, SwitchingOffWhileAudioRendersEndsEveryNoteWithinOneBlock)
{
    // MPE on, two notes on member channels and the sustain pedal on the master channel.
    processor().getParams().getParameter (ParameterIds::mpeEnabled)->setValueNotifyingHost (1.0f);
    juce::MidiBuffer notes;
    notes.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 0);
    notes.addEvent (juce::MidiMessage::noteOn (2, 60, (juce::uint8) 100), 1);
    notes.addEvent (juce::MidiMessage::noteOn (3, 67, (juce::uint8) 100), 2);
    // Four blocks, the first carrying all three events, start both voices before the audio thread
    // takes over.
    renderBlocks (4, notes);
    ASSERT_TRUE (mpe().isMpeOn());
    ASSERT_TRUE (processor().getSynthEngine().isAnyVoiceActive());
    // Copies the processor's state into the pop-up so the on button shows on before it is clicked.
    mpePanel.refreshFromMpeProcessor();
    ASSERT_TRUE (mpePanel.getOnButton().getToggleState());

    // The audio thread keeps rendering while the message thread clicks; it records, per block,
    // whether any voice was still held at the block's end.
    constexpr int maxBlocks = 4096;
    // One slot per block, written only by the audio thread. maxBlocks bounds the loop so the index
    // never passes the end of the array.
    std::array<std::atomic<int>, maxBlocks> heldAfter{};
    std::atomic<int> blocksDone{ 0 };
    std::atomic<bool> stop{ false };
    std::thread audio ([&]
                       {
                           juce::AudioBuffer<float> buffer (2, 256);
                           juce::MidiBuffer midi;
                           while (! stop && blocksDone < maxBlocks)
                           {
                               processor().processBlock (buffer, midi);
                               // Only this thread writes blocksDone, so storing n + 1 after the
                               // slot publishes the slot before the count that exposes it.
                               const int n = blocksDone.load();
                               heldAfter[(size_t) n] = processor().getSynthEngine().isAnyVoiceActive() ? 1 : 0;
                               blocksDone = n + 1;
                           } });

    // Waits for three rendered blocks so the click lands while rendering is already under way.
    while (blocksDone < 3)
        std::this_thread::yield();
    // blocksDone − 1 is then the last block finished before the click began.
    const int beforeClick = blocksDone;
    // The click runs on this thread while the audio thread keeps calling processBlock.
    click (mpePanel.getOnButton());
    const int afterClick = blocksDone;
    while (blocksDone < afterClick + 3)
        std::this_thread::yield();
    stop = true;
    // Joined before heldAfter is read, so every slot the audio thread wrote is visible here.
    audio.join();

    EXPECT_FALSE (mpePanel.getOnButton().getToggleState());
    EXPECT_EQ (mpeEnabled(), 0.0f);
    EXPECT_FALSE (mpe().isMpeOn());
    EXPECT_TRUE (mpe().instrument.isLegacyModeEnabled());
    EXPECT_EQ (heldAfter[(size_t) beforeClick - 1], 1) << "the notes were held up to the click";
    // Block afterClick may have begun before the click returned; the next one surely began after it.
    EXPECT_EQ (heldAfter[(size_t) afterClick + 1], 0);
    EXPECT_GE (blocksDone, afterClick + 3) << "the audio thread rendered throughout";
}

TEST_F (MpeSettingsPanel, SwitchingOnRestoresTheZoneWithTheStoredBendRange)
{
    processor().getParams().getParameter (ParameterIds::controlbenderdco)->setValueNotifyingHost (0.5f); // 6 semitones
    ASSERT_FALSE (mpePanel.getOnButton().getToggleState());

    click (mpePanel.getOnButton());
    EXPECT_TRUE (mpePanel.getOnButton().getToggleState());
    EXPECT_EQ (mpeEnabled(), 1.0f);
    EXPECT_FALSE (mpe().isMpeOn()) << "the switch waits for the audio thread";

    // One block lets the audio side apply the pending switch.
    renderBlocks (1);
    ASSERT_TRUE (mpe().isMpeOn());
    const auto zone = mpe().instrument.getZoneLayout().getLowerZone();
    // The lower zone gets 15 member channels and a per-note bend range of 48. Its master bend
    // range is the 6 semitones set from the stored parameter above.
    EXPECT_EQ (zone.numMemberChannels, 15);
    EXPECT_EQ (zone.perNotePitchbendRange, 48);
    EXPECT_EQ (zone.masterPitchbendRange, 6);
}

TEST_F (MpeSettingsPanel, StateChangedRefreshesEveryControlButLeavesTheLock)
{
    // The pop-up is locked first, so the check at the end can show that the refresh leaves the
    // lock alone.
    click (mpePanel.getLockButton());
    ASSERT_TRUE (mpePanel.getLockButton().getToggleState());

    auto& s = mpe().settings;
    s.crossfade1 = 0.11f;
    s.crossfade2 = 0.22f;
    s.rise = 0.33f;
    s.fall = 0.44f;
    s.bipolarTimbre = false;
    s.pressureScale = 0.66f;
    // Turns MPE on in the processor, so the refresh must switch the on button on.
    mpe().setupMpeZone (4);
    mpe().settingsLocked = false; // what a refresh must not copy to the button

    // The message is delivered asynchronously; pump runs the loop until the pop-up has received
    // it.
    mpe().sendActionMessage ("StateChanged");
    pump (50);

    EXPECT_TRUE (mpePanel.getOnButton().getToggleState());
    EXPECT_DOUBLE_EQ (mpePanel.getMpe1Knob().getValue(), 0.11);
    EXPECT_DOUBLE_EQ (mpePanel.getMpe2Knob().getValue(), 0.22);
    EXPECT_DOUBLE_EQ (mpePanel.getRiseKnob().getValue(), 0.33);
    EXPECT_DOUBLE_EQ (mpePanel.getFallKnob().getValue(), 0.44);
    EXPECT_FALSE (mpePanel.getBipolarButton().getToggleState());
    EXPECT_DOUBLE_EQ (mpePanel.getSkewKnob().getValue(), 0.66);
    EXPECT_TRUE (mpePanel.getLockButton().getToggleState());
}

TEST_F (MpeSettingsPanel, TwoQuickLoadsLeaveThePanelAndSettingsAtTheLastOne)
{
    auto& s = mpe().settings;
    // A load is played here by writing one value into every knob's settings field.
    const auto load = [&s] (float x)
    {
        s.crossfade1 = x;
        s.crossfade2 = x;
        s.rise = x;
        s.fall = x;
        s.pressureScale = x;
    };

    // The first load's message has arrived; the second load lands before anything else runs.
    load (0.2f);
    // The direct call stands for a message already delivered, so the pop-up shows 0.2 while the
    // second message is still queued. The settings checks at the end catch any refresh that writes
    // knob values back into them.
    mpePanel.actionListenerCallback ("StateChanged");
    load (0.8f);
    mpe().sendActionMessage ("StateChanged");
    pump (100);

    for (auto* knob : { (juce::Slider*) &mpePanel.getMpe1Knob(), (juce::Slider*) &mpePanel.getMpe2Knob(),
                        (juce::Slider*) &mpePanel.getRiseKnob(), (juce::Slider*) &mpePanel.getFallKnob(),
                        (juce::Slider*) &mpePanel.getSkewKnob() })
        EXPECT_DOUBLE_EQ (knob->getValue(), 0.8);
    for (float x : { (float) s.crossfade1, (float) s.crossfade2, (float) s.rise, (float) s.fall, (float) s.pressureScale })
        EXPECT_FLOAT_EQ (x, 0.8f);
}

TEST_F (MpeSettingsPanel, ClosePressTakesThePopUpOffAtOnceAndTheReleaseDoesNothing)
{
    // On the front panel, opened and closed by the panel's own hot spot over its "MPE" button.
    KivScalableComponent frontPanel (processor(), nullptr);
    frontPanel.setVisible (true);
    frontPanel.setSize (1195, 650);
    auto& shown = *frontPanel.getMpeSettings();
    auto& hotSpot = *frontPanel.findControl (PanelControls::mpeSettingsKey);
    // The hot spot must be the front component at its own centre, or the clicks below would reach
    // something else.
    ASSERT_EQ (frontPanel.getComponentAt (hotSpot.getBounds().getCentre()), &hotSpot);

    click (hotSpot);
    ASSERT_TRUE (shown.isShownOnPanel());
    auto& close = shown.getCloseButton();
    const auto p = centreOf (close);
    // Only the press is sent at first, and the pop-up must leave the panel before any release
    // arrives.
    close.mouseDown (mouseAt (close, p, juce::ModifierKeys::leftButtonModifier));
    EXPECT_FALSE (shown.isShownOnPanel());
    EXPECT_FALSE (close.getToggleState());
    // The release reaches a button no longer on the panel, and must neither show the pop-up again
    // nor toggle the button.
    close.mouseUp (mouseAt (close, p));
    EXPECT_FALSE (shown.isShownOnPanel());
    // The pop-up is removed from the front panel's children, not merely hidden.
    EXPECT_EQ (frontPanel.getIndexOfChildComponent (&shown), -1);

    // After its own "X" the next hot spot click shows it again, the one after that hides it.
    click (hotSpot);
    EXPECT_TRUE (shown.isShownOnPanel());
    click (hotSpot);
    EXPECT_FALSE (shown.isShownOnPanel());
}

TEST_F (MpeSettingsPanel, WheelTurnsAKnobOnlyWhileThePointerIsOverIt)
{
    // Without a window the pointer is never over a component, so the wheel must do nothing.
    auto& knob = mpePanel.getRiseKnob();
    knob.setValue (0.5, juce::dontSendNotification);
    juce::MouseWheelDetails wheel{};
    wheel.deltaY = 1.0f;
    knob.mouseWheelMove (mouseAt (knob, centreOf (knob)), wheel);
    EXPECT_DOUBLE_EQ (knob.getValue(), 0.5);
}

TEST_F (MpeSettingsPanel, PaintsTitlePlateAndKnobs)
{
    auto& s = mpe().settings;
    s.crossfade1 = 1.0f;
    s.pressureScale = 0.2f;
    // Copies the values just written into the knobs before painting.
    mpePanel.refreshFromMpeProcessor();

    const auto image = paint (mpePanel);
    EXPECT_EQ (image.getPixelAt (300, 390).getARGB(), 0xff232323u) << "plate";
    // The full MPE 1 arc passes the knob's right end, level with its centre.
    const auto& k = mpePanel.getMpe1Knob();
    // For a 120-pixel knob, 0.32 × 120 = 38.4. The probe therefore sits 38 pixels right of the
    // knob's centre at (60, 60).
    const auto r = 0.32f * 120.0f;
    EXPECT_GT (image.getPixelAt (k.getX() + 60 + (int) r, k.getY() + 60).getBrightness(), 0.6f);
    // Title text somewhere in its box.
    bool titleInk = false;
    // Looks along row 45, from x 50 up to 299, for any bright pixel.
    for (int x = 50; x < 300 && ! titleInk; ++x)
        titleInk = image.getPixelAt (x, 45).getBrightness() > 0.6f;
    EXPECT_TRUE (titleInk);

    // A double-scale image is written to the working directory. The old file is deleted first so a
    // failed write leaves no older image behind.
    const auto png = juce::File::getCurrentWorkingDirectory().getChildFile ("mpe-settings-panel.png");
    png.deleteFile();
    juce::FileOutputStream out (png);
    ASSERT_TRUE (out.openedOk());
    juce::PNGImageFormat format;
    EXPECT_TRUE (format.writeImageToStream (paint (mpePanel, 2.0f), out));
}
