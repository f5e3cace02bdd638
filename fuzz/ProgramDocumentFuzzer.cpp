// The program-document reader: a preset file's bytes through the strict reader into a program, and
// the program written out again, which the reader must take back.
#include <cstdint>
#include <cstdlib>

#include "ProgramParts.h"
#include "state/DocumentWriter.h"
#include "state/ProgramDocument.h"
#include "state/ProgramXml.h"

extern "C" int LLVMFuzzerInitialize (int*, char***);
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

namespace
{
ProgramParts* parts = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Never shut down: the process ends with the run, and JUCE's shutdown at exit would race the
    // destruction of its own statics.
    juce::initialiseJuce_GUI();
    parts = new ProgramParts();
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

    const auto written = DocumentWriter::textOf (ProgramXml::write (state, {}));
    if (! ProgramDocument::parseProgram (written).ok())
        std::abort();
    return 0;
}
