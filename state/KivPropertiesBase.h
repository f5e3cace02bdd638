#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include <juce_data_structures/juce_data_structures.h>

/** The per-user settings file shared by every instance, the presets folder and the factory bank.

    String values go through getValue and setValue; bool and number readers may use the user
    settings (getUserSettings()) directly. The audio thread never touches the file or its lock: it
    reads the atomic mirrors below, which every write through this class and every change message
    of the settings file keep current.

    Every instance keeps a copy of the file's values. A save re-reads the file under a lock (one
    for the process, one on the settings folder for other processes), applies only the keys this
    instance changed since it last read or wrote them and writes the result, so instances never
    undo each other's changes. */
class KivPropertiesBase : private juce::ChangeListener
{
public:
    /** Where the plug-in module sits; the presets folder next to it wins over every other. The
        default asks the system for the loaded module; tests pass a folder of their own. */
    static juce::File moduleFolderOfThisBinary();

    KivPropertiesBase (const juce::String& presetExtension,
                       const void* factoryBankData,
                       int factoryBankSize,
                       const juce::String& productName,
                       juce::File moduleFolder = moduleFolderOfThisBinary());
    ~KivPropertiesBase() override;

    /** The presets folder, ending in a separator, decided afresh on every call. May create the
        fallback folder. */
    virtual juce::String getPresetsDirectory();

    /** Writes every factory preset that is missing, when the folder was found empty at construction
        or an earlier unpack into it did not finish. Never replaces a file, except a cut-off copy of
        the very preset it would write. */
    virtual void unpackFactoryPresets();

    /** Assembles a bank document from the presets folder; a developer's tool, nothing calls it. */
    virtual void exportFactoryBank();

    /** Stores a text and saves the file at once when it changed. */
    virtual void setValue (const juce::String& key, const juce::String& value);
    virtual juce::String getValue (const juce::String& key, const juce::String& defaultValue);

    /** Stores the editor's zoom under "scale", limited to 0.1..6.0. */
    void setUiScale (float scale);

    juce::PropertiesFile& getUserSettings();

    /** Writes this instance's changes (values set through getUserSettings() directly included),
        keeping every other key as the file has it now. False when the file could not be written;
        the changes stay pending for the next save and the reason is kept. */
    bool saveSettings();

    /** Takes in what other instances have saved since, keeping this instance's unsaved changes.
        Message thread (the editor calls it as it opens). */
    void reloadSettings();

    /** Why the last save failed; empty once a save succeeds. */
    juce::String getLastSaveError() const;

    /** The same, but only the first time it is asked after a save failed: what the editor shows,
        once, rather than on every later failed save. */
    juce::String takeSaveErrorToShow();

    juce::File getSettingsFile() const { return settingsFile; }

    static juce::String presetsSubfolder (const juce::String& folderPath);

    /** Where a bank entry's relative path lands below root; an invalid file for paths that are
        absolute or would leave the folder. */
    static juce::File bankEntryTarget (const juce::File& root, const juce::String& relativePath);

    // Lock-free mirrors of the settings the audio thread consults, with the defaults an absent key has.
    bool isMidiOutputDisabled() const noexcept { return midiOutputDisabledSetting.load (std::memory_order_relaxed); }
    bool areProgramChangesDisabledSetting() const noexcept { return programChangesDisabledSetting.load (std::memory_order_relaxed); }
    bool isDir60Enabled() const noexcept { return dir60Setting.load (std::memory_order_relaxed); }

    /** Re-reads the mirrored keys; for writers that went to the settings file directly. */
    virtual void refreshAudioThreadMirrors();

    /** JUCE's reading of a stored bool: the text's integer value is not 0 (read without overflow). */
    static bool readsAsTrue (const juce::String& text);

    const juce::String scaleKey{ "scale" };
    const juce::String specialPresetsDirectoryKey{ "specialPresetsDirectory" };
    const juce::String productName;
    const juce::String presetExtension;
    juce::PropertiesFile::Options options;
    const void* const factoryBankData;
    const int factoryBankSize;
    bool needsFactoryUnpack = false;
    const float defaultUiScale = 1.0f;

    static constexpr const char* firstPlaceholder = "enter presets directory path here!";
    static constexpr const char* secondPlaceholder = "enter presets directory path here (needs write permissions)!";

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    static juce::PropertiesFile::Options settingsOptions (const juce::String& product);
    static bool isCutOffCopy (const juce::File& file, const juce::String& text);
    void removeAbandonedPresetTemporaries (const juce::File& root);
    bool synchronise (bool write);
    bool hasUnsavedChanges();
    juce::File settingsFolder();
    static bool hasSubfolder (const juce::File& folder);

    const juce::File moduleFolder;
    const juce::File settingsFile;
    // Set when the home folder's path is not valid UTF-8: then nothing is read or written there.
    const juce::String homeRefusal;

    // The values as this instance last read them from the file or wrote them; what differs from
    // them in the live copy is this instance's own change. Guarded by the process-wide settings lock.
    juce::StringPairArray storedValues{ true };
    std::unique_ptr<juce::PropertiesFile> userSettings;

    mutable std::mutex saveErrorLock;
    juce::String lastSaveError;
    bool saveErrorShown = false;

    std::atomic<bool> midiOutputDisabledSetting{ true };
    std::atomic<bool> programChangesDisabledSetting{ true };
    std::atomic<bool> dir60Setting{ false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivPropertiesBase)
};
