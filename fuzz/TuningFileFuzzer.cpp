// The ".tun" import: any bytes as a tuning file.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "engine/TuningTable.h"
#include "state/TuningFileImport.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static juce::ScopedJuceInitialiser_GUI juceInitialiser;
    // Static, so each input loads into the table the previous input left behind.
    static TuningTable table{ juce::File() };

    TuningFileImport::loadTunData (table, data, size, "fuzz.tun");

    // Any non-finite pitch, or one above the import's highest pitch, aborts so the fuzzer records
    // the input.
    for (const float pitch : table.pitches)
        if (! std::isfinite (pitch) || pitch > TuningFileImport::highestPitch)
            std::abort();
    return 0;
}
