// Host-state restore: whatever block a host hands the processor when it loads a project.
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "processor/KivCore.h"

extern "C" int LLVMFuzzerInitialize (int*, char***);
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

namespace
{
KivCore* core = nullptr;
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Settings and the unpacked bank go to a throw-away home, never the real one.
    char folder[] = "/tmp/lumora-fuzz-home-XXXXXX";
    if (mkdtemp (folder) == nullptr || setenv ("HOME", folder, 1) != 0)
        std::abort();

    // Never shut down: the process ends with the run, and JUCE's shutdown at exit would race the
    // destruction of its own statics.
    juce::initialiseJuce_GUI();
    core = new KivCore(); // lives until the process ends
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > (std::size_t) std::numeric_limits<int>::max())
        return 0;
    core->setStateInformation (data, (int) size);
    return 0;
}
