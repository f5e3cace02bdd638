/*
 * Connects the preset dialogs to the processor. Each launch stores a new FileChooser in
 * fileChooser, replacing any earlier one. Its result goes to a completion method that tests can
 * also call directly. Callbacks hold a weak pointer to the alive flag, which expires with the
 * browser, so a late answer does nothing. Questions and failure messages go through prompts, each
 * checked for null before use. A save changes the current preset path and name only after the file
 * was written.
 */
#include "ui/browser/PresetBrowser.h"

#include "engine/SynthEngine.h"
#include "processor/KivCore.h"
#include "processor/ParameterIds.h"
#include "state/DocumentWriter.h"
#include "state/TuningFileImport.h"
#include "ui/browser/PresetFileOperations.h"
#include "ui/browser/PresetFileReader.h"

namespace
{
// By default, confirm maps the Replace button (a result other than 0) to yes, and tell shows an
// asynchronous warning box.
PresetBrowser::Prompts defaultPrompts()
{
    PresetBrowser::Prompts p;
    p.confirm = [] (const juce::String& question, std::function<void (bool)> answer)
    {
        juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, "Kiv-Lumora-V2", question, "Replace", "Cancel",
                                            nullptr, juce::ModalCallbackFunction::create ([answer] (int result)
                                                                                          { answer (result != 0); }));
    };
    p.tell = [] (const juce::String& message)
    { juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Kiv-Lumora-V2", message); };
    return p;
}

const juce::String& extension() { return ParameterIds::presetExtension; }

} // namespace

PresetBrowser::PresetBrowser (KivCore& processor) : prompts (defaultPrompts()), core (processor) {}

PresetBrowser::~PresetBrowser()
{
    *alive = false;
    fileChooser.reset();
}

void PresetBrowser::loadPresetFile (juce::String path)
{
    // Empty, relative or missing paths are ignored without a message; only a failed read is
    // reported.
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return;

    const juce::File file (path);
    if (! file.existsAsFile())
        return;

    const auto result = PresetFileReader::read (file);
    if (! result.ok())
    {
        if (prompts.tell != nullptr)
            prompts.tell (result.error);
        return;
    }
    // The file's full path and its name without extension become the current preset's path and
    // name.
    core.loadPreset (result.text, file.getFullPathName(), file.getFileNameWithoutExtension());
}

juce::String PresetBrowser::getCurrentPresetPath() { return core.getCurrentPresetPath(); }
juce::String PresetBrowser::getCurrentPresetName() { return core.getParams().programName.get(); }
void PresetBrowser::setCurrentPresetPath (juce::String path) { core.getParams().currentPresetPath.set (path); }
void PresetBrowser::setCurrentPresetName (juce::String name) { core.getParams().programName.set (name); }

juce::File PresetBrowser::initialSaveFile()
{
    juce::File folder (core.getPresetsDirectory());
    const auto currentPath = core.getCurrentPresetPath();
    // The dialog proposes the folder of the current preset when that file still exists, otherwise
    // the presets directory. For example, a current preset in Bass/ proposes Bass/<program name>.
    if (juce::File::isAbsolutePath (currentPath) && juce::File (currentPath).existsAsFile())
        folder = juce::File (currentPath).getParentDirectory();

    // The program name may come from a host and hold a separator: only the proposal is cleaned.
    auto name = juce::File::createLegalFileName (getCurrentPresetName().trim());
    // A name that is empty after trimming and cleaning falls back to "Preset".
    if (name.isEmpty())
        name = "Preset";
    return folder.getChildFile (name + "." + extension());
}

void PresetBrowser::presetSave (juce::Component*)
{
    // The save dialog uses the native dialog, does not treat packages as folders, and has no
    // parent component.
    fileChooser = std::make_unique<juce::FileChooser> ("Save preset.", initialSaveFile(), "*." + extension(), true, false, nullptr);
    // The callback checks this weak pointer because the dialog can answer after the browser is
    // destroyed.
    std::weak_ptr<bool> weakAlive = alive;
    fileChooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                  | juce::FileBrowserComponent::warnAboutOverwriting,
                              [this, weakAlive] (const juce::FileChooser& chooser)
                              {
                                  if (weakAlive.expired())
                                      return;
                                  completeSave (chooser.getResult());
                              });
}

void PresetBrowser::completeSave (const juce::File& chosen)
{
    // A cancelled dialog returns the default File.
    if (chosen == juce::File())
        return;

    auto target = chosen;
    // Examples: "Pad" becomes "Pad.<ext>"; the extension is compared without case, so an
    // upper-case one is kept; "Pad.txt" becomes "Pad.txt.<ext>".
    if (! target.getFileExtension().equalsIgnoreCase ("." + extension()))
        target = juce::File (target.getFullPathName() + "." + extension());

    // A name the browser could not copy or delete later is refused now.
    if (const auto problem = PresetFileOperations::checkNameLength (target); problem.isNotEmpty())
    {
        if (prompts.tell != nullptr)
            prompts.tell (problem);
        return;
    }

    // The dialog warned about the name it returned, not about the one with the extension added.
    if (target != chosen && target.exists())
    {
        if (target.isDirectory())
        {
            if (prompts.tell != nullptr)
                prompts.tell ("\"" + target.getFileName() + "\" is a folder.");
            return;
        }

        // With no way to ask, the existing file is left untouched.
        if (prompts.confirm == nullptr)
            return;

        std::weak_ptr<bool> weakAlive = alive;
        // The answer may come after the browser is gone, so the flag is checked again before
        // writing. The target is captured by value.
        prompts.confirm ("\"" + target.getFileName() + "\" already exists. Do you want to replace it?",
                         [this, weakAlive, target] (bool yes)
                         {
                             if (yes && ! weakAlive.expired())
                                 writePreset (target);
                         });
        return;
    }

    writePreset (target);
}

bool PresetBrowser::writePreset (const juce::File& target)
{
    // Kept so that a failed write can restore the name.
    const auto previousName = getCurrentPresetName();
    const auto name = target.getFileNameWithoutExtension();
    // The document carries the target file's name as the program name.
    const auto document = core.createStateXml (name);

    // The preset is written with CRLF line endings.
    if (const auto written = DocumentWriter::replaceFile (target, document, "\r\n"); written.failed())
    {
        // createStateXml renamed the program; a preset that was not written keeps its old name.
        setCurrentPresetName (previousName);
        if (prompts.tell != nullptr)
            prompts.tell ("The preset could not be written to \"" + target.getFullPathName() + "\": " + written.getErrorMessage() + ".");
        return false;
    }

    // The written file becomes the current preset only on success.
    setCurrentPresetPath (target.getFullPathName());
    setCurrentPresetName (name);
    return true;
}

void PresetBrowser::presetLoad (juce::Component* parent)
{
    fileChooser = std::make_unique<juce::FileChooser> ("Please choose a valid preset.", juce::File (core.getPresetsDirectory()),
                                                       "*." + extension(), true, true, parent);
    std::weak_ptr<bool> weakAlive = alive;
    fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [this, weakAlive] (const juce::FileChooser& chooser)
                              {
                                  if (weakAlive.expired())
                                      return;
                                  // A cancelled dialog has no URL results, so an empty URL is
                                  // passed, which completeLoad rejects.
                                  completeLoad (chooser.getURLResults().isEmpty() ? juce::URL() : chooser.getURLResult());
                              });
}

bool PresetBrowser::completeLoad (const juce::URL& chosen)
{
    if (chosen.isEmpty())
        return false;

    // A local file is read directly and named after the file. Any other URL is read through an
    // input stream.
    if (chosen.isLocalFile())
    {
        const auto file = chosen.getLocalFile();
        const auto result = PresetFileReader::read (file);
        if (! result.ok())
        {
            if (prompts.tell != nullptr)
                prompts.tell (result.error);
            return false;
        }
        core.loadPreset (result.text, file.getFullPathName(), file.getFileNameWithoutExtension());
        return true;
    }

    auto stream = chosen.createInputStream (juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress));
    // A stream that cannot be opened returns false without a message.
    if (stream == nullptr)
        return false;

    const auto result = PresetFileReader::read (*stream);
    if (! result.ok())
    {
        if (prompts.tell != nullptr)
            prompts.tell (result.error);
        return false;
    }

    // The name drops the extension (matched without case, wherever it occurs) and decodes escapes.
    // For example, "My%20Pad.<ext>" becomes "My Pad". The path is stored as the URL text without
    // parameters.
    const auto name = juce::URL::removeEscapeChars (chosen.getFileName().replace ("." + extension(), "", true));
    core.loadPreset (result.text, chosen.toString (false), name);
    return true;
}

juce::File PresetBrowser::initialTuningLocation()
{
    return TuningFileImport::dialogStartLocation (core.getProperties());
}

void PresetBrowser::scalaTuningLoad (juce::Component* parent)
{
    // Offers only .tun files, opening where the tuning import's saved properties point.
    fileChooser = std::make_unique<juce::FileChooser> ("Please choose a tun file.", initialTuningLocation(), "*.tun", true, true, parent);
    std::weak_ptr<bool> weakAlive = alive;
    fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [this, weakAlive] (const juce::FileChooser& chooser)
                              {
                                  if (weakAlive.expired())
                                      return;
                                  completeTuningLoad (chooser.getURLResults().isEmpty() ? juce::URL() : chooser.getURLResult());
                              });
}

bool PresetBrowser::completeTuningLoad (const juce::URL& chosen)
{
    // The import writes into the engine state's tuning table using the processor's properties; its
    // result is returned unchanged.
    return TuningFileImport::importTuning (chosen, core.getSynthEngine().getEngineState().tuningTable, core.getProperties());
}
