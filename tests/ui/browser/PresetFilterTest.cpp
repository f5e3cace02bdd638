/*
 * Tests PresetFilter selection, the soundbank and tag entry lists, and PresetListComparator
 * ordering. All of them run on small in-memory PresetMetadata arrays built with make.
 */
#include <gtest/gtest.h>

#include "ui/browser/PresetFilter.h"
#include "ui/browser/PresetListComparator.h"

namespace
{
// When no label is given, soundbankLabel copies the bank, so most records have a label equal to
// their key.
PresetMetadata make (const char* name, const char* bank, juce::StringArray tags, bool favourite = false, const char* label = nullptr)
{
    PresetMetadata r;
    r.name = name;
    r.soundbank = bank;
    r.soundbankLabel = label != nullptr ? label : bank;
    r.tags = std::move (tags);
    r.isFavourite = favourite;
    return r;
}

juce::StringArray names (const juce::Array<PresetMetadata>& records)
{
    juce::StringArray n;
    for (const auto& r : records)
        n.add (r.name);
    return n;
}

// The shared records give one bank in three spellings, "bass", "BASS" and "Factory", and tags in
// mixed case, so every filter case also exercises case folding.
const juce::Array<PresetMetadata> records{
    make ("Pad 1", "Factory", { "Pad" }, true),
    make ("BAD", "bass", { "lead" }),
    make ("Bass", "BASS", { "Bass" }),
    make ("Lead 2", "Factory", { "Lead" }, true),
    make ("Strings", "User", { "pad", "warm" }),
};
} // namespace

TEST (PresetFilter, ConditionsCombine)
{
    struct Case
    {
        const char* what;
        PresetFilter filter;
        juce::StringArray expected;
    };
    // Filter fields are given in order: favourites flag, banks, tags, search text. Tags match when
    // any one of them matches. The other conditions must all hold together. Search "ad" matches
    // "Lead 2" by name, but not "Strings", which has the tag "pad", so search looks only at names.
    const Case cases[] = {
        { "nothing set keeps all", {}, { "Pad 1", "BAD", "Bass", "Lead 2", "Strings" } },
        { "search ignores case", { false, {}, {}, "ad" }, { "Pad 1", "BAD", "Lead 2" } },
        { "bank by lower case value", { false, { "Bass" }, {}, "" }, { "BAD", "Bass" } },
        { "tag ignoring case", { false, {}, { "pad" }, "" }, { "Pad 1", "Strings" } },
        { "any of the tags", { false, {}, { "Lead", "Pad" }, "" }, { "Pad 1", "BAD", "Lead 2", "Strings" } },
        { "tags and a bank", { false, { "Factory" }, { "Lead", "Pad" }, "" }, { "Pad 1", "Lead 2" } },
        { "favourites only", { true, {}, {}, "" }, { "Pad 1", "Lead 2" } },
        { "favourites and search", { true, {}, {}, "lead" }, { "Lead 2" } },
        { "nothing matches", { false, { "User" }, { "Lead" }, "" }, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (names (c.filter.apply (records)), c.expected);
    }
}

TEST (PresetFilter, EntriesAreUniqueIgnoringCaseAndSortedByLabel)
{
    // Six records give four banks: "Pads" and "pads" merge into one entry, which keeps the first
    // record's key and label. Entries are sorted by label ignoring case, so "bass" falls between
    // "Acid" and "Keys".
    const juce::Array<PresetMetadata> scan{
        make ("a", "Pads", { "Warm" }, false, "Pads"),
        make ("b", "pads", { "warm" }, false, "other"),
        make ("c", "Z", { "x" }),
        make ("d", "bass", { "Keys" }),
        make ("e", "Acid", { "Bright" }),
        make ("f", "Keys", { "" }),
    };

    const auto banks = PresetFilter::soundbankEntries (scan);
    ASSERT_EQ (banks.size(), 4u);
    EXPECT_EQ (banks[0].second, "Acid");
    EXPECT_EQ (banks[1].second, "bass");
    EXPECT_EQ (banks[2].second, "Keys");
    EXPECT_EQ (banks[3].first, "Pads");
    EXPECT_EQ (banks[3].second, "Pads");

    // Tags merge ignoring case, and the empty tag is dropped. An empty scan gives no tags at all.
    EXPECT_EQ (PresetFilter::tagEntries (scan), juce::StringArray ({ "Bright", "Keys", "Warm" }));
    EXPECT_TRUE (PresetFilter::tagEntries ({}).isEmpty());
}

TEST (PresetListComparator, OrdersByColumn)
{
    // The column numbers used here are 1 for favourite, 2 for name, 3 for tags and 4 for bank. A
    // direction of -1 reverses the order.
    auto sorted = [] (juce::Array<PresetMetadata> rows, int column, int direction)
    {
        PresetListComparator comparator{ column, direction };
        rows.sort (comparator, true);
        return rows;
    };

    const juce::Array<PresetMetadata> padNames{ make ("Pad 10", "", { "" }), make ("pad 3", "", { "" }), make ("Pad 2", "", { "" }) };
    // Names compare naturally and ignoring case, so "Pad 2" < "pad 3" < "Pad 10" rather than
    // placing "Pad 10" first as a plain text sort would.
    EXPECT_EQ (names (sorted (padNames, 2, 1)), juce::StringArray ({ "Pad 2", "pad 3", "Pad 10" }));
    EXPECT_EQ (names (sorted (padNames, 2, -1)), juce::StringArray ({ "Pad 10", "pad 3", "Pad 2" }));

    // Favourites come first in both directions, so direction does not move starred rows below the
    // others.
    for (int direction : { 1, -1 })
    {
        const auto byStar = sorted (records, 1, direction);
        EXPECT_TRUE (byStar[0].isFavourite && byStar[1].isFavourite);
        EXPECT_FALSE (byStar[2].isFavourite || byStar[3].isFavourite || byStar[4].isFavourite);
    }

    // The bank key, not the label, decides.
    const juce::Array<PresetMetadata> banks{ make ("z", "Z", { "" }, false, "A"), make ("ab", "A B", { "" }, false, "B") };
    EXPECT_EQ (names (sorted (banks, 4, 1)), juce::StringArray ({ "ab", "z" }));

    const juce::Array<PresetMetadata> tagged{ make ("t2", "", { "b" }), make ("none", "", {}), make ("t1", "", { "a" }) };
    // A record with no tags sorts before any tagged record, and "a" sorts before "b".
    EXPECT_EQ (names (sorted (tagged, 3, 1)), juce::StringArray ({ "none", "t1", "t2" }));
}
