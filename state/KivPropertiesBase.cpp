#include "state/KivPropertiesBase.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "state/DocumentWriter.h"
#include "state/FolderLock.h"
#include "state/PresetList.h"
#include "state/ProgramDocument.h"
#include "state/SafeFileWriter.h"
#include "state/StrictNumber.h"
#include "state/Utf8Text.h"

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
juce::String systemReason (int error)
{
    return juce::String::fromUTF8 (std::strerror (error));
}

/** How a read of the settings file went. Only a file that was read whole and refused tells
    anything about the file; an open or a read that failed (out of descriptors, an I/O error, no
    permission) says nothing of what it holds. */
enum class SettingsReading
{
    read, // or missing
    failed,
    refused
};

/** The settings file's values, read by the strict reader in the layout JUCE's settings files have.
    JUCE's settings reader is its XML reader, which can hang or read past its text on a damaged file. */
SettingsReading readSettingsFile (const juce::File& file, juce::StringPairArray& values, juce::String& failure)
{
    values.clear();
    struct stat info {};
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
    {
        if (errno == ENOENT)
            return SettingsReading::read;
        failure = "the settings file cannot be looked up (" + systemReason (errno) + ")";
        return SettingsReading::failed;
    }

    juce::MemoryBlock bytes;
    juce::String error;
    int systemError = 0;
    if (! ProgramDocument::readBytes (file, bytes, error, ProgramDocument::largestBytes, &systemError))
    {
        if (systemError == 0)
            return SettingsReading::refused;
        failure = "the settings file " + error + " (" + systemReason (systemError) + ")";
        return SettingsReading::failed;
    }
    const auto reading = ProgramDocument::parseXml (bytes.getData(), bytes.getSize());
    if (! reading.ok() || reading.document->getTagName() != settingsTag)
        return SettingsReading::refused;

    for (auto* e : reading.document->getChildWithTagNameIterator (valueTag))
    {
        const auto name = e->getStringAttribute ("name");
        if (name.isNotEmpty())
            values.set (name, e->getFirstChildElement() != nullptr
                                  ? e->getFirstChildElement()->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                                  : e->getStringAttribute ("val"));
    }
    return SettingsReading::read;
}

/** A file the strict reader refused is moved aside (kept for the user, never read) and the settings
    start afresh. A folder in the way stays: no save can replace it. */
void setAside (const juce::File& settingsFile)
{
    if (settingsFile.existsAsFile())
        settingsFile.moveFileTo (settingsFile.withFileExtension ("refused").getNonexistentSibling());
}

/** JUCE takes the home folder's path for UTF-8 and turns one that is not into another path, which
    may lie outside the home folder: such a home folder is never written to. */
juce::String homeFolderRefusal()
{
    std::string home;
    if (const char* fromEnvironment = std::getenv ("HOME"))
    {
        home = fromEnvironment;
    }
    else
    {
        passwd entry {};
        passwd* found = nullptr;
        std::vector<char> buffer (16384);
        if (::getpwuid_r (::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr && found->pw_dir != nullptr)
            home = found->pw_dir;
    }

    if (home.empty() || Utf8Text::decodeStrict (home.data(), home.size()).has_value())
        return {};
    return "The settings are not saved, and no presets folder is made in the home folder: the home folder's path is not "
           "valid UTF-8, and nothing is written at a path that cannot be named exactly.";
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

/** The process-wide lock and, for a save, the settings folder's lock against other processes. A
    read needs no more than the former: the file is only ever replaced whole. */
class SettingsFileLock
{
public:
    SettingsFileLock (const juce::File& folder, bool forWriting) : inProcess (processSettingsLock())
    {
        if (forWriting)
            againstOthers.emplace (folder);
    }

    bool isHeld() const noexcept { return againstOthers.has_value() && againstOthers->isHeld(); }
    juce::String getFailure() const { return againstOthers.has_value() ? "the settings folder " + againstOthers->getFailure() : juce::String(); }

private:
    std::unique_lock<std::mutex> inProcess;
    std::optional<FolderLock> againstOthers;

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
      settingsFile (settingsOptions (product).getDefaultFile()),
      homeRefusal (homeFolderRefusal())
{
    options = settingsOptions (productName);

    // JUCE keeps the values in memory only; reading and writing the file is this class's.
    userSettings = std::make_unique<juce::PropertiesFile> (juce::File(), options);
    userSettings->addChangeListener (this);

    if (homeRefusal.isNotEmpty())
    {
        // Not read either: a file at the path JUCE names is not this home folder's. Told like a failed save.
        lastSaveError = homeRefusal;
        refreshAudioThreadMirrors();
        return;
    }

    {
        const std::scoped_lock lock (processSettingsLock());
        juce::StringPairArray unused;
        juce::String failure;
        if (readSettingsFile (settingsFile, unused, failure) == SettingsReading::refused)
            setAside (settingsFile);
    }

    // What writers killed in the middle of a save left behind is cleared at the next start.
    SafeFileWriter::removeAbandonedTemporaries (settingsFile.getParentDirectory(),
                                                [name = settingsFile.getFileName().toStdString()] (const std::string& target)
                                                { return target == name; });

    // An instance that could not read the file knows none of its keys: it starts with the defaults
    // but stores none of them, so that its first save lays only what it is told over the file.
    if (synchronise (false))
    {
        const auto special = getValue (specialPresetsDirectoryKey, firstPlaceholder);
        if (! juce::File::isAbsolutePath (special))
            setValue (specialPresetsDirectoryKey, secondPlaceholder);

        const auto presets = getPresetsDirectory();
        removeAbandonedPresetTemporaries (juce::File (presets));
        needsFactoryUnpack = ! hasSubfolder (juce::File (presets)) || getValue (unpackingKey, {}) == presets;
        unpackFactoryPresets();
    }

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
    const auto finish = [this, write] (const juce::String& failure)
    {
        if (write)
        {
            const std::scoped_lock lock (saveErrorLock);
            // A run of failed saves is shown once; a success ends the run.
            if (failure.isEmpty())
                saveErrorShown = false;
            lastSaveError = failure.isEmpty() || failure == homeRefusal
                                ? failure
                                : "The settings could not be saved to \"" + settingsFile.getFullPathName() + "\": " + failure + ".";
        }

        refreshAudioThreadMirrors();
        return failure.isEmpty();
    };

    if (homeRefusal.isNotEmpty())
        return write ? finish (homeRefusal) : false;

    juce::String failure;
    {
        const auto folder = settingsFile.getParentDirectory();
        if (write)
            folder.createDirectory();
        const SettingsFileLock lock (folder, write);
        if (write && ! lock.isHeld())
            return finish (lock.getFailure());

        juce::StringPairArray onDisk (true);
        const auto reading = readSettingsFile (settingsFile, onDisk, failure);
        const bool readable = reading == SettingsReading::read;

        // A file that could not be opened or read may be whole: nothing is written over it, nothing
        // is taken from it, and the changes wait for a save that can read it.
        if (reading == SettingsReading::failed)
            return write ? finish (failure) : false;
        if (! readable)
        {
            if (! write)
                return false;
            // As at start-up: a file that is not a settings file is kept aside, not overwritten. What
            // it held is not known, so this instance's copy stands in for it.
            setAside (settingsFile);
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
        if (write && (! (result == onDisk) || ! settingsFile.existsAsFile()))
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

    return finish (failure);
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
    if (homeRefusal.isEmpty())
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

void KivPropertiesBase::removeAbandonedPresetTemporaries (const juce::File& root)
{
    // Presets, the default preset and the browser's favourites in the root, and the factory bank's
    // folders down to its categories: the folders the plug-in writes to. A name cut to 64 bytes
    // (a long preset name) has lost its extension.
    const auto extension = ("." + presetExtension).toStdString();
    SafeFileWriter::removeAbandonedTemporaries (root,
                                                [&extension] (const std::string& target)
                                                {
                                                    return target == "favorite.txt" || target.size() == 64
                                                           || (target.size() > extension.size()
                                                               && target.compare (target.size() - extension.size(), extension.size(), extension) == 0);
                                                },
                                                2);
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

    if (homeRefusal.isEmpty())
        DocumentWriter::replaceFile (settingsFolder().getChildFile (productName + " factory bank.xml"), programs);
}
