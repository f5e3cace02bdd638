#include <iostream>

#include <juce_events/juce_events.h>

#include "GoldenRender.h"

// Regenerates the reference renders the engine tests compare against:
//   lumora-goldens <folder>
// Run only when a change of sound is intended (scripts/make-goldens.sh).
int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: lumora-goldens <output folder>\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    if (! folder.createDirectory())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    for (const auto& patch : goldenPatches())
    {
        const auto file = goldenFileFor (folder, patch);
        if (! writeGoldenRender (file, renderGoldenPatch (patch)))
        {
            std::cerr << "cannot write " << file.getFullPathName() << "\n";
            return 1;
        }
        std::cout << file.getFileName() << "\n";
    }
    return 0;
}
