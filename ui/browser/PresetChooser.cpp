#include "ui/browser/PresetChooser.h"

#include "processor/KivCore.h"
#include "ui/toolkit/KivFonts.h"

PresetChooser::PresetChooser (KivCore& coreToUse, juce::Component* panelToUse, juce::Component* editorToUse)
    : core (coreToUse), panel (panelToUse), editor (editorToUse), presetName (core.getParams().programName.get())
{
}

PresetChooser::~PresetChooser() = default;

void PresetChooser::setPresetName (const juce::String& name)
{
    if (name == presetName)
        return;
    presetName = name;
    repaint();
}

void PresetChooser::mouseDown (const juce::MouseEvent&) {}

void PresetChooser::paint (juce::Graphics& g)
{
    g.setColour (textColour);
    g.setFont (makeFont (15.0f, true, defaultTypefaceName).withHorizontalScale (0.8f));
    g.drawText (presetName, getLocalBounds().toFloat(), juce::Justification::centred, false);
}
