/*
 * Holds a plain MIDI keyboard, an MPE keyboard stacked over it, and pitch and modulation wheels
 * bound to the hostless parameter tree. A 500 ms timer polls whether the processor is in MPE mode.
 * It switches the wheels' look to match, shows the MPE keyboard only in MPE mode, and rebuilds
 * that keyboard whenever the mode differs from the one it was built in. Both keyboards share one
 * layout from KivWidgetMaths. The destructor releases held notes and gestures before the parts go
 * away.
 */
#include "ui/toolkit/KivKeyboardComponent.h"

#include "processor/MpeKeyboardHandOver.h"
#include "processor/ParameterIds.h"
#include "ui/toolkit/KivMomentaryPress.h"
#include "ui/toolkit/KivSliderAttachment.h"
#include "ui/toolkit/KivWidgetMaths.h"

namespace
{
// MIDI note 36; with middle C in octave 4 it is labelled C2, and both keyboards start there.
constexpr int lowestKey = 36;
}

KivKeyboardComponent::KivKeyboardComponent (KivDisplayParemterChangedCallback* display, juce::AudioProcessorValueTreeState& hostlessTree,
                                            juce::MidiKeyboardState& keyboardState, MpeKeyboardHandOver& mpeInputToUse)
    : mpeInput (mpeInputToUse),
      midiKeyboard (keyboardState, juce::KeyboardComponentBase::horizontalKeyboard)
{
    midiKeyboard.setOpaque (true);
    midiKeyboard.setBlackNoteLengthProportion (0.6f);
    midiKeyboard.setBlackNoteWidthProportion (0.75f);
    midiKeyboard.setWantsKeyboardFocus (false);
    midiKeyboard.setOctaveForMiddleC (4);
    midiKeyboard.setLowestVisibleKey (lowestKey);
    midiKeyboard.setMouseClickGrabsKeyboardFocus (false);

    setOpaque (true);

    // The mode is recorded before the first build, so the timer rebuilds only when the mode really
    // changes.
    mpeKeyboardInMpeMode = mpeInput.followProcessorMode();
    addAndMakeVisible (midiKeyboard);
    buildMpeKeyboard();
    addAndMakeVisible (pitchWheel);
    addAndMakeVisible (modulationWheel);
    // The modulation wheel stays hidden, so the layout is computed without room for it.
    modulationWheel.setVisible (false);
    updateKeyboardColours();

    // Each attachment binds one wheel to its parameter in the hostless tree and is given the
    // display; the wheels already exist as members at this point.
    modulationWheelAttachment = std::make_unique<KivSliderAttachment> (display, hostlessTree, ParameterIds::modulationwheel, modulationWheel);
    pitchWheelAttachment = std::make_unique<KivSliderAttachment> (display, hostlessTree, ParameterIds::pitchwheel, pitchWheel);
    // The pitch wheel springs back to centre when released.
    pitchWheel.returnToCentre = true;

    startTimer (500);
}

KivKeyboardComponent::~KivKeyboardComponent()
{
    // The timer is stopped first so that no rebuild can run during teardown.
    stopTimer();
    // Nothing stays held when the strip closes: wheel gestures end, mouse-held notes are released.
    KivMomentaryPress::releaseAllHeld (*this);
    // MidiKeyboardComponent's focusLost resets the keys it holds, sending their note-offs; the MPE
    // input then releases its own held notes.
    midiKeyboard.focusLost (juce::Component::focusChangedDirectly);
    mpeInput.releaseHeldNotes();
    // The attachments are dropped here while the wheels they are bound to still exist.
    modulationWheelAttachment.reset();
    pitchWheelAttachment.reset();
}

void KivKeyboardComponent::buildMpeKeyboard()
{
    // The first build is visible. A rebuild keeps the old keyboard's visibility, and the timer
    // sets it from the mode straight afterwards.
    const bool wasVisible = mpeKeyboard == nullptr || mpeKeyboard->isVisible();
    if (mpeKeyboard != nullptr)
    {
        // Losing focus releases any notes the old keyboard holds before it is removed and then
        // destroyed by the assignment below.
        mpeKeyboard->focusLost (juce::Component::focusChangedDirectly);
        removeChildComponent (mpeKeyboard.get());
    }

    // The new object starts with default colours and no size, which is why colours and layout are
    // applied at the end.
    mpeKeyboard = std::make_unique<KivMpeKeyboardComponent> (mpeInput, juce::KeyboardComponentBase::horizontalKeyboard);
    mpeKeyboard->setOpaque (true);
    mpeKeyboard->setBlackNoteLengthProportion (0.6f);
    // Black keys are full width here, unlike the 0.75 used on the MIDI keyboard.
    mpeKeyboard->setBlackNoteWidthProportion (1.0f);
    mpeKeyboard->setWantsKeyboardFocus (false);
    mpeKeyboard->setOctaveForMiddleC (4);
    mpeKeyboard->setLowestVisibleKey (lowestKey);
    mpeKeyboard->setMouseClickGrabsKeyboardFocus (false);
    // Inserted just above the MIDI keyboard, so it covers that keyboard when visible but stays
    // below the wheels.
    addChildComponent (*mpeKeyboard, getIndexOfChildComponent (&midiKeyboard) + 1);
    mpeKeyboard->setVisible (wasVisible);

    updateKeyboardColours();
    layOutKeyboards();
}

void KivKeyboardComponent::updateKeyboardColours()
{
    const auto a = accentColour;
    const auto b = backgroundColour;

    midiKeyboard.setColour (juce::MidiKeyboardComponent::whiteNoteColourId, juce::Colour (0xffb1b1b1));
    midiKeyboard.setColour (juce::MidiKeyboardComponent::blackNoteColourId, juce::Colour (0xff080808));
    midiKeyboard.setColour (juce::MidiKeyboardComponent::mouseOverKeyOverlayColourId, juce::Colour (0x10989898));
    midiKeyboard.setColour (juce::MidiKeyboardComponent::keyDownOverlayColourId, juce::Colour (0x40ffff98));
    // The scroll buttons get fully transparent colours so they never show; layOutKeyboards also
    // narrows them to 1 px.
    const auto buttons = KivWidgetMaths::lightened (b, 0.9090909f).withAlpha ((juce::uint8) 0);
    midiKeyboard.setColour (juce::KeyboardComponentBase::upDownButtonBackgroundColourId, buttons);
    midiKeyboard.setColour (juce::KeyboardComponentBase::upDownButtonArrowColourId, buttons);
    midiKeyboard.setColour (juce::MidiKeyboardComponent::textLabelColourId, juce::Colour (0xff454545));
    midiKeyboard.setColour (juce::MidiKeyboardComponent::shadowColourId, juce::Colour (0x88000000));

    if (mpeKeyboard == nullptr)
        return;
    // The MPE keys use one colour for white and black notes, taken from the background.
    const auto keys = KivWidgetMaths::scaled (b, 0.9090909f);
    mpeKeyboard->setColour (juce::MPEKeyboardComponent::whiteNoteColourId, keys);
    mpeKeyboard->setColour (juce::MPEKeyboardComponent::blackNoteColourId, keys);
    mpeKeyboard->setColour (juce::KeyboardComponentBase::upDownButtonBackgroundColourId, b.withAlpha ((juce::uint8) 0));
    mpeKeyboard->setColour (juce::KeyboardComponentBase::upDownButtonArrowColourId, juce::Colour (0x00787878));
    mpeKeyboard->setColour (juce::MPEKeyboardComponent::textLabelColourId, a);
    mpeKeyboard->setColour (juce::MPEKeyboardComponent::noteCircleFillColourId, a.withAlpha ((juce::uint8) 0x99));
    mpeKeyboard->setColour (juce::MPEKeyboardComponent::noteCircleOutlineColourId, a);
}

void KivKeyboardComponent::timerCallback()
{
    const bool mpeOn = mpeInput.followProcessorMode();
    for (auto* wheel : { &modulationWheel, &pitchWheel })
    {
        if (wheel->mpeLook != mpeOn)
        {
            wheel->mpeLook = mpeOn;
            wheel->repaint();
        }
    }

    // A keyboard plays the channels of the mode it was built in.
    if (mpeOn != mpeKeyboardInMpeMode)
    {
        mpeKeyboardInMpeMode = mpeOn;
        buildMpeKeyboard();
    }
    // Visibility is set on every tick, not only when the mode changes.
    mpeKeyboard->setVisible (mpeOn);
}

void KivKeyboardComponent::paint (juce::Graphics& g)
{
    g.setColour (backgroundColour);
    // Fills 1 px past each edge.
    g.fillRect (juce::Rectangle<int> (-1, -1, getWidth() + 2, getHeight() + 2));

    const auto k = midiKeyboard.getBounds().toFloat();
    g.setColour (accentColour.withAlpha ((juce::uint8) 0x99));
    // Draws the accent plate behind the MIDI keyboard: 2 px out on the left and top and 3 px on
    // the right at the keys' height, so its lower edge stops 2 px above the keys' bottom.
    g.fillRoundedRectangle (k.getX() - 2.0f, k.getY() - 2.0f, k.getWidth() + 5.0f, k.getHeight(), 4.0f);
}

void KivKeyboardComponent::layOutKeyboards()
{
    // Before the panel gives the strip its size there is nothing to divide into keys, and a key
    // width of 0 is refused by the keyboards.
    if (getLocalBounds().isEmpty())
        return;
    const auto layout = KivWidgetMaths::keyboardLayout (getWidth(), getHeight(), modulationWheel.isVisible());
    midiKeyboard.setBounds (layout.keyboard);
    mpeKeyboard->setBounds (layout.keyboard);
    // Both keyboards get the same key width and 1 px scroll buttons, and the lowest key is set
    // again after the width change so both still start at lowestKey.
    for (auto* keyboard : { static_cast<juce::KeyboardComponentBase*> (&midiKeyboard), static_cast<juce::KeyboardComponentBase*> (mpeKeyboard.get()) })
    {
        keyboard->setKeyWidth (layout.keyWidth);
        keyboard->setScrollButtonWidth (1);
    }
    midiKeyboard.setLowestVisibleKey (lowestKey);
    mpeKeyboard->setLowestVisibleKey (lowestKey);
}

void KivKeyboardComponent::resized()
{
    // The layout is computed here as well for the wheels. layOutKeyboards works it out again for
    // the keys and returns early on an empty size, while the wheels are placed regardless.
    const auto layout = KivWidgetMaths::keyboardLayout (getWidth(), getHeight(), modulationWheel.isVisible());
    layOutKeyboards();
    pitchWheel.setBounds (layout.pitchWheel);
    modulationWheel.setBounds (layout.modulationWheel);
}
