#include "processor/KivCore.h"

KivCore::KivCore()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    params = std::make_unique<Params> (*this);
    midiProcessor = std::make_unique<KivMidiProcessorBase> (*params);
}

KivCore::~KivCore()
{
    midiProcessor.reset();
}

void KivCore::prepareToPlay (double, int) {}

void KivCore::releaseResources() {}

bool KivCore::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.getMainOutputChannels() == 2;
}

void KivCore::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    buffer.clear();
}

juce::AudioProcessorEditor* KivCore::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

void KivCore::changeProgramName (int, const juce::String& newName)
{
    params->programName.set (newName);
}

void KivCore::getStateInformation (juce::MemoryBlock&) {}

void KivCore::setStateInformation (const void*, int) {}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new KivCore();
}
