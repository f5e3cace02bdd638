/*
 * Checks the factory bank compiled into the program. Its embedded text must parse as a programs
 * document whose entries are complete presets, and a first start in a fresh home must unpack every
 * entry into its own file. parseBank reads FactoryBank::data and size as UTF-8. Both tests walk
 * the same entry list; the second compares it against what KivProperties wrote under its presets
 * folder.
 */
#include <gtest/gtest.h>

#include "processor/ParameterIds.h"
#include "state/FactoryBank.h"
#include "state/KivProperties.h"
#include "state/PresetList.h"
#include "support/TemporaryHome.h"

namespace
{
// Returns null when the embedded bytes are not well-formed XML, so both callers assert on it
// before walking entries.
std::unique_ptr<juce::XmlElement> parseBank()
{
    return juce::parseXML (juce::String::fromUTF8 (FactoryBank::data(), FactoryBank::size()));
}
} // namespace

TEST (FactoryBank, EveryEntryIsACompleteProgramNamedAfterItsFile)
{
    auto bank = parseBank();
    ASSERT_NE (bank, nullptr);
    EXPECT_EQ (bank->getTagName(), "programs");

    juce::StringArray paths;
    int olderEntries = 0;

    for (auto* entry : bank->getChildIterator())
    {
        const auto path = entry->getStringAttribute ("path");
        SCOPED_TRACE (path);
        paths.add (path);

        EXPECT_EQ (entry->getTagName(), "kiv");
        // Attribute order is checked by position, so an entry listing the same attributes in
        // another order fails here.
        EXPECT_EQ (entry->getAttributeName (0), "curprogram");
        EXPECT_EQ (entry->getAttributeName (1), "version");
        EXPECT_EQ (entry->getAttributeName (2), "presetName");
        EXPECT_EQ (entry->getAttributeName (3), "path");
        EXPECT_TRUE (path.endsWith (".plumora"));
        // The preset name must be the file name without folders or extension; for example, Default
        // Stereo.plumora must be named Default Stereo.
        EXPECT_EQ (entry->getStringAttribute ("presetName"), path.fromLastOccurrenceOf ("/", false, false).upToLastOccurrenceOf (".", false, false));
        EXPECT_EQ (entry->getChildByName ("midimap"), nullptr);

        // Guards both levels of lookup, so a missing programs element fails the assert below
        // instead of dereferencing null.
        auto* program = entry->getChildByName ("programs") != nullptr ? entry->getChildByName ("programs")->getChildByName ("program") : nullptr;
        ASSERT_NE (program, nullptr);
        EXPECT_EQ (program->getStringAttribute ("programname"), entry->getStringAttribute ("presetName"));

        // Every value a program stores is normalised.
        for (int i = 0; i < program->getNumAttributes(); ++i)
        {
            const auto name = program->getAttributeName (i);
            // Only attributes that ParameterIds recognises are range-checked; any others are
            // skipped.
            if (ParameterIds::indexOf (name) < 0)
                continue;
            const auto value = program->getDoubleAttribute (name);
            EXPECT_TRUE (value >= 0.0 && value <= 1.0) << name;
        }

        // Version 8 entries must carry a full tuning table of 128 notes and six voice tunings.
        // Older entries must carry no child elements but a category instead, and the bank must
        // hold at least one of them.
        if (entry->getIntAttribute ("version") == 8)
        {
            ASSERT_NE (program->getChildByName ("tuningtable"), nullptr);
            EXPECT_EQ (program->getChildByName ("tuningtable")->getNumChildElements(), 128);
            ASSERT_NE (program->getChildByName ("voicetunings"), nullptr);
            EXPECT_EQ (program->getChildByName ("voicetunings")->getNumChildElements(), 6);
        }
        else
        {
            ++olderEntries;
            EXPECT_LT (entry->getIntAttribute ("version"), 8);
            EXPECT_EQ (program->getNumChildElements(), 0);
            EXPECT_TRUE (program->hasAttribute ("category"));
        }

        // An entry placed in a subfolder must name its soundbank; top-level entries may leave it
        // out.
        EXPECT_TRUE (entry->getStringAttribute ("soundbank").isNotEmpty() || ! path.contains ("/"));
        EXPECT_TRUE (entry->getStringAttribute ("tags").isNotEmpty());
    }

    EXPECT_TRUE (paths.contains ("Default.plumora"));
    EXPECT_TRUE (paths.contains ("Default Stereo.plumora"));
    EXPECT_GT (olderEntries, 0);

    // Counts slashes, so Bank/x.plumora has depth 1 and Bank/Sub/x.plumora has depth 2; the bank
    // must use both levels of nesting.
    auto depthOf = [] (const juce::String& p)
    { return p.retainCharacters ("/").length(); };
    EXPECT_TRUE (std::any_of (paths.begin(), paths.end(), [&] (auto& p)
                              { return depthOf (p) == 1; }));
    EXPECT_TRUE (std::any_of (paths.begin(), paths.end(), [&] (auto& p)
                              { return depthOf (p) == 2; }));
    EXPECT_GE (paths.size(), 24);
}

TEST (FactoryBank, UnpacksIntoAFreshHomeFileForFile)
{
    TemporaryHome temp;
    KivProperties settings ("plumora", FactoryBank::data(), FactoryBank::size(), "Kiv-Lumora", temp.moduleFolder());

    auto bank = parseBank();
    ASSERT_NE (bank, nullptr);
    const juce::File root (settings.getPresetsDirectory());

    // One file per entry means the unpack neither drops entries nor leaves extra files.
    // isEquivalentTo below then compares each written document with its entry, attributes
    // included.
    const auto files = findPresetFiles (root, "plumora");
    EXPECT_EQ (files.size(), bank->getNumChildElements());

    for (auto* entry : bank->getChildIterator())
    {
        auto written = juce::parseXML (root.getChildFile (entry->getStringAttribute ("path")));
        ASSERT_NE (written, nullptr) << entry->getStringAttribute ("path");
        EXPECT_TRUE (written->isEquivalentTo (entry, false));
    }
}
