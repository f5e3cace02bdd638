/*
 * Tests the on-screen keyboard strip: the layout of its MIDI and MPE keyboards and its pitch and
 * modulation wheels, its colours, the swap between the two keyboards that follows the processor's
 * MPE state at each timerCallback, wheel behaviour on release, the cached black-key shadow, and
 * the release of held notes when the strip is destroyed. makeStrip builds the strip on the fixture
 * processor's parameter tree, keyboard state and MPE input, with a RecordingDisplay that counts
 * readout calls. setMpe changes the MPE parameter as a host would and renders one block so the
 * processor takes the change up, and the strip adopts it on its next timerCallback. The last test
 * renders on a second thread while the message thread plays keys.
 */
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "WidgetTestSupport.h"
#include "processor/ParameterIds.h"
#include "support/RecordingDisplay.h"
#include "support/UiFixture.h"
#include "ui/toolkit/KivKeyboardComponent.h"
#include "ui/toolkit/KivModulationSlider.h"
#include "ui/toolkit/KivSliderAttachment.h"

namespace
{
class KeyboardWidgets : public UiFixture
{
protected:
    // The defaults give a 965 by 160 strip with the modulation wheel shown, the size most tests
    // check against.
    std::unique_ptr<KivKeyboardComponent> makeStrip (int width = 965, int height = 160, bool modulationWheelVisible = true)
    {
        auto& p = processor();
        auto strip = std::make_unique<KivKeyboardComponent> (&display, *p.getParams().treeStateNoHost, p.getKeyboardState(), p.getMpeKeyboardInput());
        strip->getModulationWheel().setVisible (modulationWheelVisible);
        strip->setBounds (0, 0, width, height);
        return strip;
    }

    /** Switches MPE on or off the way a host does and lets one block carry it out. */
    void setMpe (bool on)
    {
        processor().getParams().getParameter (ParameterIds::mpeEnabled)->setValueNotifyingHost (on ? 1.0f : 0.0f);
        renderBlock();
    }

    // Sets the rate and block size before each block, 48 kHz and 256 samples, then renders one
    // block with no MIDI input.
    void renderBlock()
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        processor().setRateAndBufferSizeDetails (48000.0, 256);
        processor().processBlock (buffer, midi);
    }

    // A point on the key's horizontal centre, 40% of the way down its height.
    static juce::Point<float> keyCentre (juce::KeyboardComponentBase& keyboard, int note)
    {
        const auto r = keyboard.getRectangleForKey (note);
        return { r.getCentreX(), r.getY() + r.getHeight() * 0.4f };
    }

    RecordingDisplay display;
};
} // namespace

TEST_F (KeyboardWidgets, ResizeTable)
{
    struct Case
    {
        int width;
        bool modVisible;
        juce::Rectangle<int> keyboard, pitch, mod;
    };
    // At 965 wide the pitch wheel sits at x 10 and the modulation wheel at 57, both 37 wide, and
    // the keyboard runs from 104 to 957. With the modulation wheel hidden the keyboard starts at
    // 57 and is 900 wide, still ending at 957. At width 10 the wheels shrink to 10 pixels and the
    // keyboard to width 0.
    const Case cases[] = {
        { 965, true, { 104, 2, 853, 158 }, { 10, 2, 37, 158 }, { 57, 2, 37, 158 } },
        { 965, false, { 57, 2, 900, 158 }, { 10, 2, 37, 158 }, { 57, 2, 37, 158 } },
        { 10, true, { 50, 2, 0, 158 }, { 10, 2, 10, 158 }, { 30, 2, 10, 158 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.width << " " << c.modVisible);
        auto strip = makeStrip (c.width, 160, c.modVisible);
        EXPECT_EQ (strip->getMidiKeyboard().getBounds(), c.keyboard);
        EXPECT_EQ (strip->getMpeKeyboard().getBounds(), c.keyboard);
        EXPECT_EQ (strip->getPitchWheel().getBounds(), c.pitch);
        EXPECT_EQ (strip->getModulationWheel().getBounds(), c.mod);
        // The key width is the strip width over width / 36, with at least 1: 965 / 26 ≈ 37.115,
        // and 10 / 1 = 10 for the narrow case.
        EXPECT_FLOAT_EQ (strip->getMidiKeyboard().getKeyWidth(), (float) c.width / (float) juce::jmax (1, c.width / 36));
        EXPECT_EQ (strip->getMidiKeyboard().getLowestVisibleKey(), 36);
        // The drag sensitivity equals the wheel's 158-pixel height.
        EXPECT_EQ (strip->getPitchWheel().getMouseDragSensitivity(), 158);
    }
}

TEST_F (KeyboardWidgets, KeysAreLaidOutOnlyOnceTheStripHasASize)
{
    auto& p = processor();
    KivKeyboardComponent strip (&display, *p.getParams().treeStateNoHost, p.getKeyboardState(), p.getMpeKeyboardInput());
    // Unsized, including when MPE rebuilds the MPE keyboard: no key width of 0 reaches either keyboard.
    for (const bool mpe : { false, true, false })
    {
        SCOPED_TRACE (mpe);
        setMpe (mpe);
        strip.timerCallback();
        EXPECT_GT (strip.getMidiKeyboard().getKeyWidth(), 0.0f);
        EXPECT_GT (strip.getMpeKeyboard().getKeyWidth(), 0.0f);
    }

    strip.setBounds (0, 0, 965, 160);
    setMpe (true);
    strip.timerCallback();
    // 965 / 26, the same width as in the resize table.
    const float keyWidth = 965.0f / (float) (965 / 36);
    EXPECT_FLOAT_EQ (strip.getMidiKeyboard().getKeyWidth(), keyWidth);
    EXPECT_FLOAT_EQ (strip.getMpeKeyboard().getKeyWidth(), keyWidth);
    // When shown, the MPE keyboard covers exactly the MIDI keyboard's area.
    EXPECT_EQ (strip.getMpeKeyboard().getBounds(), strip.getMidiKeyboard().getBounds());
    setMpe (false);
}

TEST_F (KeyboardWidgets, ColourTableForBothColourSets)
{
    auto strip = makeStrip();
    struct Case
    {
        juce::uint32 background, upDown, mpeKeys, mpeUpDown;
    };
    // The up/down colours are the background with 0x14 added to each channel and alpha 0: 0x1c1c1e
    // gives 0x303032. The MPE key colours match about 90% of each background channel: 0x1c (28)
    // gives 0x19 (25), and 0x22 (34) gives 0x1e (30).
    for (const auto& c : { Case{ 0xff1c1c1e, 0x00303032, 0xff19191b, 0x001c1c1e }, Case{ 0xff222222, 0x00363636, 0xff1e1e1e, 0x00222222 } })
    {
        strip->backgroundColour = juce::Colour (c.background);
        strip->accentColour = juce::Colour (0xff777777);
        strip->updateKeyboardColours();
        auto& midi = strip->getMidiKeyboard();
        auto& mpe = strip->getMpeKeyboard();
        EXPECT_EQ (midi.findColour (juce::MidiKeyboardComponent::whiteNoteColourId).getARGB(), 0xffb1b1b1u);
        EXPECT_EQ (midi.findColour (juce::MidiKeyboardComponent::keyDownOverlayColourId).getARGB(), 0x40ffff98u);
        EXPECT_EQ (midi.findColour (juce::KeyboardComponentBase::upDownButtonBackgroundColourId).getARGB(), c.upDown);
        EXPECT_EQ (midi.findColour (juce::KeyboardComponentBase::upDownButtonArrowColourId).getARGB(), c.upDown);
        EXPECT_EQ (mpe.findColour (juce::MPEKeyboardComponent::whiteNoteColourId).getARGB(), c.mpeKeys);
        EXPECT_EQ (mpe.findColour (juce::MPEKeyboardComponent::blackNoteColourId).getARGB(), c.mpeKeys);
        EXPECT_EQ (mpe.findColour (juce::KeyboardComponentBase::upDownButtonBackgroundColourId).getARGB(), c.mpeUpDown);
        // The note circles use the accent colour at alpha 0x99; the label uses the accent fully
        // opaque.
        EXPECT_EQ (mpe.findColour (juce::MPEKeyboardComponent::noteCircleFillColourId).getARGB(), 0x99777777u);
        EXPECT_EQ (mpe.findColour (juce::MPEKeyboardComponent::textLabelColourId).getARGB(), 0xff777777u);
    }
}

TEST_F (KeyboardWidgets, MpeLookFollowsTheProcessorOnEachTick)
{
    auto strip = makeStrip();
    // Both keyboards are shown until the first timer tick picks one.
    EXPECT_TRUE (strip->getMpeKeyboard().isVisible()); // both shown until the first tick

    strip->timerCallback();
    EXPECT_FALSE (strip->getMpeKeyboard().isVisible());
    EXPECT_FALSE (strip->getPitchWheel().mpeLook);

    setMpe (true);
    strip->timerCallback();
    EXPECT_TRUE (strip->getMpeKeyboard().isVisible());
    EXPECT_TRUE (strip->getPitchWheel().mpeLook);
    EXPECT_TRUE (strip->getModulationWheel().mpeLook);
    // With MPE on the MIDI keyboard stays visible under the MPE one, and both wheels take the MPE
    // look.
    EXPECT_TRUE (strip->getMidiKeyboard().isVisible());
    EXPECT_EQ (strip->getMpeKeyboard().getBounds(), strip->getMidiKeyboard().getBounds());

    setMpe (false);
    strip->timerCallback();
    EXPECT_FALSE (strip->getMpeKeyboard().isVisible());
    EXPECT_FALSE (strip->getModulationWheel().mpeLook);
}

TEST_F (KeyboardWidgets, WheelReleaseTable)
{
    auto strip = makeStrip();
    auto& params = processor().getParams();
    struct Case
    {
        KivModulationSlider* wheel;
        const juce::String* id;
        float afterRelease;
    };
    // An afterRelease of -1 marks the modulation wheel, which keeps its value; the pitch wheel
    // must return to 0.5 once released.
    for (auto c : { Case{ &strip->getPitchWheel(), &ParameterIds::pitchwheel, 0.5f }, Case{ &strip->getModulationWheel(), &ParameterIds::modulationwheel, -1.0f } })
    {
        SCOPED_TRACE (*c.id);
        auto& wheel = *c.wheel;
        display.calls.clear();
        // 79 pixels up from the centre of a 158-pixel wheel: half the range.
        drag (wheel, { 18.0f, 100.0f }, { 18.0f, 21.0f });
        const auto held = (float) wheel.getValue();
        // At least 8 show calls prove the readout followed the drag and was not shown once at the
        // end.
        EXPECT_GE (display.count (RecordingDisplay::Kind::show), 8); // the readout follows the drag
        if (c.afterRelease < 0.0f)
        {
            EXPECT_NEAR (held, params.treeStateNoHost->getParameter (*c.id)->getValue(), 1.0e-6f);
            // A 79-pixel drag on a 158-pixel wheel covers half the range, so the held value is
            // expected a little under or over 0.5.
            EXPECT_GT (held, 0.45f);
        }
        else
        {
            EXPECT_DOUBLE_EQ (wheel.getValue(), c.afterRelease);
        }
    }
}

TEST_F (KeyboardWidgets, PitchWheelDragCoversItsHeight)
{
    auto strip = makeStrip();
    auto& wheel = strip->getPitchWheel();
    wheel.setValue (0.0);
    const juce::Point<float> from (18.0f, 150.0f);
    wheel.mouseDown (mouseAt (wheel, from, juce::ModifierKeys::leftButtonModifier));
    // Dragging 79 pixels up from value 0 moves half of the 158-pixel sensitivity, which gives 0.5.
    wheel.mouseDrag (mouseAt (wheel, from - juce::Point<float> (0.0f, 79.0f), juce::ModifierKeys::leftButtonModifier, 1, from));
    EXPECT_NEAR (wheel.getValue(), 0.5, 1.0e-6);
    wheel.mouseUp (mouseAt (wheel, from, {}, 1, from));
    EXPECT_DOUBLE_EQ (wheel.getValue(), 0.5);
}

TEST_F (KeyboardWidgets, WheelThumbRows)
{
    KivModulationSlider wheel;
    wheel.setBounds (0, 0, 20, 158);
    struct Case
    {
        double value;
        int top, bottom; // first and last thumb rows
    };
    // At 0.5 the thumb spans rows 70 to 87; at 1.0 it spans 3 to 12 and at 0.0 it spans 145 to
    // 154. The rows just outside each span must not have the thumb colour.
    for (const auto& c : { Case{ 0.5, 70, 87 }, Case{ 1.0, 3, 12 }, Case{ 0.0, 145, 154 } })
    {
        wheel.setValue (c.value);
        const auto image = paint (wheel);
        const auto thumb = juce::Colour (0xff999999);
        EXPECT_EQ (image.getPixelAt (10, c.top), thumb) << c.value;
        EXPECT_EQ (image.getPixelAt (10, c.bottom), thumb) << c.value;
        EXPECT_NE (image.getPixelAt (10, c.top - 1), thumb) << c.value;
        EXPECT_NE (image.getPixelAt (10, c.bottom + 1), thumb) << c.value;
    }
}

TEST_F (KeyboardWidgets, PressedBlackKeyHasNoShadow)
{
    auto strip = makeStrip();
    auto& keyboard = strip->getMidiKeyboard();
    // Note 37 is a black key; the sample point is 2 pixels right of its right edge and 4 above its
    // bottom, where its shadow falls.
    const int blackKey = 37;
    const auto key = keyboard.getRectangleForKey (blackKey);
    const juce::Point<int> beside ((int) key.getRight() + 2, (int) key.getBottom() - 4);

    const auto shaded = paint (keyboard).getPixelAt (beside.x, beside.y);
    EXPECT_TRUE (keyboard.hasCachedBlackKeyShadow());

    processor().getKeyboardState().noteOn (1, blackKey, 1.0f);
    const auto pressed = paint (keyboard).getPixelAt (beside.x, beside.y);
    processor().getKeyboardState().noteOff (1, blackKey, 0.0f);
    // Pressed, the key drops its shadow, so the same pixel is brighter by more than 0.02.
    EXPECT_GT (pressed.getBrightness(), shaded.getBrightness() + 0.02f);

    // A new size drops the cached shadow; the next black key drawn rebuilds it at the new size.
    const auto before = keyboard.getCachedBlackKeyShadowBounds();
    // Resizing the strip resizes its keyboard, which must drop the cached shadow because it no
    // longer fits.
    strip->setBounds (0, 0, 700, 120);
    EXPECT_FALSE (keyboard.hasCachedBlackKeyShadow());
    paint (keyboard);
    EXPECT_TRUE (keyboard.hasCachedBlackKeyShadow());
    EXPECT_NE (keyboard.getCachedBlackKeyShadowBounds(), before);
}

TEST_F (KeyboardWidgets, StripClosedWithKeysHeldReleasesThem)
{
    LUMORA_NEED_DISPLAY();
    auto strip = makeStrip();
    WidgetWindow::show (*strip);
    strip->timerCallback(); // MPE off: the MIDI keyboard is the one on top
    auto& keyboard = strip->getMidiKeyboard();
    keyboard.mouseDown (mouseAt (keyboard, keyCentre (keyboard, 60), juce::ModifierKeys::leftButtonModifier));
    // 0xffff selects all 16 MIDI channels.
    ASSERT_TRUE (processor().getKeyboardState().isNoteOnForChannels (0xffff, 60));
    // Destroying the strip while the key is held must send the note-off.
    strip.reset();
    EXPECT_FALSE (processor().getKeyboardState().isNoteOnForChannels (0xffff, 60));
}

TEST_F (KeyboardWidgets, StripClosedWithAnMpeNoteHeldReleasesIt)
{
    setMpe (true);
    auto strip = makeStrip();
    strip->timerCallback();
    auto& input = processor().getMpeKeyboardInput();
    // Plays notes straight into the MPE input, as a press on the MPE keyboard would.
    input.noteOn (2, 62, juce::MPEValue::from7BitInt (100)); // what a press on the keyboard does
    input.noteOn (3, 65, juce::MPEValue::from7BitInt (100));
    strip.reset();

    EXPECT_EQ (input.getNumPlayingNotes(), 0);
    juce::MidiBuffer midi;
    input.addPendingTo (midi);
    std::vector<int> released;
    for (const auto event : midi)
        if (event.getMessage().isNoteOff())
            released.push_back (event.getMessage().getNoteNumber());
    // Each held note gets a pending note-off, in reverse order of its note-on.
    EXPECT_EQ (released, (std::vector<int>{ 65, 62 }));
}

// The message thread plays both on-screen keyboards while another thread renders, as in a host.
TEST_F (KeyboardWidgets, OnScreenKeyboardsSoundWhileTheAudioThreadRenders)
{
    // Needs a real display for the window the strip is shown in.
    LUMORA_NEED_DISPLAY();
    auto strip = makeStrip();
    WidgetWindow::show (*strip);
    auto& renderCore = processor();
    // Realtime mode and a prepared processor, as a host would run it.
    renderCore.setNonRealtime (false);
    renderCore.setRateAndBufferSizeDetails (48000.0, 256);
    renderCore.prepareToPlay (48000.0, 256);

    std::atomic<bool> running{ true };
    std::atomic<float> peak{ 0.0f };
    std::atomic<int> blocks{ 0 };
    // The audio thread clears its buffers, renders a block, stores the louder channel's peak and
    // counts the block, then sleeps 0.5 ms so the message thread can work. Reserving MIDI space
    // beforehand keeps the loop from allocating.
    std::thread audio ([&]
                       {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        midi.ensureSize (4096);
        while (running.load())
        {
            midi.clear();
            buffer.clear();
            renderCore.processBlock (buffer, midi);
            peak.store (juce::jmax (buffer.getMagnitude (0, 0, 256), buffer.getMagnitude (1, 0, 256)));
            ++blocks;
            std::this_thread::sleep_for (std::chrono::microseconds (500));
        } });

    // Polls once per millisecond for up to about 4 seconds and returns the condition's value on
    // the final check.
    const auto waitFor = [&] (auto condition)
    {
        for (int i = 0; i < 4000 && ! condition(); ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        return condition();
    };
    const auto sounding = [&]
    { return peak.load() > 0.01f; };
    const auto silent = [&]
    { return peak.load() < 1.0e-4f; };
    const auto blocksLater = [&] (int n)
    {
        // The target is fixed when blocksLater is called, so the returned check waits for n more
        // blocks from that moment.
        const int target = blocks.load() + n;
        return [&, target]
        { return blocks.load() >= target; };
    };

    // Plain MIDI keyboard.
    strip->timerCallback();
    auto& midiKeyboard = strip->getMidiKeyboard();
    EXPECT_TRUE (waitFor (silent));
    const auto c4 = keyCentre (midiKeyboard, 60);
    midiKeyboard.mouseDown (mouseAt (midiKeyboard, c4, juce::ModifierKeys::leftButtonModifier));
    EXPECT_TRUE (waitFor (sounding)) << "MIDI keyboard note";
    midiKeyboard.mouseUp (mouseAt (midiKeyboard, c4, {}, 1, c4));
    EXPECT_TRUE (waitFor (silent)) << "MIDI keyboard release";

    // MPE keyboard, once the audio thread has switched to MPE.
    renderCore.getParams().getParameter (ParameterIds::mpeEnabled)->setValueNotifyingHost (1.0f);
    ASSERT_TRUE (waitFor ([&]
                          { return renderCore.getMpeProcessor().isMpeOn(); }));
    strip->timerCallback();
    auto& mpeKeyboard = strip->getMpeKeyboard();
    ASSERT_TRUE (mpeKeyboard.isVisible());
    // Lets a few more blocks run after the swap so the peak left over from earlier blocks settles
    // to silence.
    waitFor (blocksLater (4));
    EXPECT_TRUE (waitFor (silent));

    const auto g4 = keyCentre (mpeKeyboard, 67);
    mpeKeyboard.mouseDown (mouseAt (mpeKeyboard, g4, juce::ModifierKeys::leftButtonModifier));
    EXPECT_TRUE (waitFor (sounding)) << "MPE keyboard note";
    // Drags 1 to 10 pixels diagonally while the key is held, so the note takes movement before it
    // is released.
    for (int i = 1; i <= 10; ++i)
        mpeKeyboard.mouseDrag (mouseAt (mpeKeyboard, g4 + juce::Point<float> ((float) i, (float) i), juce::ModifierKeys::leftButtonModifier, 1, g4));
    mpeKeyboard.mouseUp (mouseAt (mpeKeyboard, g4, {}, 1, g4));
    EXPECT_TRUE (waitFor (silent)) << "MPE keyboard release";

    running = false;
    audio.join();
    // Once the thread has stopped, no MPE event queued by the keyboard may remain unconsumed.
    EXPECT_EQ (renderCore.getMpeKeyboardInput().getNumPending(), 0);
}
