#include "state/KivPropertiesBase.h"

#include <chrono>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "state/DocumentWriter.h"
#include "state/PresetList.h"
#include "state/ProgramDocument.h"
#include "state/StrictNumber.h"

namespace
{
const juce::String settingsTag{ "PROPERTIES" };
const juce::String valueTag{ "VALUE" };
const juce::String unpackingKey{ "factoryPresetsUnpacking" };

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

/** The settings file's values, read by the strict reader in the layout JUCE's settings files have;
    false when the file is there but cannot be read as one. */
bool readSettingsFile (const juce::File& file, juce::StringPairArray& values)
{
    values.clear();
    if (! file.exists())
        return true;

    juce::MemoryBlock bytes;
    juce::String error;
    if (! ProgramDocument::readBytes (file, bytes, error))
        return false;
    const auto reading = ProgramDocument::parseXml (bytes.getData(), bytes.getSize());
    if (! reading.ok() || reading.document->getTagName() != settingsTag)
        return false;

    for (auto* e : reading.document->getChildWithTagNameIterator (valueTag))
    {
        const auto name = e->getStringAttribute ("name");
        if (name.isNotEmpty())
            values.set (name, e->getFirstChildElement() != nullptr
                                  ? e->getFirstChildElement()->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                                  : e->getStringAttribute ("val"));
    }
    return true;
}

juce::String settingsText (const juce::StringPairArray& values)
{
    juce::XmlElement document (settingsTag);
    for (int i = 0; i < values.size(); ++i)
    {
        auto* e = document.createNewChildElement (valueTag);
        e->setAttribute ("name", values.getAllKeys()[i]);

        // A value that is XML itself is stored as such, as JUCE's own writer does.
        const auto& value = values.getAllValues()[i];
        auto reading = value.trimStart().startsWithChar ('<') ? ProgramDocument::parseXml (value.toRawUTF8(), value.getNumBytesAsUTF8())
                                                               : ProgramDocument::Reading{};
        if (reading.ok())
            e->addChildElement (reading.document.release());
        else
            e->setAttribute ("val", value);
    }
    return DocumentWriter::textOf (document);
}

/** The live values with this instance's own changes (what differs from the values last read or
    written) laid over the file's current ones. */
juce::StringPairArray merged (const juce::StringPairArray& file, const juce::StringPairArray& stored, const juce::StringPairArray& live)
{
    auto result = file;
    for (int i = 0; i < live.size(); ++i)
    {
        const auto& key = live.getAllKeys()[i];
        const auto& value = live.getAllValues()[i];
        if (! stored.containsKey (key) || stored[key] != value)
            result.set (key, value);
    }
    for (const auto& key : stored.getAllKeys())
        if (! live.containsKey (key))
            result.remove (juce::StringRef (key));
    return result;
}

std::mutex& processSettingsLock()
{
    static std::mutex lock;
    return lock;
}

/** The process-wide lock and, for a save, a lock on the settings folder against other processes,
    given up on after a while rather than waited for without end. A read needs no more than the
    former: the file is only ever replaced whole. */
class SettingsFileLock
{
public:
    SettingsFileLock (const juce::File& folder, bool forWriting) : inProcess (processSettingsLock())
    {
        if (! forWriting)
            return;
        fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return;

        for (int attempt = 0; attempt < 200; ++attempt)
        {
            if (::flock (fd, LOCK_EX | LOCK_NB) == 0)
            {
                held = true;
                return;
            }
            if (errno != EWOULDBLOCK && errno != EINTR)
                return;
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
    }

    ~SettingsFileLock()
    {
        if (fd >= 0)
            ::close (fd); // gives up the lock too
    }

    bool isHeld() const noexcept { return held; }

private:
    std::unique_lock<std::mutex> inProcess;
    int fd = -1;
    bool held = false;

    SettingsFileLock (const SettingsFileLock&) = delete;
    SettingsFileLock& operator= (const SettingsFileLock&) = delete;
};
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
      moduleFolder (std::move (moduleFolderToUse)),
      settingsFile (settingsOptions (product).getDefaultFile())
{
    options = settingsOptions (productName);
    setAsideIfRefused (settingsFile);

    // JUCE keeps the values in memory only; reading and writing the file is this class's.
    userSettings = std::make_unique<juce::PropertiesFile> (juce::File(), options);
    userSettings->addChangeListener (this);
    synchronise (false);

    const auto special = getValue (specialPresetsDirectoryKey, firstPlaceholder);
    if (! juce::File::isAbsolutePath (special))
        setValue (specialPresetsDirectoryKey, secondPlaceholder);

    const auto presets = getPresetsDirectory();
    needsFactoryUnpack = ! hasSubfolder (juce::File (presets)) || getValue (unpackingKey, {}) == presets;
    unpackFactoryPresets();

    refreshAudioThreadMirrors();
}

KivPropertiesBase::~KivPropertiesBase()
{
    // What was set on the values directly and never saved.
    if (hasUnsavedChanges())
        saveSettings();

    userSettings->removeChangeListener (this);
}

juce::PropertiesFile::Options KivPropertiesBase::settingsOptions (const juce::String& product)
{
    juce::PropertiesFile::Options o;
    o.applicationName = product;
    o.filenameSuffix = "xml";
    o.folderName = "Halcyra";
    o.osxLibrarySubFolder = "Application Support";
    o.commonToAllUsers = false;
    o.ignoreCaseOfKeyNames = true;
    o.doNotSave = true;
    o.millisecondsBeforeSaving = -1;
    o.storageFormat = juce::PropertiesFile::storeAsXML;
    o.processLock = nullptr;
    return o;
}

juce::PropertiesFile& KivPropertiesBase::getUserSettings()
{
    return *userSettings;
}

bool KivPropertiesBase::hasUnsavedChanges()
{
    const std::scoped_lock lock (processSettingsLock());
    const juce::ScopedLock valuesLock (userSettings->getLock());
    return ! (userSettings->getAllProperties() == storedValues);
}

bool KivPropertiesBase::saveSettings()
{
    return synchronise (true);
}

void KivPropertiesBase::reloadSettings()
{
    synchronise (false);
}

bool KivPropertiesBase::synchronise (bool write)
{
    juce::String failure;
    {
        const auto folder = settingsFile.getParentDirectory();
        folder.createDirectory();
        const SettingsFileLock lock (folder, write);

        juce::StringPairArray onDisk (true);
        const bool readable = readSettingsFile (settingsFile, onDisk);
        if (! readable)
        {
            if (! write)
                return false;
            // As at start-up: a file that is not a settings file is kept aside, not overwritten. What
            // it held is not known, so this instance's copy stands in for it.
            setAsideIfRefused (settingsFile);
            onDisk = storedValues;
        }

        juce::StringPairArray live (true);
        {
            const juce::ScopedLock valuesLock (userSettings->getLock());
            live = userSettings->getAllProperties();
        }
        const auto result = merged (onDisk, storedValues, live);

        // Unread, the file tells nothing of what this instance changed: the record stays.
        if (readable)
            storedValues = onDisk;
        if (write && ! lock.isHeld())
        {
            failure = "another program keeps the settings folder locked";
        }
        else if (write && (! (result == onDisk) || ! settingsFile.existsAsFile()))
        {
            const auto written = DocumentWriter::replaceFile (settingsFile, settingsText (result));
            if (written.wasOk())
                storedValues = result;
            else
                failure = written.getErrorMessage();
        }

        const juce::ScopedLock valuesLock (userSettings->getLock());
        userSettings->getAllProperties() = result;
    }

    if (write)
    {
        const std::scoped_lock lock (saveErrorLock);
        // A run of failed saves is shown once; a success ends the run.
        if (failure.isEmpty())
            saveErrorShown = false;
        lastSaveError = failure.isEmpty() ? juce::String()
                                          : "The settings could not be saved to \"" + settingsFile.getFullPathName() + "\": " + failure + ".";
    }

    refreshAudioThreadMirrors();
    return failure.isEmpty();
}

juce::String KivPropertiesBase::getLastSaveError() const
{
    const std::scoped_lock lock (saveErrorLock);
    return lastSaveError;
}

juce::String KivPropertiesBase::takeSaveErrorToShow()
{
    const std::scoped_lock lock (saveErrorLock);
    if (saveErrorShown)
        return {};
    saveErrorShown = lastSaveError.isNotEmpty();
    return lastSaveError;
}

void KivPropertiesBase::setValue (const juce::String& key, const juce::String& value)
{
    getUserSettings().setValue (key, value);
    if (hasUnsavedChanges())
        saveSettings();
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
    if (hasUnsavedChanges())
        saveSettings();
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
    return settingsFile.getParentDirectory();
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

    const auto rootPath = getPresetsDirectory();
    const juce::File root (rootPath);

    if (! needsFactoryUnpack)
        return;

    const auto bank = ProgramDocument::parseXml (factoryBankData, (size_t) factoryBankSize).document;
    if (bank == nullptr || ! bank->getTagName().equalsIgnoreCase ("programs"))
        return;

    // Recorded before the first file is written and cleared after the last, so that an unpack cut
    // short (a crash, a full disk) is finished at the next start. Without the record nothing is
    // written: the folder stays empty and the next start unpacks it anyway.
    setValue (unpackingKey, rootPath);
    if (getValue (unpackingKey, {}) != rootPath || hasUnsavedChanges())
        return;

    bool complete = true;
    for (auto* entry : bank->getChildIterator())
    {
        const auto target = bankEntryTarget (root, entry->getStringAttribute ("path", "Not Saved"));
        if (target == juce::File())
            continue;

        const auto text = DocumentWriter::textOf (*entry);
        target.getParentDirectory().createDirectory();
        if (target.exists())
        {
            // Whatever is already there stays: it may be the user's edit of this very preset. Only
            // a cut-off copy of this very entry, what an interrupted earlier write left, is redone.
            if (isCutOffCopy (target, text))
                complete = DocumentWriter::replaceFile (target, text).wasOk() && complete;
            continue;
        }

        const auto written = DocumentWriter::createNewFile (target, text);
        complete = (written.wasOk() || target.exists()) && complete;
    }

    if (complete)
    {
        getUserSettings().removeValue (unpackingKey);
        saveSettings();
    }
}

bool KivPropertiesBase::isCutOffCopy (const juce::File& file, const juce::String& text)
{
    juce::MemoryBlock bytes;
    juce::String error;
    const auto size = text.getNumBytesAsUTF8();
    if (! ProgramDocument::readBytes (file, bytes, error, size) || bytes.getSize() >= size)
        return false;
    return bytes.isEmpty() || std::memcmp (bytes.getData(), text.toRawUTF8(), bytes.getSize()) == 0;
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

    DocumentWriter::replaceFile (settingsFolder().getChildFile (productName + " factory bank.xml"), programs);
}
