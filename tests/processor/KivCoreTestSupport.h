#pragma once

#include <cmath>
#include <optional>
#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/KivRandom.h"
#include "processor/KivCore.h"
#include "support/AudioAnalysis.h"
#include "support/TemporaryHome.h"

namespace KivCoreTestSupport
{
struct Stereo
{
    std::vector<float> left, right;

    float peak (int from = 0, int to = -1) const
    {
        if (to < 0)
            to = (int) left.size();
        float p = 0.0f;
        for (int i = from; i < to; ++i)
            p = std::max ({ p, std::abs (left[(size_t) i]), std::abs (right[(size_t) i]) });
        return p;
    }

    bool allFinite() const
    {
        for (size_t i = 0; i < left.size(); ++i)
            if (! std::isfinite (left[i]) || ! std::isfinite (right[i]))
                return false;
        return true;
    }

    /** Index of the first sample whose magnitude exceeds threshold; -1 when none does. */
    int firstAbove (float threshold) const
    {
        for (size_t i = 0; i < left.size(); ++i)
            if (std::abs (left[i]) > threshold || std::abs (right[i]) > threshold)
                return (int) i;
        return -1;
    }
};

/** MIDI events with absolute sample positions over a whole render. */
using Timeline = std::vector<std::pair<int, juce::MidiMessage>>;

/** Renders numSamples through the processor in blocks of blockSize, handing each block its events. */
inline Stereo render (KivCore& core, const Timeline& events, int numSamples, int blockSize, double sampleRate = 48000.0)
{
    core.setRateAndBufferSizeDetails (sampleRate, blockSize);
    Stereo out;
    out.left.reserve ((size_t) numSamples);
    out.right.reserve ((size_t) numSamples);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (int start = 0; start < numSamples; start += blockSize)
    {
        const int length = std::min (blockSize, numSamples - start);
        buffer.setSize (2, length, false, false, true);
        midi.clear();
        for (const auto& [position, message] : events)
            if (position >= start && position < start + length)
                midi.addEvent (message, position - start);

        core.processBlock (buffer, midi);
        for (int i = 0; i < length; ++i)
        {
            out.left.push_back (buffer.getSample (0, i));
            out.right.push_back (buffer.getSample (1, i));
        }
    }
    return out;
}

/** A processor in a home folder of its own (settings and unpacked presets never meet another test's). */
struct TestCore
{
    std::unique_ptr<TemporaryHome> home = std::make_unique<TemporaryHome>();
    std::unique_ptr<KivCore> core;

    KivCore& operator*() const noexcept { return *core; }
    KivCore* operator->() const noexcept { return core.get(); }
    void reset() { core.reset(); }
};

/** A processor set up the same way every time: offline rendering (parameter changes from MIDI apply
    at once) and a fixed random seed. */
inline TestCore makeCore (std::uint32_t seed = 1234, bool ownHome = true)
{
    TestCore test;
    if (! ownHome)
        test.home.reset();
    KivRandom::seed (seed);
    test.core = std::make_unique<KivCore>();
    test.core->setNonRealtime (true);
    return test;
}

inline void setParameter (KivCore& core, const juce::String& id, float normalised)
{
    if (auto* parameter = core.getParams().getParameter (id))
        parameter->setValueNotifyingHost (normalised);
}

/** Pitch in Hz of the left channel over [from, to), from the strongest autocorrelation lag
    (refined by parabolic interpolation), searched between 40 Hz and 2 kHz. */
inline double pitchOf (const Stereo& s, int from, int to, double sampleRate)
{
    if (from < 0 || to > (int) s.left.size())
        return 0.0;
    return AudioAnalysis::pitchByAutocorrelation (s.left.data(), from, to, sampleRate);
}

/** Level below which a tail counts as silent (-100 dB). */
constexpr float silence = 1.0e-5f;
} // namespace KivCoreTestSupport
