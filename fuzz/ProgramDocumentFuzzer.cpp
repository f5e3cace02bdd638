// The program-document reader: a preset file's bytes through the strict reader into a program, and
// the program written out again, which the reader must take back.
#include <cstdint>
#include <cstdlib>

#include "engine/TuningTable.h"
#include "engine/VoiceTuningList.h"
#include "processor/AudioProcessorDummy.h"
#include "processor/MpeSettings.h"
#include "processor/Params.h"
#include "state/ProgramDocument.h"
#include "state/ProgramXml.h"

namespace
{
struct Parts
{
    AudioProcessorDummy owner;
    Params params{ owner };
    TuningTable tuning{ juce::File() };
    VoiceTuningList voiceTunings;
    MpeSettings mpeSettings;

    ProgramState state() { return { params, tuning, voiceTunings, mpeSettings, false, nullptr }; }
};

Parts* parts = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    static juce::ScopedJuceInitialiser_GUI juceInitialiser;
    parts = new Parts();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto reading = ProgramDocument::parseProgram (data, size);
    if (! reading.ok())
        return 0;

    auto state = parts->state();
    ProgramXml::read (reading.document.get(), state, (size & 1) != 0 ? juce::String ("Preset") : juce::String());

    for (const float pitch : parts->tuning.pitches)
        if (! std::isfinite (pitch))
            std::abort();

    const auto written = ProgramXml::write (state, {}).toString();
    if (! ProgramDocument::parseProgram (written).ok())
        std::abort();
    return 0;
}
