#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <juce_core/juce_core.h>

/** The one way a program document from outside (host state, preset file, preset text) becomes an
    XML tree. JUCE's own XML reader can hang on some documents and trusts its text to be valid
    UTF-8, so it never sees them: the bytes are checked as strict UTF-8, capped in size, parsed by
    expat (without any document type, so no entity tricks) and the tree is built from expat's
    events, capped in depth, elements and attributes. */
class ProgramDocument
{
public:
    /** Far more than any program document needs (one is about 10 KiB, five levels deep, a few hundred
        elements), far less than what could stall a load. */
    static constexpr size_t largestBytes = 4 * 1024 * 1024;
    static constexpr int deepestNesting = 16;

    struct Limits
    {
        size_t largestBytes;
        int deepestNesting;
        int mostElements;
        int mostAttributesPerElement;
        int mostAttributes;
    };

    static constexpr Limits documentLimits{ largestBytes, deepestNesting, 65536, 1024, 65536 };

    /** A document's tree in plain storage. Building, reading and dropping one touch no JUCE object
        and no static object at all, so a thread that the process's exit overtakes (a preset scan in a
        host that quits) can still parse while everything static is being destroyed. An element with
        an empty tag is a text node. */
    struct Element
    {
        std::string tag;
        std::vector<std::pair<std::string, std::string>> attributes; // in document order, names unique
        std::string text;                                            // a text node's text
        std::vector<Element> children;

        /** The value of the attribute of exactly this name; null when there is none. */
        const std::string* attribute (std::string_view name) const noexcept;
    };

    /** A plain tree, or why there is none. */
    struct Tree
    {
        std::optional<Element> root;
        std::string error;

        bool ok() const noexcept { return root.has_value(); }
    };

    /** Any XML document in the given bytes, checked and refused as parseXml does. */
    static Tree parseTree (const void* data, size_t size, const Limits& limits = documentLimits);

    /** A preset file as a plain tree, refused as readFile refuses it. */
    static Tree readProgramTree (const juce::File& file);

    /** A tree, or why there is none. */
    struct Reading
    {
        std::unique_ptr<juce::XmlElement> document;
        juce::String error;
        juce::String text; // the accepted document's text, as read

        bool ok() const noexcept { return document != nullptr; }
    };

    /** Any XML document in the given bytes. */
    static Reading parseXml (const void* data, size_t size, const Limits& limits = documentLimits);

    /** A program document: XML whose root element is "kiv". */
    static Reading parseProgram (const void* data, size_t size);
    static Reading parseProgram (const juce::String& text);

    /** A host's state block: JUCE's binary wrapping (magic number, length, UTF-8 text) around a
        program document. */
    static Reading parseHostState (const void* data, size_t size);

    /** The same wrapping around any XML document (as JUCE's VST3 hosting saves its own state). */
    static Reading parseWrappedXml (const void* data, size_t size, const Limits& limits);

    /** A preset file: refused unread when larger than the cap. Every preset read (start-up, stepping,
        program change, the browser) goes through here. */
    static Reading readFile (const juce::File& file);

    /** The raw bytes of a regular file no larger than the cap; false with a reason otherwise. A pipe,
        a device or a folder is refused without blocking. systemError, when given, receives the errno
        of an open or read that failed (out of descriptors, an I/O error, no permission), and 0 when
        the file was refused for what it is: only then does the failure tell anything of the file. */
    static bool readBytes (const juce::File& file, juce::MemoryBlock& bytes, juce::String& error, size_t mostBytes = largestBytes,
                           int* systemError = nullptr);

    /** JUCE's wrapping of a document as a host state block, made from the document's bytes as they
        are (what AudioProcessor::copyXmlToBinary writes for a tree). */
    static juce::MemoryBlock wrapAsHostState (const void* data, size_t size);

    static bool isProgram (const juce::XmlElement& root);

    /** What stands in for a character XML 1.0 forbids, wherever a document is written or read. */
    static constexpr juce::juce_wchar standIn = 0xfffd;

    /** The text with every character reference to a character XML 1.0 forbids (JUCE's writer makes
        "&#11;" of a vertical tab) made a reference to the stand-in. References inside comments,
        CDATA sections and processing instructions are text, and stay as they are. */
    static std::string withForbiddenReferencesReplaced (const char* text, size_t size);
};
