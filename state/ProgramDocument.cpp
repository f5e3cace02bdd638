#include "state/ProgramDocument.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <expat.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "state/Utf8Text.h"

namespace
{
constexpr juce::uint32 hostStateMagic = 0x21324356; // JUCE's marker for XML state ("VC2!")

bool isXmlBlank (char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

/** Builds the plain tree from expat's events; the first limit crossed stops the parse. Everything
    it makes is its own: no JUCE string pool (an XmlElement's attribute names are pooled
    identifiers), no static object. */
class TreeBuilder
{
public:
    TreeBuilder (XML_Parser p, const ProgramDocument::Limits& l) : parser (p), limits (l)
    {
        XML_SetUserData (parser, this);
        XML_SetElementHandler (parser, &TreeBuilder::onStart, &TreeBuilder::onEnd);
        XML_SetCharacterDataHandler (parser, &TreeBuilder::onText);
        XML_SetStartDoctypeDeclHandler (parser, &TreeBuilder::onDoctype);
        XML_SetEntityDeclHandler (parser, &TreeBuilder::onEntity);
    }

    std::optional<ProgramDocument::Element> root;
    std::string error;

private:
    void fail (std::string why)
    {
        if (error.empty())
            error = std::move (why);
        XML_StopParser (parser, XML_FALSE);
    }

    bool stopped() const noexcept { return ! error.empty(); }

    static bool isUsableName (const XML_Char* name)
    {
        // The names JUCE's XmlElement takes, so that every plain tree also becomes a JUCE one.
        return juce::XmlElement::isValidXmlName (juce::String::fromUTF8 (name));
    }

    void flushText()
    {
        // Blank runs between elements are layout, as JUCE's reader treats them.
        const bool blank = std::all_of (text.begin(), text.end(), isXmlBlank);
        if (! blank && ! open.empty())
        {
            ProgramDocument::Element node;
            node.text = std::move (text);
            open.back()->children.push_back (std::move (node));
        }
        text.clear();
    }

    void start (const XML_Char* name, const XML_Char** attributes)
    {
        if (stopped())
            return;
        flushText();

        if ((int) open.size() >= limits.deepestNesting)
            return fail ("elements are nested more than " + std::to_string (limits.deepestNesting) + " deep");
        if (++elements > limits.mostElements)
            return fail ("more than " + std::to_string (limits.mostElements) + " elements");
        if (! isUsableName (name))
            return fail ("unusable element name");

        // Expat has refused repeated names already. The counts are checked before anything of the
        // element is made, so a document stops at the element that passes a limit.
        int count = 0;
        for (auto** a = attributes; *a != nullptr; a += 2)
            ++count;
        if (count > limits.mostAttributesPerElement || count > limits.mostAttributes - attributeTotal)
            return fail ("too many attributes");
        attributeTotal += count;

        ProgramDocument::Element element;
        element.tag = name;
        element.attributes.reserve ((size_t) count);
        for (auto** a = attributes; *a != nullptr; a += 2)
        {
            if (! isUsableName (a[0]))
                return fail ("unusable attribute name");
            element.attributes.emplace_back (a[0], a[1]);
        }

        // Only the innermost open element gains children, so the pointers to those around it hold.
        if (open.empty())
            open.push_back (&root.emplace (std::move (element)));
        else
            open.push_back (&open.back()->children.emplace_back (std::move (element)));
    }

    void end()
    {
        if (stopped())
            return;
        flushText();
        if (! open.empty())
            open.pop_back();
    }

    void addText (const XML_Char* s, int length)
    {
        if (! stopped() && length > 0)
            text.append (s, (size_t) length);
    }

    static void XMLCALL onStart (void* self, const XML_Char* name, const XML_Char** attributes)
    {
        static_cast<TreeBuilder*> (self)->start (name, attributes);
    }
    static void XMLCALL onEnd (void* self, const XML_Char*) { static_cast<TreeBuilder*> (self)->end(); }
    static void XMLCALL onText (void* self, const XML_Char* s, int length) { static_cast<TreeBuilder*> (self)->addText (s, length); }
    static void XMLCALL onDoctype (void* self, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        static_cast<TreeBuilder*> (self)->fail ("a document type declaration is not allowed");
    }
    static void XMLCALL onEntity (void* self, const XML_Char*, int, const XML_Char*, int, const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*)
    {
        static_cast<TreeBuilder*> (self)->fail ("entity declarations are not allowed");
    }

    XML_Parser parser;
    const ProgramDocument::Limits& limits;
    std::vector<ProgramDocument::Element*> open;
    std::string text;
    int elements = 0;
    int attributeTotal = 0;
};

juce::String fromUtf8 (const std::string& text)
{
    return juce::String::fromUTF8 (text.data(), (int) text.size());
}

/** The JUCE tree of a plain one; its attribute names go into JUCE's string pool, so only threads
    that end before the process's static objects make one. */
std::unique_ptr<juce::XmlElement> toJuceTree (const ProgramDocument::Element& element)
{
    if (element.tag.empty())
        return std::unique_ptr<juce::XmlElement> (juce::XmlElement::createTextElement (fromUtf8 (element.text)));

    auto result = std::make_unique<juce::XmlElement> (fromUtf8 (element.tag));
    for (const auto& [name, value] : element.attributes)
        result->setAttribute (juce::Identifier (fromUtf8 (name)), fromUtf8 (value));
    // Prepended from the last: appending walks the whole list of children each time.
    for (auto child = element.children.rbegin(); child != element.children.rend(); ++child)
        result->prependChildElement (toJuceTree (*child).release());
    return result;
}

struct ParserDeleter
{
    void operator() (XML_Parser p) const noexcept { XML_ParserFree (p); }
};

ProgramDocument::Reading refused (const juce::String& why)
{
    return { nullptr, why, {} };
}

bool startsWithAt (const char* text, size_t size, size_t at, const char* literal) noexcept
{
    const auto length = std::strlen (literal);
    return size - at >= length && std::memcmp (text + at, literal, length) == 0;
}

int digitValue (char c, bool hex) noexcept
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (hex && c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (hex && c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

/** The character named by a numeric reference ("&#11;", "&#xB;") at the position and where the
    reference ends; nothing when there is none, or it names no Unicode character at all (that one
    the parser refuses as it always did). */
std::optional<std::pair<juce::uint32, size_t>> numericReferenceAt (const char* text, size_t size, size_t at) noexcept
{
    auto i = at + 2; // past "&#"
    const bool hex = i < size && text[i] == 'x';
    if (hex)
        ++i;

    juce::uint32 value = 0;
    const auto firstDigit = i;
    for (; i < size; ++i)
    {
        const auto digit = digitValue (text[i], hex);
        if (digit < 0)
            break;
        value = value * (hex ? 16u : 10u) + (juce::uint32) digit;
        if (value > 0x10ffff)
            return std::nullopt;
    }
    if (i == firstDigit || i == size || text[i] != ';')
        return std::nullopt;
    return std::pair { value, i + 1 };
}

juce::String sizeText (size_t bytes)
{
    return juce::String ((juce::int64) bytes / (1024 * 1024)) + " MiB";
}
} // namespace

namespace
{
/** The checks and the parse of parseTree; the accepted text, after its references were mended, goes
    to acceptedText when given. */
ProgramDocument::Tree parseChecked (const void* data, size_t size, const ProgramDocument::Limits& limits, std::string* acceptedText)
{
    ProgramDocument::Tree tree;
    if (size > limits.largestBytes)
    {
        tree.error = "larger than " + sizeText (limits.largestBytes).toStdString();
        return tree;
    }
    if (data == nullptr || size == 0)
    {
        tree.error = "empty";
        return tree;
    }

    const auto* bytes = static_cast<const char*> (data);
    if (const auto bad = Utf8Text::firstInvalidByte (bytes, size); bad != size)
    {
        tree.error = "not UTF-8 text (byte " + std::to_string (bad) + ")";
        return tree;
    }

    // What this product's earlier builds wrote (a name with a vertical tab in it) still reads, the
    // character as a writer today treats it; anything else the parser refuses stays refused.
    auto text = ProgramDocument::withForbiddenReferencesReplaced (bytes, size);

    // The encoding is fixed here; a declaration inside the document cannot change how its bytes are read.
    std::unique_ptr<std::remove_pointer_t<XML_Parser>, ParserDeleter> parser (XML_ParserCreate ("UTF-8"));
    if (parser == nullptr)
    {
        tree.error = "out of memory";
        return tree;
    }

    TreeBuilder builder (parser.get(), limits);
    const auto status = XML_Parse (parser.get(), text.data(), static_cast<int> (text.size()), XML_TRUE);

    if (! builder.error.empty())
        tree.error = std::move (builder.error);
    else if (status != XML_STATUS_OK || ! builder.root.has_value())
        tree.error = "not well-formed XML (line " + std::to_string (XML_GetCurrentLineNumber (parser.get())) + ": "
                     + XML_ErrorString (XML_GetErrorCode (parser.get())) + ")";
    else
    {
        tree.root = std::move (builder.root);
        if (acceptedText != nullptr)
            *acceptedText = std::move (text);
    }
    return tree;
}

bool isProgramTag (const juce::String& tag)
{
    return tag.equalsIgnoreCase ("kiv");
}

juce::String notAProgram (const juce::String& tag)
{
    return "not a program document (its root element is <" + tag + ">)";
}
} // namespace

const std::string* ProgramDocument::Element::attribute (std::string_view name) const noexcept
{
    for (const auto& [attributeName, value] : attributes)
        if (attributeName == name)
            return &value;
    return nullptr;
}

ProgramDocument::Tree ProgramDocument::parseTree (const void* data, size_t size, const Limits& limits)
{
    return parseChecked (data, size, limits, nullptr);
}

ProgramDocument::Tree ProgramDocument::readProgramTree (const juce::File& file)
{
    Tree tree;
    juce::MemoryBlock bytes;
    juce::String error;
    if (! readBytes (file, bytes, error))
    {
        tree.error = error.toStdString();
        return tree;
    }
    tree = parseTree (bytes.getData(), bytes.getSize());
    if (! tree.ok())
        return tree;
    if (const auto tag = fromUtf8 (tree.root->tag); ! isProgramTag (tag))
    {
        tree.error = notAProgram (tag).toStdString();
        tree.root.reset();
    }
    return tree;
}

ProgramDocument::Reading ProgramDocument::parseXml (const void* data, size_t size, const Limits& limits)
{
    std::string text;
    const auto tree = parseChecked (data, size, limits, &text);
    if (! tree.ok())
        return refused (fromUtf8 (tree.error));
    return { toJuceTree (*tree.root), {}, fromUtf8 (text) };
}

std::string ProgramDocument::withForbiddenReferencesReplaced (const char* text, size_t size)
{
    const auto standInReference = "&#" + std::to_string ((int) standIn) + ";";

    std::string result;
    result.reserve (size);
    size_t i = 0;
    while (i < size)
    {
        if (text[i] == '<')
        {
            const auto skipTo = [&] (const char* opening, const char* closing) -> size_t
            {
                if (! startsWithAt (text, size, i, opening))
                    return 0;
                const std::string_view rest (text + i, size - i);
                const auto found = rest.find (closing, std::strlen (opening));
                return found == std::string_view::npos ? rest.size() : found + std::strlen (closing);
            };
            auto length = skipTo ("<!--", "-->");
            if (length == 0)
                length = skipTo ("<![CDATA[", "]]>");
            if (length == 0)
                length = skipTo ("<?", "?>");
            if (length != 0)
            {
                result.append (text + i, length);
                i += length;
                continue;
            }
        }
        else if (text[i] == '&' && i + 1 < size && text[i + 1] == '#')
        {
            if (const auto reference = numericReferenceAt (text, size, i); reference && ! Utf8Text::isXmlCharacter ((juce::juce_wchar) reference->first))
            {
                result += standInReference;
                i = reference->second;
                continue;
            }
        }
        result += text[i++];
    }
    return result;
}

bool ProgramDocument::isProgram (const juce::XmlElement& root)
{
    return isProgramTag (root.getTagName());
}

ProgramDocument::Reading ProgramDocument::parseProgram (const void* data, size_t size)
{
    auto reading = parseXml (data, size);
    if (reading.ok() && ! isProgram (*reading.document))
        return refused (notAProgram (reading.document->getTagName()));
    return reading;
}

ProgramDocument::Reading ProgramDocument::parseProgram (const juce::String& text)
{
    return parseProgram (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

namespace
{
// JUCE's binary wrapping of a document: its text, or nothing when the block is not one.
std::optional<std::string_view> wrappedText (const void* data, size_t size)
{
    if (data == nullptr || size <= 8 || juce::ByteOrder::littleEndianInt (data) != hostStateMagic)
        return std::nullopt;

    const auto* bytes = static_cast<const char*> (data) + 8;
    auto length = std::min<size_t> (juce::ByteOrder::littleEndianInt (static_cast<const char*> (data) + 4), size - 8);

    // The wrapping ends the text with a NUL (some hosts pad further).
    while (length > 0 && bytes[length - 1] == '\0')
        --length;
    return std::string_view (bytes, length);
}
} // namespace

ProgramDocument::Reading ProgramDocument::parseHostState (const void* data, size_t size)
{
    const auto text = wrappedText (data, size);
    return text ? parseProgram (text->data(), text->size()) : refused ("not a state of this plug-in");
}

ProgramDocument::Reading ProgramDocument::parseWrappedXml (const void* data, size_t size, const Limits& limits)
{
    const auto text = wrappedText (data, size);
    return text ? parseXml (text->data(), text->size(), limits) : refused ("not a wrapped XML document");
}

bool ProgramDocument::readBytes (const juce::File& file, juce::MemoryBlock& bytes, juce::String& error, size_t mostBytes, int* systemError)
{
    int unused = 0;
    auto& failedCall = systemError != nullptr ? *systemError : unused;
    failedCall = 0;

    // Non-blocking, so that a pipe or a device can never stall the open; only a regular file is read.
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
    {
        failedCall = errno;
        error = "cannot be opened";
        return false;
    }

    const struct Closer { int fd; ~Closer() { ::close (fd); } } closer { fd };

    struct stat info {};
    if (::fstat (fd, &info) != 0)
    {
        failedCall = errno;
        error = "cannot be read";
        return false;
    }
    if (! S_ISREG (info.st_mode))
    {
        error = "is not a regular file";
        return false;
    }
    if (info.st_size < 0 || (juce::uint64) info.st_size > mostBytes)
    {
        error = "larger than " + sizeText (mostBytes);
        return false;
    }

    // Read with the cap again: the file may have grown since its size was asked.
    std::vector<char> buffer (std::min<size_t> ((size_t) info.st_size, mostBytes) + 1);
    size_t total = 0;
    for (;;)
    {
        if (total == buffer.size())
        {
            if (total > mostBytes)
            {
                error = "larger than " + sizeText (mostBytes);
                return false;
            }
            buffer.resize (std::min (buffer.size() * 2, mostBytes + 1));
        }

        const auto got = ::read (fd, buffer.data() + total, buffer.size() - total);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
        {
            failedCall = errno;
            error = "cannot be read";
            return false;
        }
        if (got == 0)
            break;
        total += (size_t) got;
    }

    bytes.replaceAll (buffer.data(), total);
    return true;
}

ProgramDocument::Reading ProgramDocument::readFile (const juce::File& file)
{
    juce::MemoryBlock bytes;
    juce::String error;
    if (! readBytes (file, bytes, error))
        return refused (error);
    return parseProgram (bytes.getData(), bytes.getSize());
}

juce::MemoryBlock ProgramDocument::wrapAsHostState (const void* data, size_t size)
{
    juce::MemoryOutputStream out;
    out.writeInt ((int) hostStateMagic);
    out.writeInt ((int) size);
    out.write (data, size);
    out.writeByte (0);
    return out.getMemoryBlock();
}
