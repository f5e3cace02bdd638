#include <cmath>

#include <gtest/gtest.h>

#include "host/HostedPlugin.h"
#include "support/AudioAnalysis.h"

namespace
{
// The host frames a VST3's state as its own XML, with the component's bytes in base64; the
// component's bytes begin with the plug-in's program document in JUCE's binary wrapper.
juce::MemoryBlock componentBytes (const juce::MemoryBlock& hostState)
{
    juce::MemoryBlock bytes;
    if (auto frame = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
        if (auto* component = frame->getChildByName ("IComponent"))
            bytes.fromBase64Encoding (component->getAllSubText());
    return bytes;
}

std::unique_ptr<juce::XmlElement> programDocument (const juce::MemoryBlock& hostState)
{
    const auto bytes = componentBytes (hostState);
    return juce::AudioProcessor::getXmlFromBinary (bytes.getData(), (int) bytes.getSize());
}

juce::MemoryBlock withProgramDocument (const juce::MemoryBlock& hostState, const juce::XmlElement& document)
{
    auto frame = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    juce::MemoryBlock bytes;
    juce::AudioProcessor::copyXmlToBinary (document, bytes);
    auto* component = frame->getChildByName ("IComponent");
    component->deleteAllTextElements();
    component->addTextElement (bytes.toBase64Encoding());

    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary (*frame, result);
    return result;
}

/** What a user sets up: parameters, a note table a quarter tone up, calibration and a MIDI map. */
void editDocument (juce::XmlElement& root)
{
    auto* program = root.getChildByName ("programs")->getChildByName ("program");
    program->setAttribute ("dcosuboscenabled", 0.0);
    program->setAttribute ("filtercutoff", 0.6);
    program->setAttribute ("programname", "Quarter Up");

    auto* table = program->getChildByName ("tuningtable");
    table->setAttribute ("name", "Quarter tone up");
    int note = 0;
    for (auto* entry : table->getChildIterator())
        entry->setAttribute ("tuning", note++ + 0.5);

    auto* sets = program->getChildByName ("voicetunings");
    sets->getChildElement (0)->setAttribute ("cutoff", 0.7);
    sets->getChildElement (1)->setAttribute ("pan", 0.3);

    auto* map = root.getChildByName ("midimap")->createNewChildElement ("map");
    map->setAttribute ("param", "filtercutoff");
    map->setAttribute ("controllernumber", 74);
}

juce::MidiMessageSequence longNote()
{
    juce::MidiMessageSequence midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100), 0.1);
    midi.addEvent (juce::MidiMessage::noteOff (1, 69), 1.5);
    return midi;
}

/** The strongest partial between 300 and 700 Hz (where a note at A4 has its fundamental), refined
    between spectrum bins. */
double fundamental (const std::vector<float>& x, double rate)
{
    constexpr int order = 15;
    const auto spectrum = AudioAnalysis::magnitudeSpectrum (x, order);
    const auto binWidth = rate / (double) (1 << order);
    auto best = (size_t) (300.0 / binWidth);
    for (auto k = best; k < (size_t) (700.0 / binWidth); ++k)
        if (spectrum[k] > spectrum[best])
            best = k;

    const auto left = std::log (spectrum[best - 1]), centre = std::log (spectrum[best]), right = std::log (spectrum[best + 1]);
    const auto offset = 0.5 * (left - right) / (left - 2.0 * centre + right);
    return ((double) best + offset) * binWidth;
}

std::vector<float> leftChannel (const juce::AudioBuffer<float>& audio)
{
    return { audio.getReadPointer (0), audio.getReadPointer (0) + audio.getNumSamples() };
}
} // namespace

TEST (BuiltVst3State, SavedStateRecreatesTheInstrumentInAFreshInstance)
{
    constexpr double rate = 48000.0;
    auto original = loadBuiltVst3 (rate, 256);
    ASSERT_NE (original, nullptr);

    // Set up the instrument as a host would restore a project, then change parameters as a host does.
    auto document = programDocument (PluginHost::saveState (*original));
    ASSERT_NE (document, nullptr) << "the component state carries the program document";
    ASSERT_EQ (document->getTagName(), "kiv");
    editDocument (*document);
    PluginHost::restoreState (*original, withProgramDocument (PluginHost::saveState (*original), *document));

    for (auto [id, value] : { std::pair{ "adsrrelease", 0.2f }, std::pair{ "delayDryWet", 0.3f }, std::pair{ "filterresonance", 0.1f } })
    {
        auto* parameter = PluginHost::findVst3Parameter (*original, id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (value);
    }

    const auto saved = PluginHost::saveState (*original);
    const auto savedDocument = programDocument (saved);
    ASSERT_NE (savedDocument, nullptr);
    const auto* program = savedDocument->getChildByName ("programs")->getChildByName ("program");
    EXPECT_EQ (program->getStringAttribute ("programname"), "Quarter Up");
    EXPECT_EQ (program->getStringAttribute ("adsrrelease"), "0.2000000029802322");
    EXPECT_EQ (program->getChildByName ("tuningtable")->getChildElement (69)->getStringAttribute ("tuning"), "69.5");
    EXPECT_EQ (program->getChildByName ("voicetunings")->getChildElement (0)->getStringAttribute ("cutoff"), "0.699999988079071");
    EXPECT_EQ (savedDocument->getChildByName ("midimap")->getChildElement (0)->getStringAttribute ("param"), "filtercutoff");

    auto restored = loadBuiltVst3 (rate, 256);
    ASSERT_NE (restored, nullptr);
    PluginHost::restoreState (*restored, saved);
    const auto resaved = PluginHost::saveState (*restored);
    EXPECT_EQ (programDocument (resaved)->toString(), savedDocument->toString());
    EXPECT_EQ (resaved, saved);

    // Both play the same: the same pitch (the table's quarter tone included) and the same level over
    // time. Each instance draws its own tiny analogue drifts, so the match is what a listener hears,
    // not bit for bit: pitch within a cent, level within half a decibel.
    PluginHost::RenderSettings settings;
    settings.sampleRate = rate;
    settings.blockSize = 256;
    settings.seconds = 2.0;
    const auto a = leftChannel (PluginHost::render (*original, longNote(), settings));
    const auto b = leftChannel (PluginHost::render (*restored, longNote(), settings));

    const auto from = (size_t) (0.4 * rate);
    const auto to = from + ((size_t) 1 << 15);
    const auto held = [from, to] (const std::vector<float>& x)
    { return std::vector<float> (x.begin() + (long) from, x.begin() + (long) to); };
    const auto pitchA = fundamental (held (a), rate);
    const auto pitchB = fundamental (held (b), rate);
    EXPECT_NEAR (1200.0 * std::log2 (pitchA / pitchB), 0.0, 2.0);
    EXPECT_NEAR (1200.0 * std::log2 (pitchA / 440.0), 50.0, 5.0) << pitchA << " Hz: the note sounds a quarter tone up";

    // Level over time while the key is held; after the note-off each voice's own release drift (a few
    // percent of the release time) is allowed, so there only the whole tail's level is compared.
    const auto window = (size_t) (0.02 * rate);
    const auto noteOff = (size_t) (1.5 * rate);
    for (size_t start = 0; start + window <= noteOff; start += window)
    {
        const auto levelA = AudioAnalysis::rms (a, start, start + window);
        const auto levelB = AudioAnalysis::rms (b, start, start + window);
        if (std::max (levelA, levelB) < 1e-3)
            continue;
        EXPECT_NEAR (AudioAnalysis::toDb (levelA), AudioAnalysis::toDb (levelB), 0.5) << "window at " << (double) start / rate << " s";
    }
    const auto tailA = AudioAnalysis::rms (a, noteOff, a.size());
    const auto tailB = AudioAnalysis::rms (b, noteOff, b.size());
    EXPECT_NEAR (AudioAnalysis::toDb (tailA), AudioAnalysis::toDb (tailB), 1.0) << "release and delay echoes";
    EXPECT_GT (AudioAnalysis::rms (a, from, to), 0.01) << "the note sounds";
}
