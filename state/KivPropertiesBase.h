#pragma once

#include <atomic>

#include <juce_data_structures/juce_data_structures.h>

/** The per-user settings file shared by every instance, the presets folder and the factory bank.

    String values go through getValue and setValue; bool and number readers may use the user
    settings (getUserSettings()) directly. The audio thread never touches the file or its lock: it
    reads the atomic mirrors below, which every write through this class and every change message
    of the settings file keep current. */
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

    /** Writes every factory preset that is missing, when the folder was found empty at construction. */
    virtual void unpackFactoryPresets();

    /** Assembles a bank document from the presets folder; a developer's tool, nothing calls it. */
    virtual void exportFactoryBank();

    /** Stores a text and saves the file at once when it changed. */
    virtual void setValue (const juce::String& key, const juce::String& value);
    virtual juce::String getValue (const juce::String& key, const juce::String& defaultValue);

    /** Stores the editor's zoom under "scale", limited to 0.1..6.0. */
    void setUiScale (float scale);

    juce::PropertiesFile& getUserSettings();

    static juce::String presetsSubfolder (const juce::String& folderPath);

    /** Where a bank entry's relative path lands below root; an invalid file for paths that are
        absolute or would leave the folder. */
    static juce::File bankEntryTarget (const juce::File& root, const juce::String& relativePath);

    // Lock-free mirrors of the settings the audio thread consults, with the defaults an absent key has.
    bool isMidiOutputDisabled() const noexcept { return midiOutputDisabledSetting.load (std::memory_order_relaxed); }
    bool areProgramChangesDisabledSetting() const noexcept { return programChangesDisabledSetting.load (std::memory_order_relaxed); }
    bool isDir60Enabled() const noexcept { return dir60Setting.load (std::memory_order_relaxed); }

    /** Re-reads the mirrored keys; for writers that went to the settings file directly. */
    void refreshAudioThreadMirrors();

    /** JUCE's reading of a stored bool: the text's integer value is not 0 (read without overflow). */
    static bool readsAsTrue (const juce::String& text);

    const juce::String scaleKey{ "scale" };
    const juce::String specialPresetsDirectoryKey{ "specialPresetsDirectory" };
    const juce::String productName;
    const juce::String presetExtension;
    juce::PropertiesFile::Options options;
    juce::ApplicationProperties appProperties;
    const void* const factoryBankData;
    const int factoryBankSize;
    bool needsFactoryUnpack = false;
    const float defaultUiScale = 1.0f;

    static constexpr const char* firstPlaceholder = "enter presets directory path here!";
    static constexpr const char* secondPlaceholder = "enter presets directory path here (needs write permissions)!";

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void saveNowIfNeeded();
    juce::File settingsFolder();
    static bool hasSubfolder (const juce::File& folder);

    const juce::File moduleFolder;

    std::atomic<bool> midiOutputDisabledSetting{ true };
    std::atomic<bool> programChangesDisabledSetting{ true };
    std::atomic<bool> dir60Setting{ false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivPropertiesBase)
};
