/*
 * Exercises the program-document reader that sits in front of JUCE's XML parser. parseProgram,
 * parseXml, parseHostState and readFile each return a Reading whose ok() is checked and whose
 * error must explain any refusal. The tests feed malformed bytes, size, depth and attribute
 * limits, JUCE's binary host-state wrapping, special files and character references. Where a
 * document is accepted, the resulting element tree is compared with what JUCE itself builds or
 * with expected attribute text.
 */
#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include "state/FactoryBank.h"
#include "state/ProgramDocument.h"

namespace
{
// Passes the byte count explicitly rather than relying on a terminator, so inputs that contain a
// NUL byte reach the reader whole.
ProgramDocument::Reading parse (const std::string& bytes)
{
    return ProgramDocument::parseProgram (bytes.data(), bytes.size());
}

// Builds depth opening tags followed by as many closing tags. For example, depth 3 with tag "a"
// gives "<a><a><a></a></a></a>".
std::string nested (const std::string& tag, int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<" + tag + ">";
    for (int i = 0; i < depth; ++i)
        text += "</" + tag + ">";
    return text;
}
} // namespace

TEST (ProgramDocument, RefusesWhatJucesReaderWouldMisreadOrHangOn)
{
    struct Case
    {
        const char* label;
        std::string bytes;
    };
    const Case cases[] = {
        { "0xFF run after a cut-off tag", "<kiv version=\"8\"><programs><program/></progra" + std::string (16, '\xff') },
        { "0xE4 inside an attribute", "<kiv author=\"\xe4\xe4\xe4\"/>" },
        { "overlong form", "<kiv author=\"\xc1\xba\"/>" },
        { "surrogate", "<kiv author=\"\xed\xa0\x80\"/>" },
        { "above U+10FFFF", "<kiv author=\"\xf4\x90\x80\x80\"/>" },
        { "cut-off sequence", "<kiv author=\"\xe2\x82\"/>" },
        { "NUL byte", std::string ("<kiv author=\"a\0b\"/>", 19) },
        { "document type with entities", "<!DOCTYPE kiv [<!ENTITY a \"aaaa\">]><kiv author=\"&a;\"/>" },
        { "character reference beyond Unicode", "<kiv author=\"&#99999999999999;\"/>" },
        { "unclosed element", "<kiv><programs>" },
        { "not XML", "this is { not xml" },
        { "empty", "" },
        { "another root", "<programs/>" },
        { "nested too deep", "<kiv>" + nested ("a", 40) + "</kiv>" },
    };

    // Every case must be refused and must also carry a non-empty error, so no refusal is silent.
    for (const auto& c : cases)
    {
        const auto reading = parse (c.bytes);
        EXPECT_FALSE (reading.ok()) << c.label;
        EXPECT_TRUE (reading.error.isNotEmpty()) << c.label;
    }
}

TEST (ProgramDocument, AProcessingInstructionInsideTextParsesAndIsSkipped)
{
    // JUCE 7.0.5's own reader never returns from this one.
    const auto reading = parse ("<kiv version=\"8\"><programs>x<?p?>y</programs></kiv>");
    ASSERT_TRUE (reading.ok()) << reading.error;
    const auto* programs = reading.document->getChildByName ("programs");
    ASSERT_NE (programs, nullptr);
    // The instruction is dropped rather than kept as text, so the text on either side of it joins
    // up.
    EXPECT_EQ (programs->getAllSubText(), "xy");
    EXPECT_EQ (programs->getChildByName ("program"), nullptr);
}

TEST (ProgramDocument, CapsSizeDepthAndAttributes)
{
    // The root counts as one level, so fifteen nested elements inside it make sixteen. Sixteen
    // inside it, on the next line, make seventeen and are refused.
    const std::string program = "<kiv version=\"8\">" + nested ("a", 15) + "</kiv>";
    EXPECT_TRUE (parse (program).ok()) << "sixteen levels are allowed";
    EXPECT_FALSE (parse ("<kiv>" + nested ("a", 16) + "</kiv>").ok());

    std::string many = "<kiv";
    // 1100 attributes on one element is past the attribute cap; the test shows only that this
    // count is refused.
    for (int i = 0; i < 1100; ++i)
        many += " a" + std::to_string (i) + "=\"1\"";
    EXPECT_FALSE (parse (many + "/>").ok());

    // largestBytes spaces after the six bytes of "<kiv/>" put the input six bytes over the cap,
    // and the error states the limit in MiB.
    const std::string padding (ProgramDocument::largestBytes, ' ');
    const auto tooLarge = parse ("<kiv/>" + padding);
    EXPECT_FALSE (tooLarge.ok());
    EXPECT_TRUE (tooLarge.error.contains ("MiB")) << tooLarge.error;
}

TEST (ProgramDocument, BuildsTheSameTreeAsJuceForEveryFactoryPreset)
{
    // Reads the whole factory bank both ways. Passing false to isEquivalentTo makes attribute
    // order count too, so the two trees must match exactly.
    const auto bank = ProgramDocument::parseXml (FactoryBank::data(), (size_t) FactoryBank::size());
    ASSERT_TRUE (bank.ok()) << bank.error;
    const auto juceBank = juce::parseXML (juce::String::fromUTF8 (FactoryBank::data(), FactoryBank::size()));
    ASSERT_NE (juceBank, nullptr);
    EXPECT_TRUE (bank.document->isEquivalentTo (juceBank.get(), false));

    // Character references and escapes come out as JUCE's reader gives them.
    const auto escaped = parse ("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<kiv author=\"a&amp;b &#233;&#x20AC; &lt;&quot;\">\n  <programs/>\n</kiv>");
    ASSERT_TRUE (escaped.ok()) << escaped.error;
    EXPECT_EQ (escaped.document->getStringAttribute ("author"), juce::String (juce::CharPointer_UTF8 ("a&b \xc3\xa9\xe2\x82\xac <\"")));
    EXPECT_EQ (escaped.document->getNumChildElements(), 1) << "blank text between elements is layout";
}

TEST (ProgramDocument, HostStateUnwrapsJucesBinaryFormOnly)
{
    juce::XmlElement document ("kiv");
    document.setAttribute ("version", 8);
    juce::MemoryBlock block;
    // copyXmlToBinary produces the binary form a host stores, and parseHostState must unwrap it
    // back to an equal tree.
    juce::AudioProcessor::copyXmlToBinary (document, block);

    const auto reading = ProgramDocument::parseHostState (block.getData(), block.getSize());
    ASSERT_TRUE (reading.ok()) << reading.error;
    EXPECT_TRUE (reading.document->isEquivalentTo (&document, false));

    const auto text = document.toString();
    // wrapAsHostState builds the same kind of block from raw document text, and parseHostState
    // accepts it.
    const auto wrapped = ProgramDocument::wrapAsHostState (text.toRawUTF8(), text.getNumBytesAsUTF8());
    EXPECT_TRUE (ProgramDocument::parseHostState (wrapped.getData(), wrapped.getSize()).ok());

    // A length past the end of the block reads only what is there; a bare document is no state.
    auto overlong = block;
    // Bytes 4 to 7 carry the stored text length in JUCE's block, so filling them with 0xff claims
    // far more text than the block holds.
    overlong[4] = overlong[5] = overlong[6] = overlong[7] = (char) 0xff;
    EXPECT_TRUE (ProgramDocument::parseHostState (overlong.getData(), overlong.getSize()).ok());
    EXPECT_FALSE (ProgramDocument::parseHostState (text.toRawUTF8(), text.getNumBytesAsUTF8()).ok());
    // Eight bytes hold the block's header and none of its text, so there is nothing to read. A
    // null pointer with size zero is refused as well.
    EXPECT_FALSE (ProgramDocument::parseHostState (block.getData(), 8).ok());
    EXPECT_FALSE (ProgramDocument::parseHostState (nullptr, 0).ok());
}

TEST (ProgramDocument, AFileLargerThanTheCapIsRefusedUnread)
{
    const auto file = juce::File::createTempFile ("plumora");
    ASSERT_TRUE (file.replaceWithText ("<kiv version=\"8\"/>"));
    EXPECT_TRUE (ProgramDocument::readFile (file).ok());

    {
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        // Seeking to largestBytes and writing one byte leaves the file exactly one byte over the
        // cap, so its size alone decides the refusal.
        out.setPosition ((juce::int64) ProgramDocument::largestBytes);
        out.writeByte (' ');
    }
    const auto reading = ProgramDocument::readFile (file);
    EXPECT_FALSE (reading.ok());
    EXPECT_TRUE (reading.error.contains ("larger")) << reading.error;
    EXPECT_FALSE (ProgramDocument::readFile (file.getSiblingFile ("does-not-exist.plumora")).ok());
    file.deleteFile();
}

TEST (ProgramDocument, OnlyARegularFileIsReadAndNothingElseBlocks)
{
    const auto folder = juce::File::createTempFile ("plumora-special");
    ASSERT_TRUE (folder.createDirectory());
    const auto good = folder.getChildFile ("good.plumora");
    ASSERT_TRUE (good.replaceWithText ("<kiv version=\"8\"/>"));

    const auto fifo = folder.getChildFile ("pipe.plumora");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto endless = folder.getChildFile ("zero.plumora");
    // A link to /dev/zero yields bytes without end. Like the pipe and the folder itself, it is not
    // a regular file and must be refused.
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (endless, false));
    const auto linked = folder.getChildFile ("linked.plumora");
    // A link to a regular file is followed and read, so the check applies to the target rather
    // than to the link.
    ASSERT_TRUE (good.createSymbolicLink (linked, false));

    struct Case { juce::File file; bool read; };
    for (const auto& [file, read] : { Case { fifo, false }, Case { endless, false }, Case { folder, false },
                                      Case { linked, true }, Case { good, true } })
    {
        // A pipe with no writer would block an ordinary open for ever: the test would hang here.
        const auto reading = ProgramDocument::readFile (file);
        EXPECT_EQ (reading.ok(), read) << file.getFileName() << ": " << reading.error;
        if (! read)
        {
            // Each refusal of a special file mentions "regular", so the message says what kind of
            // file was expected.
            EXPECT_TRUE (reading.error.contains ("regular")) << reading.error;
        }
    }
    folder.deleteRecursively();
}

TEST (ProgramDocument, ReferencesToForbiddenCharactersEarlierBuildsWroteReadAsTheStandIn)
{
    // As JUCE's writer put a vertical tab, SOH, U+FFFF and an escape in a saved song or preset.
    const std::string document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                 "<kiv version=\"8\" author=\"Line&#11;Break\" description=\"a&#1;b&#65535;c&#x1B;d\">"
                                 "<programs><program programname=\"Fat Bass &#27; v2\"/></programs>"
                                 "<note>x&#11;y<!-- &#11; --><![CDATA[&#1;]]><?keep &#1;?></note></kiv>";
    const auto reading = parse (document);
    ASSERT_TRUE (reading.ok()) << reading.error;
    // U+FFFD is the Unicode replacement character. Each reference to a character that XML forbids
    // decodes to it instead of failing the whole document.
    const juce::String standIn = juce::String::charToString (0xfffd);
    EXPECT_EQ (reading.document->getStringAttribute ("author"), "Line" + standIn + "Break");
    EXPECT_EQ (reading.document->getStringAttribute ("description"), "a" + standIn + "b" + standIn + "c" + standIn + "d");
    // The same replacement applies to attributes of nested elements, not only to those on the
    // root.
    EXPECT_EQ (reading.document->getChildByName ("programs")->getChildByName ("program")->getStringAttribute ("programname"),
               "Fat Bass " + standIn + " v2");
    // Inside a CDATA section a reference is text.
    EXPECT_EQ (reading.document->getChildByName ("note")->getAllSubText(), "x" + standIn + "y&#1;");

    // The same in a host's state block.
    const auto block = ProgramDocument::wrapAsHostState (document.data(), document.size());
    // After unwrapping, host-state reading goes through the same reference handling.
    const auto state = ProgramDocument::parseHostState (block.getData(), block.getSize());
    ASSERT_TRUE (state.ok()) << state.error;
    EXPECT_EQ (state.document->getStringAttribute ("author"), "Line" + standIn + "Break");

    // Everything else stays refused: the characters themselves, and references that name no character.
    const std::pair<const char*, std::string> refused[] = {
        { "a raw vertical tab", "<kiv author=\"a\x0b" "b\"/>" },
        { "a raw SOH in text", "<kiv>a\x01</kiv>" },
        { "beyond U+10FFFF", "<kiv author=\"&#x110000;\"/>" },
        { "no digits", "<kiv author=\"&#;\"/>" },
        { "no hex digits", "<kiv author=\"&#x;\"/>" },
        { "unterminated", "<kiv author=\"&#11\"/>" },
        { "not a number", "<kiv author=\"&#1a;\"/>" },
        { "upper-case X", "<kiv author=\"&#X1;\"/>" },
        { "in an element name", "<kiv &#11;=\"1\"/>" },
    };
    // Malformed forms are refused, not replaced, even when the number they hold would be a
    // forbidden character; examples are an upper-case X and a reference where a name belongs.
    for (const auto& [label, bytes] : refused)
        EXPECT_FALSE (parse (bytes).ok()) << label;
}
