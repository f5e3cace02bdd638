#pragma once

#include <map>
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/browser/FolderOpener.h"
#include "ui/browser/PresetBrowser.h"

class KivCore;

/** The preset name field of the panel: shows the program name and, on a press, the main menu with
    the preset, tuning, MIDI and window commands and the presets folder as a tree. */
class PresetChooser : public juce::Component
{
public:
    /** Menu item IDs; the preset files follow from firstPresetId on. */
    enum MenuId
    {
        savePreset = 1,
        loadPreset = 2,
        lockTuning = 3,
        saveAsDefault = 4,
        showPresetsFolder = 5,
        disableProgramChange = 9,
        mts = 12,
        loadTuningFile = 13,
        resetTuning = 14,
        restoreSize = 15,
        disableMidiOutput = 17,
        disableAudioOutput = 18,
        dir60 = 19,
        firstPresetId = 100
    };

    PresetChooser (KivCore& core, juce::Component* panel, juce::Component* editor);
    ~PresetChooser() override;

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& event) override;

    /** The main menu as it is now; also refills the ID-to-path map. */
    juce::PopupMenu buildMainMenu();

    /** Carries out one menu item, then shows the program name again. 0 (dismissed) does nothing. */
    void performMenuItem (int id);

    /** The text shown. */
    const juce::String& getPresetName() const noexcept { return presetName; }

    /** Re-reads the program name (the panel's status timer calls this). */
    void refreshName();

    void setPresetName (const juce::String& name);

    juce::Colour textColour{ 0xff969696 };

    PresetBrowser& getPresetBrowser() noexcept { return *presetBrowser; }
    const std::map<int, juce::String>& getMenuPaths() const noexcept { return menuPaths; }

    /** Opens the presets folder; tests replace it so no file manager starts. */
    std::function<bool (const juce::File&)> openFolder;

private:
    KivCore& core;
    juce::String presetName;
    std::map<int, juce::String> menuPaths;
    juce::String currentPresetPath;
    juce::Component* panel;
    juce::Component* editor;
    std::unique_ptr<PresetBrowser> presetBrowser;
    FolderOpener folderOpener;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetChooser)
};

/** The menu's completion: a null field (deleted while the menu was open) or 0 does nothing. */
void handleMenuResult (int result, PresetChooser* chooser);

/** Adds the preset files directly in folder (IDs from 100 + itemCount, natural order) and then
    one submenu per subfolder, recursively; at most 1001 folders are read, and each only once: a
    folder reached again through a link gets no submenu. Rows and submenus on the way to the
    current preset are ticked. */
void buildPresetMenu (juce::PopupMenu& menu,
                      std::map<int, juce::String>& menuPaths,
                      juce::String folder,
                      juce::String extension,
                      juce::String currentPresetPath,
                      int& folderCount,
                      int& itemCount);
