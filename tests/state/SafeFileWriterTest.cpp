#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "state/SafeFileWriter.h"
#include "support/FileWriteFaults.h"

namespace
{
struct SafeFileWriterTest : public ::testing::Test
{
    // createTempFile only picks an unused name; the constructor turns it into the folder every
    // test writes below.
    const juce::File folder = juce::File::createTempFile ("safe-writer");

    SafeFileWriterTest() { folder.createDirectory(); }
    ~SafeFileWriterTest() override
    {
        // Clears read-only recursively first, because a test may leave a read-only subfolder, and
        // deleteRecursively would then fail to remove what is inside it.
        folder.setReadOnly (false, true);
        folder.deleteRecursively();
    }

    /** The file's bytes; empty when there is no file (JUCE cannot compare two empty blocks). */
    static std::string bytesOf (const juce::File& file)
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        return bytes.isEmpty() ? std::string() : std::string (static_cast<const char*> (bytes.getData()), bytes.getSize());
    }

    /** Every name in the folder that starts with a dot: what a failed write might have left. */
    juce::StringArray hiddenLeftovers (const juce::File& in) const
    {
        juce::StringArray names;
        // Recursive walk with the ".*" pattern, so hidden files and folders at any depth are
        // reported, not just those directly in the folder.
        for (const auto& entry : juce::RangedDirectoryIterator (in, true, ".*", juce::File::findFilesAndDirectories))
            names.add (entry.getFile().getFileName());
        return names;
    }
};

// Builds 2000 lines of "line i" text, which comes to 18890 bytes (70 + 720 + 8100 + 10000). That
// is far above the 1000 and 100 used with FileSizeLimit here, so a write under those limits cannot
// finish.
juce::String bigText()
{
    juce::String text;
    for (int i = 0; i < 2000; ++i)
        text << "line " << i << "\n";
    return text;
}
} // namespace

TEST_F (SafeFileWriterTest, ReplacesOnlyWhenEveryByteReachedTheDiskAndSaysWhyOtherwise)
{
    const juce::String oldText = "the good old file\r\n";
    const auto newText = bigText();

    const auto readOnly = folder.getChildFile ("read-only");
    readOnly.createDirectory();
    const auto blocked = folder.getChildFile ("blocked.txt");
    blocked.createDirectory();
    const auto plainFile = folder.getChildFile ("plain");
    plainFile.replaceWithText ("x");

    using Write = std::function<void()>;
    const auto plain = [] (const Write& write) { write(); };
    const auto fullDisk = [] (const Write& write)
    {
        FileSizeLimit limit (1000);
        write();
    };
    const auto unprivilegedInReadOnly = [&] (const Write& write)
    {
        // The folder is made read-only before UnprivilegedFileAccess takes effect, and made
        // writable again after that access ends, so later cases and the fixture's cleanup see it
        // as usual.
        readOnly.setReadOnly (true);
        {
            UnprivilegedFileAccess access;
            write();
        }
        readOnly.setReadOnly (false);
    };

    struct Case
    {
        const char* name;
        juce::File target;
        bool hasOldFile;
        std::function<void (const Write&)> around;
        bool writes;
    };
    // Each case gives a target, whether an old file is written there first, a wrapper run around
    // the write, and whether the write is expected to succeed.
    const Case cases[] = {
        { "new file", folder.getChildFile ("new.txt"), false, plain, true },
        { "existing file", folder.getChildFile ("existing.txt"), true, plain, true },
        { "under a file-size limit", folder.getChildFile ("limited.txt"), true, fullDisk, false },
        { "folder in the way", blocked, false, plain, false },
        { "read-only folder", readOnly.getChildFile ("kept.txt"), true, unprivilegedInReadOnly, false },
        { "below a plain file", plainFile.getChildFile ("x.txt"), false, plain, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        if (c.hasOldFile)
        {
            ASSERT_TRUE (c.target.replaceWithText (oldText));
        }

        // Taken after any old file is written, so a failed write must leave exactly the old bytes,
        // or no file at all where there was none.
        const auto before = bytesOf (c.target);
        juce::Result result = juce::Result::ok();
        // The wrapper decides the conditions of the call; result starts as ok and is overwritten
        // only by the call itself.
        c.around ([&] { result = SafeFileWriter::replaceFile (c.target, newText); });

        EXPECT_EQ (result.wasOk(), c.writes) << result.getErrorMessage();
        if (c.writes)
        {
            EXPECT_EQ (c.target.loadFileAsString(), newText);
        }
        else
        {
            EXPECT_TRUE (result.getErrorMessage().isNotEmpty());
            EXPECT_EQ (bytesOf (c.target), before);
            // After a failure the target is a directory only in the case where a folder was
            // already in the way; in every other case no directory may appear there.
            EXPECT_EQ (c.target.isDirectory(), c.target == blocked);
        }
        // Skipped when the parent is not a folder, as in the case where the target sits below a
        // plain file.
        if (c.target.getParentDirectory().isDirectory())
        {
            EXPECT_TRUE (hiddenLeftovers (c.target.getParentDirectory()).isEmpty())
                << hiddenLeftovers (c.target.getParentDirectory()).joinIntoString (", ");
        }
    }

    // The reason names what went wrong, for the user to act on.
    FileSizeLimit limit (1000);
    // The FileSizeLimit declared just above is still in scope, so this repeats the limited write
    // only to look at the wording of its reason.
    const auto reason = SafeFileWriter::replaceFile (folder.getChildFile ("limited.txt"), newText).getErrorMessage();
    EXPECT_TRUE (tellsOfAFullDisk (reason)) << reason;
}

TEST_F (SafeFileWriterTest, ALinkedTargetKeepsItsLinkAndTheFileItLeadsToChanges)
{
    const auto real = folder.getChildFile ("dotfiles/settings.xml");
    real.getParentDirectory().createDirectory();
    ASSERT_TRUE (real.replaceWithText ("old"));
    ASSERT_EQ (::chmod (real.getFullPathName().toRawUTF8(), 0600), 0);

    // A relative link, through a second link, as a dotfiles manager leaves them.
    const auto middle = folder.getChildFile ("middle.xml");
    // The links are relative, so each one resolves against the folder that holds it: linked.xml
    // leads to middle.xml, which leads to dotfiles/settings.xml.
    ASSERT_EQ (::symlink ("dotfiles/settings.xml", middle.getFullPathName().toRawUTF8()), 0);
    const auto link = folder.getChildFile ("linked.xml");
    ASSERT_EQ (::symlink ("middle.xml", link.getFullPathName().toRawUTF8()), 0);

    // The third argument sets the line ending, so the single newline in the text becomes CRLF in
    // the file the links lead to.
    ASSERT_TRUE (SafeFileWriter::replaceFile (link, juce::String ("new\nlines"), "\r\n").wasOk());
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_TRUE (middle.isSymbolicLink());
    EXPECT_EQ (real.loadFileAsString(), "new\r\nlines");

    struct stat info {};
    ASSERT_EQ (::stat (real.getFullPathName().toRawUTF8(), &info), 0);
    // The real file's 0600 must survive the write, even though the write went through two links.
    EXPECT_EQ (info.st_mode & 07777, 0600u);

    // A link to itself is refused rather than followed for ever.
    const auto loop = folder.getChildFile ("loop.xml");
    ASSERT_EQ (::symlink ("loop.xml", loop.getFullPathName().toRawUTF8()), 0);
    // A link that leads to itself has no end to follow, so the write must fail, and the link must
    // still be a link afterwards.
    EXPECT_FALSE (SafeFileWriter::replaceFile (loop, juce::String ("x")).wasOk());
    EXPECT_TRUE (loop.isSymbolicLink());
}

TEST_F (SafeFileWriterTest, ANewFileNeverReplacesOneThatIsThere)
{
    const auto target = folder.getChildFile ("preset.txt");
    ASSERT_TRUE (SafeFileWriter::createNewFile (target, "first", 5).wasOk());
    EXPECT_EQ (target.loadFileAsString(), "first");

    struct stat info {};
    ASSERT_EQ (::stat (target.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0444, 0444u); // readable by all, as a preset folder's files are

    // A second create on the same path must fail and leave the first contents untouched.
    const auto second = SafeFileWriter::createNewFile (target, "second", 6);
    EXPECT_FALSE (second.wasOk());
    EXPECT_EQ (target.loadFileAsString(), "first");

    {
        FileSizeLimit limit (100);
        const auto big = bigText();
        // The 18890-byte text cannot fit under the limit of 100. The checks below then require
        // that neither big.txt nor a hidden partial file remains.
        EXPECT_FALSE (SafeFileWriter::createNewFile (folder.getChildFile ("big.txt"), big.toRawUTF8(), big.getNumBytesAsUTF8()).wasOk());
    }
    EXPECT_FALSE (folder.getChildFile ("big.txt").exists());
    EXPECT_TRUE (hiddenLeftovers (folder).isEmpty()) << hiddenLeftovers (folder).joinIntoString (", ");
}

TEST_F (SafeFileWriterTest, WithoutHardLinksANewFileStillNeverReplacesOneThatIsThere)
{
    // A file system without hard links (a memory card, say) refuses link() with EPERM. The stand-in
    // can also let another program write the target first, after the writer looked and before it
    // puts its own file in place.
    static const char* appearing = nullptr;
    // While this object lives, link() calls reach the lambda instead. The lambda always fails with
    // EPERM, the error a file system without hard links gives.
    const SafeFileWriter::ScopedLinkStandIn noHardLinks ([] (const char*, const char* newPath)
                                                         {
                                                             // When a case sets appearing, the lambda first
                                                             // creates newPath exclusively with those bytes. This
                                                             // stands in for another program winning the race
                                                             // just before the writer would put its own file in
                                                             // place.
                                                             if (appearing != nullptr)
                                                                 if (const int fd = ::open (newPath, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644); fd >= 0)
                                                                 {
                                                                     [[maybe_unused]] const auto wrote = ::write (fd, appearing, std::strlen (appearing));
                                                                     ::close (fd);
                                                                 }
                                                             errno = EPERM;
                                                             return -1;
                                                         });

    const struct
    {
        const char* name;
        const char* there;
        const char* appears;
    } cases[] = {
        { "nothing there", nullptr, nullptr },
        { "a file there", "theirs", nullptr },
        { "a file that appears meanwhile", nullptr, "theirs" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto target = folder.getChildFile (juce::String (c.name) + ".txt");
        if (c.there != nullptr)
        {
            ASSERT_TRUE (target.replaceWithText (c.there));
        }
        appearing = c.appears;

        const auto result = SafeFileWriter::createNewFile (target, "mine", 4);
        appearing = nullptr;

        // Only the case with nothing there and nothing appearing may write; in both other cases
        // "theirs" must survive.
        const bool writes = c.there == nullptr && c.appears == nullptr;
        EXPECT_EQ (result.wasOk(), writes) << result.getErrorMessage();
        EXPECT_EQ (bytesOf (target), writes ? std::string ("mine") : std::string ("theirs"));
        if (writes)
        {
            struct stat info {};
            ASSERT_EQ (::stat (target.getFullPathName().toRawUTF8(), &info), 0);
            EXPECT_EQ (info.st_mode & 0444, 0444u);
        }
        else
        {
            EXPECT_TRUE (result.getErrorMessage().contains ("already there")) << result.getErrorMessage();
        }
        EXPECT_TRUE (hiddenLeftovers (folder).isEmpty()) << hiddenLeftovers (folder).joinIntoString (", ");
    }
}

TEST_F (SafeFileWriterTest, ANewFileHonoursTheUmaskAndAReplacedOneKeepsItsMode)
{
    const auto modeOf = [] (const juce::File& file)
    {
        struct stat info {};
        return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 ? (mode_t) (info.st_mode & 07777) : (mode_t) 0;
    };
    struct Case
    {
        mode_t umask, expected;
    };
    // Each pair is a umask and the mode it should give. All four match 0644 masked by the umask:
    // 0644 & ~077 = 0600 and 0644 & ~027 = 0640, and with umask 0 the result is still 0644, not
    // 0666.
    const Case cases[] = { { 022, 0644 }, { 077, 0600 }, { 027, 0640 }, { 0, 0644 } };

    const auto replaced = folder.getChildFile ("replaced.txt");
    ASSERT_TRUE (replaced.replaceWithText ("old"));
    ASSERT_EQ (::chmod (replaced.getFullPathName().toRawUTF8(), 0664), 0);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "umask " << std::oct << c.umask);
        // The umask goes into both file names, so every loop pass creates fresh files rather than
        // replacing those from the pass before.
        const auto written = folder.getChildFile ("written " + juce::String ((int) c.umask));
        const auto created = folder.getChildFile ("created " + juce::String ((int) c.umask));
        // The umask is put back right after the three writes and before any assertion, so a
        // failing check cannot leave the process with a changed umask.
        const auto previous = ::umask (c.umask);
        const auto wroteNew = SafeFileWriter::replaceFile (written, juce::String ("x")).wasOk();
        const auto createdNew = SafeFileWriter::createNewFile (created, "x", 1).wasOk();
        const auto wroteOld = SafeFileWriter::replaceFile (replaced, juce::String ("new")).wasOk();
        ::umask (previous);

        ASSERT_TRUE (wroteNew && createdNew && wroteOld);
        EXPECT_EQ (modeOf (written), c.expected);
        EXPECT_EQ (modeOf (created), c.expected);
        // The file that already existed keeps the 0664 it was given, whatever the umask was while
        // it was replaced.
        EXPECT_EQ (modeOf (replaced), 0664u);
    }
}
