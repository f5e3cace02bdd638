#include "state/KivPropertiesBase.h"

#include "state/PresetList.h"
#include "state/ProgramDocument.h"
#include "state/StrictNumber.h"

namespace
{
bool programChangesDisabledFrom (juce::PropertySet& settings, const juce::String& key)
{
    return ! settings.containsKey (key) || settings.getValue (key).equalsIgnoreCase ("true");
}

bool boolFrom (juce::PropertySet& settings, const juce::String& key, bool whenAbsent)
{
    return settings.containsKey (key) ? KivPropertiesBase::readsAsTrue (settings.getValue (key)) : whenAbsent;
}
/** JUCE's settings reader is its XML reader, which can hang or read past its text on a damaged
    file. A file that fails the strict checks is moved aside (kept for the user, never read) and
    the settings start afresh. */
void setAsideIfRefused (const juce::File& settingsFile)
{
    if (! settingsFile.existsAsFile())
        return;

    juce::MemoryBlock bytes;
    juce::String error;
    if (ProgramDocument::readBytes (settingsFile, bytes, error) && ProgramDocument::parseXml (bytes.getData(), bytes.getSize()).ok())
        return;

    settingsFile.moveFileTo (settingsFile.withFileExtension ("refused").getNonexistentSibling());
}
} // namespace

bool KivPropertiesBase::readsAsTrue (const juce::String& text)
{
    return StrictNumber::leadingInt (text) != 0;
}

juce::File KivPropertiesBase::moduleFolderOfThisBinary()
{
    // Inside a plug-in this is the loaded module itself, not the host.
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
}

KivPropertiesBase::KivPropertiesBase (const juce::String& extension,
                                      const void* bankData,
                                      int bankSize,
                                      const juce::String& product,
                                      juce::File moduleFolderToUse)
    : productName (product),
      presetExtension (extension),
      factoryBankData (bankData),
      factoryBankSize (bankSize),
      moduleFolder (std::move (moduleFolderToUse))
{
    options.applicationName = productName;
    options.filenameSuffix = "xml";
    options.folderName = "Halcyra";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = true;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    setAsideIfRefused (options.getDefaultFile());
    appProperties.setStorageParameters (options);

    auto& settings = getUserSettings();
    settings.addChangeListener (this);

    const auto special = getValue (specialPresetsDirectoryKey, firstPlaceholder);
    if (! juce::File::isAbsolutePath (special))
        setValue (specialPresetsDirectoryKey, secondPlaceholder);

    needsFactoryUnpack = ! hasSubfolder (juce::File (getPresetsDirectory()));
    unpackFactoryPresets();

    refreshAudioThreadMirrors();
}

KivPropertiesBase::~KivPropertiesBase()
{
    if (auto* settings = appProperties.getUserSettings())
        settings->removeChangeListener (this);

    appProperties.closeFiles();
}

juce::PropertiesFile& KivPropertiesBase::getUserSettings()
{
    return *appProperties.getUserSettings();
}

void KivPropertiesBase::saveNowIfNeeded()
{
    auto& settings = getUserSettings();
    const juce::ScopedLock lock (settings.getLock());

    // A failed save is not fatal: the values stay in memory until the next write.
    if (settings.needsToBeSaved())
        settings.saveIfNeeded();
}

void KivPropertiesBase::setValue (const juce::String& key, const juce::String& value)
{
    getUserSettings().setValue (key, value);
    saveNowIfNeeded();
    refreshAudioThreadMirrors();
}

juce::String KivPropertiesBase::getValue (const juce::String& key, const juce::String& defaultValue)
{
    return getUserSettings().getValue (key, defaultValue);
}

void KivPropertiesBase::setUiScale (float scale)
{
    // NaN would pass the clamp and then read back as 0.
    if (std::isnan (scale))
        scale = defaultUiScale;

    scale = std::max (std::min (scale, 6.0f), 0.1f);
    getUserSettings().setValue (scaleKey, static_cast<double> (scale));
    saveNowIfNeeded();
}

void KivPropertiesBase::refreshAudioThreadMirrors()
{
    auto& settings = getUserSettings();
    midiOutputDisabledSetting.store (boolFrom (settings, "midioutputdisabled", true), std::memory_order_relaxed);
    programChangesDisabledSetting.store (programChangesDisabledFrom (settings, "midiprogramchangedisabled"),
                                         std::memory_order_relaxed);
    dir60Setting.store (boolFrom (settings, "dir60", false), std::memory_order_relaxed);
}

void KivPropertiesBase::changeListenerCallback (juce::ChangeBroadcaster*)
{
    refreshAudioThreadMirrors();
}

juce::String KivPropertiesBase::presetsSubfolder (const juce::String& folderPath)
{
    return folderPath + "presets" + juce::File::getSeparatorString();
}

juce::File KivPropertiesBase::settingsFolder()
{
    return getUserSettings().getFile().getParentDirectory();
}

bool KivPropertiesBase::hasSubfolder (const juce::File& folder)
{
    if (! folder.isDirectory())
        return false;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findDirectories,
                                                            juce::File::FollowSymlinks::noCycles))
    {
        juce::ignoreUnused (entry);
        return true;
    }

    return false;
}

juce::String KivPropertiesBase::getPresetsDirectory()
{
    const auto separator = juce::File::getSeparatorString();

    const auto moduleCandidate = presetsSubfolder (juce::File::addTrailingSeparator (moduleFolder.getFullPathName())
                                                   + productName + separator);
    if (moduleFolder != juce::File() && juce::File (moduleCandidate).exists())
        return moduleCandidate;

    const auto special = getValue (specialPresetsDirectoryKey, {});
    if (juce::File::isAbsolutePath (special))
    {
        const juce::File folder (special);
        if (folder.exists() && folder.hasWriteAccess())
            return juce::File::addTrailingSeparator (special);
    }

    const auto fallback = presetsSubfolder (juce::File::addTrailingSeparator (settingsFolder().getFullPathName())
                                            + productName + separator);
    juce::File (fallback).createDirectory();
    return fallback;
}

juce::File KivPropertiesBase::bankEntryTarget (const juce::File& root, const juce::String& relativePath)
{
    if (relativePath.isEmpty() || juce::File::isAbsolutePath (relativePath) || relativePath.startsWithChar ('/')
        || relativePath.startsWithChar ('\\'))
        return {};

    for (const auto& segment : juce::StringArray::fromTokens (relativePath, "/\\", {}))
        if (segment == "..")
            return {};

    const auto target = root.getChildFile (relativePath);
    return target.isAChildOf (root) ? target : juce::File();
}

void KivPropertiesBase::unpackFactoryPresets()
{
    if (factoryBankData == nullptr || factoryBankSize <= 0)
        return;

    const juce::File root (getPresetsDirectory());

    if (! needsFactoryUnpack)
        return;

    const auto bank = ProgramDocument::parseXml (factoryBankData, (size_t) factoryBankSize).document;
    if (bank == nullptr || ! bank->getTagName().equalsIgnoreCase ("programs"))
        return;

    for (auto* entry : bank->getChildIterator())
    {
        const auto target = bankEntryTarget (root, entry->getStringAttribute ("path", "Not Saved"));
        if (target == juce::File())
            continue;

        // Whatever is already there stays: it may be the user's edit of this very preset.
        target.getParentDirectory().createDirectory();
        if (! target.exists())
            entry->writeTo (target);
    }
}

void KivPropertiesBase::exportFactoryBank()
{
    const juce::File root (getPresetsDirectory());
    juce::XmlElement programs ("programs");

    for (const auto& file : findPresetFiles (root, presetExtension))
    {
        auto document = ProgramDocument::readFile (file).document;
        if (document == nullptr)
            continue;

        document->setAttribute ("presetName", file.getFileNameWithoutExtension());
        document->setAttribute ("path", file.getRelativePathFrom (root).replaceCharacter ('\\', '/'));

        if (auto* map = document->getChildByName ("midimap"))
            document->removeChildElement (map, true);

        programs.addChildElement (document.release());
    }

    programs.writeTo (settingsFolder().getChildFile (productName + " factory bank.xml"));
}
