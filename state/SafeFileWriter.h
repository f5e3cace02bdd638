#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include <juce_core/juce_core.h>

/** The one way the product writes a file. JUCE's own replacing writers rename a short-written
    temporary file over the good one and report success; here the bytes go to a new file in the
    target's folder, every write and the final size are checked, the file is synced, and only then
    is it renamed into place. On any failure the old file stays as it was, no temporary file is left
    and the result carries the reason as text.

    A target that is a symbolic link keeps its link: the file it leads to is the one replaced. */
namespace SafeFileWriter
{
/** Replaces (or creates) the target with exactly these bytes. A new file gets mode 0644 less the
    umask; a replaced one keeps its mode. */
juce::Result replaceFile (const juce::File& target, const void* data, size_t size);

/** The text as UTF-8; lineEndings, when given ("\n" or "\r\n"), as for juce::OutputStream::writeText. */
juce::Result replaceFile (const juce::File& target, const juce::String& text, const char* lineEndings = nullptr);

juce::Result replaceFile (const juce::File& target, const juce::MemoryBlock& bytes);

/** Like replaceFile, but never replaces anything and never follows a link: fails, changing
    nothing, when anything is already at the target, a link that leads nowhere included. */
juce::Result createNewFile (const juce::File& target, const void* data, size_t size);

/** For tests: while one lives, the writer calls the stand-in where it would call link(2), so that
    a test can act as a file system without hard links (one that fails with EPERM). */
class ScopedLinkStandIn
{
public:
    explicit ScopedLinkStandIn (int (*standIn) (const char* existing, const char* newPath));
    ~ScopedLinkStandIn();

    ScopedLinkStandIn (const ScopedLinkStandIn&) = delete;
    ScopedLinkStandIn& operator= (const ScopedLinkStandIn&) = delete;
};

/** Removes the temporary files that writers killed in the middle of a write left in the folder (and
    in its subfolders, depth levels down, never through a link): names of the writer's own pattern,
    ".<target>.lumora-write.XXXXXX", whose target the caller owns (isOwnTarget gets the target's
    name, cut to 64 bytes for long names), and that no process is writing. A name without the mark
    is never removed, whoever made it (earlier builds' ".<target>.XXXXXX" included). A writer holds a
    lock on its temporary file from its creation until it has been renamed into place, so a file
    nobody holds is one whose writer is gone, whatever process or PID namespace it ran in. */
void removeAbandonedTemporaries (const juce::File& folder, const std::function<bool (const std::string&)>& isOwnTarget,
                                 int depth = 0);
} // namespace SafeFileWriter
