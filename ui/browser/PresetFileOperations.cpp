#include "ui/browser/PresetFileOperations.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "state/DocumentWriter.h"
#include "state/ProgramDocument.h"
#include "state/SafeFileWriter.h"
#include "ui/browser/PresetFileReader.h"

namespace
{
/** Anything at all at the path, the path's own entry not followed: a link that leads nowhere
    still takes its name. */
bool somethingAt (const juce::File& file, struct stat* info = nullptr)
{
    struct stat own {};
    return ::lstat (file.getFullPathName().toRawUTF8(), info != nullptr ? info : &own) == 0;
}

/** The folder lists exactly this name (letter case counts). */
bool folderHoldsName (const juce::File& file)
{
    DIR* dir = ::opendir (file.getParentDirectory().getFullPathName().toRawUTF8());
    if (dir == nullptr)
        return true; // cannot tell: count it as taken
    const std::string wanted = file.getFileName().toStdString();
    bool found = false;
    while (const auto* entry = ::readdir (dir))
        if (wanted == entry->d_name)
        {
            found = true;
            break;
        }
    ::closedir (dir);
    return found;
}

/** True when to names the very entry from is, under another spelling the file system takes as
    the same (a change of letter case on a folder that ignores case). A link and the file it leads
    to, or two hard links of one file, are two entries. */
bool sameEntryOtherSpelling (const juce::File& from, const juce::File& to)
{
    struct stat a {}, b {};
    if (! somethingAt (from, &a) || ! somethingAt (to, &b))
        return false;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && ! folderHoldsName (to);
}
} // namespace

juce::File PresetFileOperations::uniqueSibling (const juce::File& file)
{
    if (file == juce::File() || ! somethingAt (file))
        return file;

    const auto folder = file.getParentDirectory();
    const auto stem = file.getFileNameWithoutExtension();
    const auto extension = file.getFileExtension();

    for (int n = 0; n < maxNumberedSiblings; ++n)
    {
        const auto candidate = folder.getChildFile (stem + "_" + juce::String (n).paddedLeft ('0', 3) + extension);
        if (! somethingAt (candidate))
            return candidate;
    }
    return {};
}

juce::String PresetFileOperations::checkNewName (const juce::String& typedName)
{
    const auto name = typedName.trim();
    if (name.isEmpty())
        return "Please enter a name.";
    if (name == "." || name == "..")
        return "\"" + name + "\" cannot be a preset name.";
    if (name.startsWithChar ('~'))
        return "A preset name cannot start with \"~\".";
    if (juce::File::isAbsolutePath (name))
        return "A preset name cannot be a path.";

    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c < 0x20 || c == 0x7f)
            return "A preset name cannot hold control characters.";
        if (juce::String ("/\\<>:\"|?*").containsChar (c))
            return "A preset name cannot hold any of / \\ < > : \" | ? *";
    }
    return {};
}

juce::String PresetFileOperations::checkNameLength (const juce::File& presetFile)
{
    const auto stem = presetFile.getFileNameWithoutExtension();
    const auto extension = presetFile.getFileExtension();
    const auto longest = stem + extension + extension + "_000.deleted";

    auto nameMax = ::pathconf (presetFile.getParentDirectory().getFullPathName().toRawUTF8(), _PC_NAME_MAX);
    if (nameMax <= 0)
        nameMax = 255;

    const auto extra = (long) (longest.getNumBytesAsUTF8() - stem.getNumBytesAsUTF8());
    if ((long) longest.getNumBytesAsUTF8() <= nameMax)
        return {};
    return "A preset name can be at most " + juce::String (nameMax - extra) + " bytes long; this one has "
           + juce::String ((int) stem.getNumBytesAsUTF8()) + ".";
}

bool PresetFileOperations::moveWithoutReplacing (const juce::File& from, const juce::File& to)
{
    if (! from.exists() || to == juce::File())
        return false;

    const auto fromPath = from.getFullPathName().toRawUTF8();
    const auto toPath = to.getFullPathName().toRawUTF8();

    if (somethingAt (to))
    {
        // Only a change of letter case on a file system that ignores case names the same entry.
        if (! to.getFullPathName().equalsIgnoreCase (from.getFullPathName()) || ! sameEntryOtherSpelling (from, to))
            return false;
        return std::rename (fromPath, toPath) == 0;
    }

#if JUCE_LINUX
    if (::renameat2 (AT_FDCWD, fromPath, AT_FDCWD, toPath, RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
        // A file system without the no-replace flag: the target was free a moment ago.
#endif
    return ! somethingAt (to) && std::rename (fromPath, toPath) == 0;
}

PresetFileOperations::Outcome PresetFileOperations::rename (const juce::File& preset, const juce::String& typedName)
{
    if (auto problem = checkNewName (typedName); problem.isNotEmpty())
        return Outcome::failure (problem);

    if (! preset.existsAsFile())
        return Outcome::failure ("The preset file no longer exists.");

    const auto folder = preset.getParentDirectory();
    const auto target = folder.getChildFile (typedName.trim() + preset.getFileExtension());
    if (target.getParentDirectory() != folder)
        return Outcome::failure ("A preset can only be renamed within its folder.");

    if (auto problem = checkNameLength (target); problem.isNotEmpty())
        return Outcome::failure (problem);

    if (target == preset)
        return Outcome::success (target);

    if (somethingAt (target) && ! sameEntryOtherSpelling (preset, target))
        return Outcome::failure ("A preset named \"" + target.getFileNameWithoutExtension() + "\" already exists.");

    if (! moveWithoutReplacing (preset, target))
        return Outcome::failure ("The preset could not be renamed.");

    return Outcome::success (target);
}

PresetFileOperations::Outcome PresetFileOperations::moveToDeleted (const juce::File& preset)
{
    if (! preset.existsAsFile())
        return Outcome::failure ("The preset file no longer exists.");

    const auto target = uniqueSibling (preset.getSiblingFile (preset.getFileName() + preset.getFileExtension() + ".deleted"));
    if (target == juce::File())
        return Outcome::failure ("Too many deleted copies of this preset: remove some from its folder first.");

    if (! moveWithoutReplacing (preset, target))
        return Outcome::failure ("The preset could not be deleted.");

    return Outcome::success (target);
}

PresetFileOperations::Outcome PresetFileOperations::copy (const juce::File& preset)
{
    if (! preset.existsAsFile())
        return Outcome::failure ("The preset file no longer exists.");

    const auto target = uniqueSibling (preset);
    if (target == juce::File())
        return Outcome::failure ("Too many copies of this preset: rename or delete some first.");

    // Read like any preset: a regular file up to the cap, so a link to a device cannot write without end.
    juce::MemoryBlock bytes;
    juce::String error;
    if (! ProgramDocument::readBytes (preset, bytes, error))
        return Outcome::failure ("\"" + preset.getFileNameWithoutExtension() + "\" was not copied: the file " + (error.startsWith ("larger") ? "is " : "") + error + ".");

    // The writer never replaces: a file that appeared at the target meanwhile stays, and a copy
    // that could not be written whole is not left behind.
    if (const auto written = SafeFileWriter::createNewFile (target, bytes.getData(), bytes.getSize()); written.failed())
        return Outcome::failure ("The preset could not be copied: " + written.getErrorMessage() + ".");
    return Outcome::success (target);
}

juce::String PresetFileOperations::normaliseTags (const juce::String& typed)
{
    const auto spaced = typed.replaceCharacters (",;", "  ").trim();
    if (spaced.isEmpty())
        return {};

    juce::StringArray pieces;
    pieces.addTokens (spaced, " ", "");
    pieces.trim();
    pieces.removeDuplicates (true);
    pieces.removeEmptyStrings();
    return pieces.joinIntoString (" ");
}

PresetFileOperations::Outcome PresetFileOperations::writeInfo (const juce::File& preset, const InfoEdits& edits)
{
    auto root = PresetFileReader::parse (preset);
    if (root == nullptr)
        return Outcome::failure ("\"" + preset.getFileNameWithoutExtension() + "\" is no readable preset.");

    // The new file would be renamed over the old one, which a writable folder allows: a preset the
    // user took the write permission from is refused here. Checked with the file-system user's
    // rights, where the file's link leads.
    if (::faccessat (AT_FDCWD, preset.getFullPathName().toRawUTF8(), W_OK, AT_EACCESS) != 0 && errno == EACCES)
        return Outcome::failure ("\"" + preset.getFileNameWithoutExtension() + "\" was not changed: the file is read-only.");

    if (edits.authorEdited)
        root->setAttribute ("author", edits.author.trim());
    if (edits.soundbankEdited)
        root->setAttribute ("soundbank", edits.soundbank.trim());
    if (edits.tagsEdited)
        root->setAttribute ("tags", normaliseTags (edits.tags));
    if (edits.descriptionEdited)
        root->setAttribute ("description", edits.description.trim());

    if (const auto written = DocumentWriter::replaceFile (preset, *root); written.failed())
        return Outcome::failure ("\"" + preset.getFileNameWithoutExtension() + "\" could not be written: " + written.getErrorMessage() + ".");
    return Outcome::success (preset);
}
