/*
 * Adds shadows on top of JUCE's keyboard drawing. After the base paint, three shadows are rendered
 * from paths lying mostly outside the bounds, so mainly their blur falls on the keys, and a
 * 2-pixel strip is drawn across the top. Each unpressed black key gets a copy of one cached
 * blurred image, built on the first black key drawn and dropped on each resize.
 */
#include "ui/toolkit/KivMidiKeyboardComponent.h"

#include "ui/toolkit/KivWidgetMaths.h"

KivMidiKeyboardComponent::KivMidiKeyboardComponent (juce::MidiKeyboardState& keyboardState, Orientation orientationToUse)
    : juce::MidiKeyboardComponent (keyboardState, orientationToUse)
{
}

juce::Rectangle<int> KivMidiKeyboardComponent::getCachedBlackKeyShadowBounds() const noexcept
{
    // Returns an empty rectangle while no shadow has been cached yet.
    return blackKeyShadow != nullptr ? blackKeyShadow->getBounds() : juce::Rectangle<int>();
}

void KivMidiKeyboardComponent::paint (juce::Graphics& g)
{
    juce::MidiKeyboardComponent::paint (g);

    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    juce::Path top, left, right;
    // The top path reaches 30 pixels above and 20 beyond each side; the side paths straddle each
    // edge by 6 pixels.
    top.addRectangle (-20.0f, -30.0f, w + 40.0f, 40.0f);
    left.addRectangle (-6.0f, -6.0f, 12.0f, h + 12.0f);
    right.addRectangle (w - 6.0f, -6.0f, 12.0f, h + 12.0f);
    topShadow.render (g, top);
    leftShadow.render (g, left);
    rightShadow.render (g, right);

    g.setColour (KivWidgetMaths::scaled (findColour (upDownButtonBackgroundColourId), 0.9090909f));
    g.fillRect (0.0f, 0.0f, w, 2.0f);
}

void KivMidiKeyboardComponent::resized()
{
    // The shadow is dropped before the base class lays out the keys, so the next black key drawn
    // rebuilds it at the new key size.
    blackKeyShadow.reset();
    juce::MidiKeyboardComponent::resized();
}

void KivMidiKeyboardComponent::drawBlackNote (int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area, bool isDown,
                                              bool isOver, juce::Colour noteFillColour)
{
    // Nothing is drawn when the key is empty or off-screen, so the cache is never sized from an
    // empty area.
    if (getWidth() <= 0 || getHeight() <= 0 || area.isEmpty() || ! getLocalBounds().toFloat().intersects (area))
        return;

    if (blackKeyShadow == nullptr)
    {
        // The image keeps a 10-pixel margin on every side for the blur: a 12 x 60 key gives a 32 x
        // 80 image with the key at (10, 10). jmax keeps it at least 1 x 1.
        const int iw = (int) juce::jmax (0.0f, area.getWidth() + 20.0f);
        const int ih = (int) juce::jmax (0.0f, area.getHeight() + 20.0f);
        blackKeyShadow = std::make_unique<juce::Image> (juce::Image::ARGB, juce::jmax (1, iw), juce::jmax (1, ih), true);
        juce::Graphics ig (*blackKeyShadow);
        juce::Path key;
        key.addRoundedRectangle (10.0f, 10.0f, area.getWidth(), area.getHeight(), 2.0f);
        const MelatoninShadow shadow{ { juce::Colour (0x45000000), 6, { 4, 4 }, 0 } };
        shadow.render (ig, key);
    }

    juce::MidiKeyboardComponent::drawBlackNote (midiNoteNumber, g, area, isDown, isOver, noteFillColour);

    // The -10 offset undoes the margin, lining the shadow up with the key; pressed keys get none.
    if (! isDown && ! g.getClipBounds().isEmpty())
        g.drawImageAt (*blackKeyShadow, (int) area.getX() - 10, (int) area.getY() - 10);
}
