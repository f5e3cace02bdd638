// Host-state restore: whatever block a host hands the processor when it loads a project.
#include <cstdint>
#include <cstdlib>

#include "processor/KivCore.h"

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

    static juce::ScopedJuceInitialiser_GUI juceInitialiser;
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
