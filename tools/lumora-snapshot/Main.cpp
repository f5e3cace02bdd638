// Writes a PNG of the plug-in's editor: the processor and its editor are built in this process, in a
// throw-away home folder, so the user's own settings and presets are never read or changed.
#include <cstdlib>
#include <functional>
#include <iostream>
#include <string_view>
#include <vector>

#include "processor/KivCore.h"
#include "processor/ParameterIds.h"
#include "state/PresetList.h"
#include "state/SafeFileWriter.h"
#include "state/StrictNumber.h"
#include "ui/editor/KivComponent.h"

namespace
{
const char* const usageText = "usage: lumora-snapshot <out.png> [--scale s] [--keyboard shown|hidden] [--preset file]\n"
                              "  --scale     editor scale, 0.1 to 6 (default 1)\n"
                              "  --keyboard  on-screen keyboard shown or hidden (default hidden)\n"
                              "  --preset    a preset file to load before the picture is taken\n"
                              "The folder of <out.png> must exist.\n";

int usage (const juce::String& error = {})
{
    if (error.isNotEmpty())
        std::cerr << error << "\n";
    std::cerr << usageText;
    return 2;
}

// Preset files are small documents; anything larger is not one.
constexpr juce::int64 largestPresetFile = 4 * 1024 * 1024;

juce::File argumentFile (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

/** Points HOME at a fresh folder for the life of the tool and removes it afterwards. */
struct PrivateHome
{
    PrivateHome()
    {
        folder.createDirectory();
        setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
    }
    ~PrivateHome() { folder.deleteRecursively(); }

    juce::File folder = juce::File::createTempFile ("lumora-snapshot-home");
};
/** Fires each timer that runs in root or below it once. A callback may rebuild children, so the
    timers are gathered first and each is skipped when its component went meanwhile. */
void runEveryTimerOnce (juce::Component& root)
{
    std::vector<juce::Component::SafePointer<juce::Component>> running;
    std::function<void (juce::Component&)> gather = [&] (juce::Component& c)
    {
        if (auto* timer = dynamic_cast<juce::Timer*> (&c); timer != nullptr && timer->isTimerRunning())
            running.emplace_back (&c);
        for (auto* child : c.getChildren())
            gather (*child);
    };
    gather (root);
    for (auto& component : running)
        if (auto* timer = dynamic_cast<juce::Timer*> (component.getComponent()))
            timer->timerCallback();
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h"))
    {
        std::cout << usageText;
        return 0;
    }
    if (args.isEmpty() || args[0].startsWith ("-"))
        return usage (args.isEmpty() ? juce::String() : "the first argument is the picture's file, not \"" + args[0] + "\"");

    const auto out = argumentFile (args[0]);
    float scale = 1.0f;
    bool keyboard = false;
    juce::String presetPath;

    for (int i = 1; i < args.size(); ++i)
    {
        const auto& option = args[i];
        if (option != "--scale" && option != "--keyboard" && option != "--preset")
            return usage ((option.startsWith ("-") ? "unknown option \"" : "unexpected argument \"") + option + "\"");
        if (i + 1 >= args.size() || args[i + 1].isEmpty())
            return usage (option + " needs a value");
        const auto value = args[++i];
        if (option == "--scale")
        {
            const auto read = StrictNumber::wholeDouble (std::string_view (value.toRawUTF8(), value.getNumBytesAsUTF8()));
            if (! read || ! (*read >= 0.1 && *read <= 6.0))
                return usage ("--scale: \"" + value + "\" is not a number from 0.1 to 6");
            scale = (float) *read;
        }
        else if (option == "--keyboard")
        {
            if (value != "shown" && value != "hidden")
                return usage ("--keyboard: \"" + value + "\" is neither \"shown\" nor \"hidden\"");
            keyboard = value == "shown";
        }
        else
            presetPath = value;
    }

    // Like the test host, the tool makes no folder: a mistyped path is refused before any work.
    if (! out.getParentDirectory().isDirectory())
    {
        std::cerr << "cannot write " << out.getFullPathName() << ": the folder " << out.getParentDirectory().getFullPathName()
                  << " does not exist\n";
        return 1;
    }

    PrivateHome home;
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    auto core = std::make_unique<KivCore>();
    auto& settings = core->getProperties().getUserSettings();
    settings.setValue (core->getProperties().scaleKey, (double) scale);
    settings.setValue (ParameterIds::keyboardvisible, keyboard);

    if (presetPath.isNotEmpty())
    {
        const auto file = argumentFile (presetPath);
        if (! file.existsAsFile() || file.getSize() > largestPresetFile)
        {
            std::cerr << "not a preset file: " << presetPath << "\n";
            return 1;
        }
        // The processor's own checked route: a hostile file is refused before any parser sees it.
        if (! loadPresetFile (file, *core))
        {
            std::cerr << "not a program document: " << presetPath << " (" << core->getLastLoadError() << ")\n";
            return 1;
        }
    }

    int result = 0;
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (core->createEditor());
        auto* kivEditor = dynamic_cast<KivComponent*> (editor.get());
        if (kivEditor == nullptr)
        {
            std::cerr << "the processor made no editor of its own\n";
            return 1;
        }

        // What a shown editor looks like a second after opening: every timer running in it has fired
        // once (the editor's rescale, the panel's status tick, the readout, the keyboard strip's mode check).
        runEveryTimerOnce (*editor);

        const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        juce::MemoryOutputStream stream;
        juce::PNGImageFormat png;
        const auto written = png.writeImageToStream (image, stream)
                                 ? SafeFileWriter::replaceFile (out, stream.getData(), stream.getDataSize())
                                 : juce::Result::fail ("the picture could not be encoded");
        if (written.failed())
        {
            std::cerr << "cannot write " << out.getFullPathName() << ": " << written.getErrorMessage() << "\n";
            result = 1;
        }
        else
            std::cout << "wrote " << out.getFullPathName() << ": " << image.getWidth() << " x " << image.getHeight() << "\n";
    }
    core.reset();
    return result;
}
