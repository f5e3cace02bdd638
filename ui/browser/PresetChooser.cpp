/*
 * Draws the current program name and, on a click, builds and shows the main popup menu, then
 * carries out the chosen item in performMenuItem. Fixed command IDs come first; below them,
 * buildPresetMenu walks the presets folder and gives every preset file an ID from firstPresetId
 * up. It also records each ID's path in menuPaths, which the default branch of performMenuItem
 * reads to load the picked file. buildMainMenu clears and refills that map, so a result only makes
 * sense against the menu that was last built. After any item, the shown name is re-read from the
 * program name parameter and repainted.
 */
#include "ui/browser/PresetChooser.h"

#include <set>
#include <utility>

#include <sys/stat.h>

#include "engine/SynthEngine.h"
#include "processor/KivCore.h"
#include "processor/ParameterIds.h"
#include "state/DefaultPreset.h"
#include "state/DocumentWriter.h"
#include "state/PresetList.h"
#include "ui/toolkit/KivFonts.h"

namespace
{
bool settingIsOn (KivPropertiesBase& settings, const juce::String& key)
{
    // The default "0" makes a key that was never stored read as off.
    return KivPropertiesBase::readsAsTrue (settings.getValue (key, "0"));
}

void flipParameter (KivCore& core, const juce::String& id, bool isOnNow)
{
    // An unknown ID finds no parameter and changes nothing. The new value is the opposite of
    // isOnNow, and it goes through the host-notifying setter so the host sees the change.
    if (auto* parameter = core.getParams().getParameter (id))
        parameter->setValueNotifyingHost (isOnNow ? 0.0f : 1.0f);
}

// Editor sizes used by the restore-size item: 1195 wide, and 650 or 477 high depending on whether
// the keyboard is shown.
constexpr int panelWidth = 1195, panelHeightWithKeyboard = 650, panelHeightWithoutKeyboard = 477;
} // namespace

namespace
{
using FolderIds = std::set<std::pair<dev_t, ino_t>>;

/** Fills the menu for one folder; false, adding nothing, when the walk was in that folder before
    (reached again through a link), so each folder shows once however links loop. */
bool addPresetFolder (juce::PopupMenu& menu,
                      std::map<int, juce::String>& menuPaths,
                      juce::String folder,
                      const juce::String& extension,
                      const juce::String& currentPresetPath,
                      int& folderCount,
                      int& itemCount,
                      FolderIds& entered)
{
    // An empty or relative folder adds nothing but still counts as success, so the caller keeps
    // its submenu.
    if (folder.isEmpty() || ! juce::File::isAbsolutePath (folder))
        return true;
    folder = juce::File::addTrailingSeparator (folder);

    // The count is shared across the whole walk, so with counts 0 to 1000 read, at most 1001
    // folders are listed. After that, folders are only counted, not read.
    if (folderCount > 1000)
    {
        ++folderCount;
        return true;
    }

    struct stat info {};
    // Folders are identified by device and inode, so a link back to an ancestor hits an existing
    // entry and is skipped. If stat fails, the folder is still read but not recorded.
    if (::stat (folder.toRawUTF8(), &info) == 0 && ! entered.insert ({ info.st_dev, info.st_ino }).second)
        return false;
    ++folderCount;

    const juce::File dir (folder);
    for (const auto& file : listFolderEntries (dir, false))
    {
        if (! file.getFileExtension().equalsIgnoreCase ("." + extension))
            continue;

        // itemCount is shared by every level, so IDs stay unique across the tree. For example,
        // three files in the root get 100, 101 and 102, and the first file of the next subfolder
        // gets 103.
        const auto id = PresetChooser::firstPresetId + itemCount++;
        // The tick compares the whole path ignoring case, and never ticks when no preset path is
        // known.
        const auto ticked = currentPresetPath.isNotEmpty() && currentPresetPath.equalsIgnoreCase (file.getFullPathName());
        menu.addItem (id, file.getFileNameWithoutExtension(), true, ticked);
        menuPaths[id] = file.getFullPathName();
    }

    // Files are added before subfolders, so a folder's own presets appear above its submenus.
    for (const auto& sub : listFolderEntries (dir, true))
    {
        juce::PopupMenu subMenu;
        // The submenu is filled before it is added; a folder already entered through another path
        // is left out entirely.
        if (! addPresetFolder (subMenu, menuPaths, sub.getFullPathName(), extension, currentPresetPath, folderCount, itemCount, entered))
            continue;
        // The trailing separator keeps a folder "Bass" from ticking for a preset in "Bass2".
        const auto ticked = currentPresetPath.isNotEmpty()
            && currentPresetPath.startsWith (juce::File::addTrailingSeparator (sub.getFullPathName()));
        menu.addSubMenu (sub.getFileName(), subMenu, true, juce::Image(), ticked);
    }
    return true;
}
} // namespace

void buildPresetMenu (juce::PopupMenu& menu,
                      std::map<int, juce::String>& menuPaths,
                      juce::String folder,
                      juce::String extension,
                      juce::String currentPresetPath,
                      int& folderCount,
                      int& itemCount)
{
    // A fresh set per build, so folders listed in an earlier menu are listed again.
    FolderIds entered;
    addPresetFolder (menu, menuPaths, std::move (folder), extension, currentPresetPath, folderCount, itemCount, entered);
}

void handleMenuResult (int result, PresetChooser* chooser)
{
    if (chooser == nullptr || result == 0)
        return;
    chooser->performMenuItem (result);
}

PresetChooser::PresetChooser (KivCore& processor, juce::Component* panelComponent, juce::Component* editorComponent)
    : core (processor), panel (panelComponent), editor (editorComponent), presetBrowser (std::make_unique<PresetBrowser> (processor))
{
    presetName = core.getParams().programName.get();
    // By default the folder opener member does the work; the field can be swapped for another
    // callable.
    openFolder = [this] (const juce::File& folder)
    { return folderOpener.open (folder); };
}

PresetChooser::~PresetChooser() = default;

void PresetChooser::refreshName() { setPresetName (core.getParams().programName.get()); }

void PresetChooser::setPresetName (const juce::String& name)
{
    // Repaints only when the text really changed, since refreshName runs on a timer.
    if (name == presetName)
        return;
    presetName = name;
    repaint();
}

void PresetChooser::paint (juce::Graphics& g)
{
    g.setColour (textColour);
    g.setFont (makeFont (15.0f, true, defaultTypefaceName).withHorizontalScale (0.8f));
    g.drawText (presetName, getLocalBounds().toFloat(), juce::Justification::centred, false);
}

juce::PopupMenu PresetChooser::buildMainMenu()
{
    // Clearing first means no ID from a previous menu can map to a stale path.
    menuPaths.clear();
    // Cached here for the ticks and kept until the next build.
    currentPresetPath = core.getCurrentPresetPath();

    auto& engineState = core.getSynthEngine().getEngineState();
    auto& settings = core.getProperties();

    juce::PopupMenu menu;
    menu.addItem (savePreset, "Save Preset...");
    menu.addItem (saveAsDefault, "Save as Default Preset");
    menu.addItem (loadPreset, "Load Preset...");

    juce::PopupMenu tuning;
    tuning.addItem (loadTuningFile, "Load *.tun file...");
    // Each check mark shows the state at the moment the menu is built, not while it is open.
    tuning.addItem (mts, "MTS", true, engineState.tuningTable.mtsEnabled);
    tuning.addItem (resetTuning, "Reset tuning");
    tuning.addItem (lockTuning, "Lock tuning", true, engineState.tuningTable.locked);
    menu.addSubMenu ("Microtuning", tuning);

    menu.addItem (disableProgramChange, "Disable MIDI Prg Change", true, settings.programChangesDisabled.load());
    menu.addItem (disableMidiOutput, "Disable MIDI output", true, settings.midiOutputDisabled.load());
    menu.addItem (disableAudioOutput, "Disable audio output", true, engineState.engineOff);
    menu.addItem (dir60, "DIR-60 MIDI controller", true, settingIsOn (settings, ParameterIds::dir60));
    menu.addSeparator();
    menu.addItem (showPresetsFolder, "Show Presets Folder...");
    menu.addItem (restoreSize, "Restore original plug-in size");
    menu.addSeparator();

    // Both counters start at zero, so preset IDs always begin at firstPresetId for every menu.
    int folderCount = 0, itemCount = 0;
    buildPresetMenu (menu, menuPaths, core.getPresetsDirectory(), ParameterIds::presetExtension, currentPresetPath, folderCount, itemCount);
    return menu;
}

void PresetChooser::mouseDown (const juce::MouseEvent&)
{
    // The menu is asynchronous and at least as wide as this field. The callback is bound to this
    // component, so it gets null if the field is deleted first.
    buildMainMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMinimumWidth (getWidth()),
                                   juce::ModalCallbackFunction::forComponent (handleMenuResult, this));
}

void PresetChooser::performMenuItem (int id)
{
    if (id == 0)
        return;

    auto& engineState = core.getSynthEngine().getEngineState();
    auto& settings = core.getProperties();

    switch (id)
    {
        case savePreset:
            presetBrowser->presetSave (panel);
            break;
        case saveAsDefault:
        {
            // Writes the complete current state with CR LF line ends; a failure is reported
            // through the browser's tell prompt only when one is set.
            const auto target = DefaultPreset::saveTarget (juce::File (settings.getPresetsDirectory()), settings.presetExtension);
            const auto document = core.createStateXml ({});
            const auto written = DocumentWriter::replaceFile (target, document, "\r\n");
            if (written.failed() && presetBrowser->prompts.tell != nullptr)
                presetBrowser->prompts.tell ("The default preset could not be written to \"" + target.getFullPathName() + "\": "
                                             + written.getErrorMessage() + ".");
            break;
        }
        case loadPreset:
            presetBrowser->presetLoad (panel);
            break;
        case loadTuningFile:
            presetBrowser->scalaTuningLoad (panel);
            break;
        case mts:
            // The current engine flag is passed as "on now", so the parameter is set to its
            // opposite.
            flipParameter (core, ParameterIds::mtsEnabled, engineState.tuningTable.mtsEnabled);
            break;
        case resetTuning:
            engineState.tuningTable.reset();
            break;
        case lockTuning:
            // Lock is toggled directly on the engine's tuning table, not through a host parameter.
            engineState.tuningTable.locked = ! engineState.tuningTable.locked;
            break;
        case disableProgramChange:
            settings.setProgramChangesDisabled (! settings.programChangesDisabled.load());
            break;
        case disableMidiOutput:
            settings.setMidiOutputDisabled (! settings.midiOutputDisabled.load());
            break;
        case disableAudioOutput:
            flipParameter (core, ParameterIds::engineoff, engineState.engineOff);
            break;
        case dir60:
            // Stored as the text "0" or "1"; settingIsOn reads it back.
            settings.setValue (ParameterIds::dir60, settingIsOn (settings, ParameterIds::dir60) ? "0" : "1");
            break;
        case showPresetsFolder:
            if (openFolder != nullptr)
                openFolder (juce::File (core.getPresetsDirectory()));
            break;
        case restoreSize:
            // Scale goes back to 1 before sizing, so the fixed pixel sizes apply unscaled.
            settings.setUiScale (1.0f);
            if (editor != nullptr)
                editor->setSize (panelWidth,
                                 settingIsOn (settings, "keyboardvisible") ? panelHeightWithKeyboard : panelHeightWithoutKeyboard);
            break;
        default:
            // Through the checked reader: an ID without a path or a refused file loads nothing.
            if (const auto found = menuPaths.find (id); found != menuPaths.end())
                presetBrowser->loadPresetFile (found->second);
            break;
    }

    // Set directly rather than through setPresetName, so the field repaints after every item even
    // when the name is unchanged.
    presetName = core.getParams().programName.get();
    repaint();
}
