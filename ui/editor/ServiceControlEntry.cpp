/*
 * One calibration row: a knob per field of one VoiceTuning, in VoiceTuning::allFields order, with
 * captions painted at the same index. Knob changes write straight into the set.
 * refreshFromVoiceTuning copies the set back into the knobs without notification, so it never
 * writes. The set is held by pointer and has to outlive the row.
 */
#include "ui/editor/ServiceControlEntry.h"

#include "ui/toolkit/KivFonts.h"

juce::String ServiceControlEntry::labelFor (int rowNumber)
{
    // Row 1 gives "1 / 7"; the second number is always rowNumber + 6.
    return juce::String (rowNumber) + " / " + juce::String (rowNumber + 6);
}

const std::array<const char*, ServiceControlEntry::numKnobs>& ServiceControlEntry::captions() noexcept
{
    // Caption i is painted under knob i, so this order has to match VoiceTuning::allFields.
    static const std::array<const char*, numKnobs> names{ "CUTOFF", "DETUNE", "ATTACK", "DECAY", "RELEASE", "PAN" };
    return names;
}

ServiceControlEntry::ServiceControlEntry (int number, VoiceTuning& set) : rowNumber (number), tuning (&set)
{
    for (int i = 0; i < numKnobs; ++i)
    {
        auto knob = std::make_unique<KivKnobComponent>();
        auto* k = knob.get();
        const auto field = VoiceTuning::allFields[(size_t) i];
        k->onValueChange = [this, k, field]
        {
            tuning->set (field, (float) k->getValue());
            repaint();
        };
        k->setRange (0.0, 1.0, 0.0000001);
        k->setMouseDragSensitivity (200);
        // A double-click returns the knob to 0.5, the middle of its range.
        k->setDoubleClickReturnValue (true, 0.5);
        addAndMakeVisible (*k);
        // The row is its own display callback, and its showOnDisplay does nothing, so hovering
        // leaves the panel readout unchanged.
        k->setShowOnDisplayCallback (this);
        knobs[(size_t) i] = std::move (knob);
    }

    refreshFromVoiceTuning();
}

ServiceControlEntry::~ServiceControlEntry()
{
    for (auto it = knobs.rbegin(); it != knobs.rend(); ++it)
        it->reset();
}

void ServiceControlEntry::refreshFromVoiceTuning()
{
    for (int i = 0; i < numKnobs; ++i)
        knobs[(size_t) i]->setValue (tuning->get (VoiceTuning::allFields[(size_t) i]), juce::dontSendNotification);
    highlighted = tuning->active;
    repaint();
}

void ServiceControlEntry::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    g.setColour (juce::Colour (highlighted ? highlightColour : plainColour));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) w, (float) h, 4.0f);

    g.setColour (juce::Colour (0xff989898));
    g.setFont (makeFont (30.0f, true, defaultTypefaceName));
    g.drawText (labelFor (rowNumber), juce::Rectangle<int> (40, 0, w, h), juce::Justification::topLeft, false);

    g.setColour (captionColour);
    g.setFont (makeFont (10.0f, true, defaultTypefaceName));
    for (int i = 0; i < numKnobs; ++i)
    {
        const auto& k = *knobs[(size_t) i];
        const juce::Rectangle<int> box ((int) ((float) k.getX() - 50.0f + (float) k.getWidth() * 0.5f), k.getY() - 12, 100, 60);
        g.drawFittedText (captions()[(size_t) i], box, juce::Justification::centredTop, 2);
    }
}

void ServiceControlEntry::resized()
{
    const int h = getHeight();
    // Each knob is half the row height tall and twice that wide, placed 4 px below centre. With h
    // = 60, each knob is 60 × 30 at y = 19, and the knobs sit at x = 200, 350, 500 with 90 px
    // gaps.
    juce::Rectangle<int> bounds (200, (h - h / 2) / 2 + 4, 2 * (h / 2), h / 2);
    for (auto& knob : knobs)
    {
        knob->setBounds (bounds);
        bounds.translate (knobs[0]->getWidth() + 90, 0);
    }
}
