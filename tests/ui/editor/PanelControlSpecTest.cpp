/*
 * Checks PanelControlSpec rows from PanelControls against the shared expectation tables and
 * against a live KivCore's parameter trees. expectRows turns each row's widget and tree enums into
 * the strings the tables use, then compares field by field in order. The binding test walks both
 * row lists, checks that each bound id exists and lives only in the tree the row names, and
 * tallies bindings by kind. The remaining tests look up single rows by parameter id through
 * findPanelRow and check combo items, step counts and lamp colour indices.
 */
#include <gtest/gtest.h>

#include "processor/KivCore.h"
#include "processor/ParameterIds.h"
#include "processor/Params.h"
#include "support/TemporaryHome.h"
#include "tests/ui/editor/PanelControlExpectations.h"
#include "ui/editor/PanelControlSpec.h"

namespace
{
using W = PanelControlSpec::Widget;
using T = PanelControlSpec::Tree;
using B = PanelControlSpec::Binding;

// Maps each widget kind to the class name used in the expectation rows. The trailing return covers
// a value outside the listed enumerators, which then matches no expected name.
const char* widgetName (W widget)
{
    switch (widget)
    {
        case W::fader: return "ImageSlider";
        case W::steppedSwitch: return "FilmStripKnob";
        case W::imageToggle: return "ImageToggleButton";
        case W::textButton: return "KivTextButtonComponent";
        case W::iconButton: return "KivIconButtonComponent";
        case W::comboBox: return "KivComboBox";
        case W::presetBox: return "PresetComponent";
        case W::knob: return "KivKnobComponent";
    }
    return "?";
}

// Gives the tree strings used in the expectation rows. Any tree other than host and hostless
// becomes the empty string expected for unbound rows.
const char* treeName (T tree)
{
    return tree == T::host ? "host" : (tree == T::hostless ? "host-less" : "");
}

// Size is asserted first so the indexed loop stays inside both vectors. The trace numbers rows
// from 1.
void expectRows (const std::vector<PanelControlSpec>& rows, const std::vector<ExpectedControl>& expected)
{
    ASSERT_EQ (rows.size(), expected.size());
    for (size_t i = 0; i < rows.size(); ++i)
    {
        SCOPED_TRACE ("row " + juce::String (i + 1));
        const auto& row = rows[i];
        const auto& want = expected[i];
        EXPECT_STREQ (widgetName (row.widget), want.widget);
        EXPECT_EQ (row.text, juce::String (want.text));
        EXPECT_EQ (row.parameterId, juce::String (want.parameter));
        EXPECT_STREQ (treeName (row.tree), want.tree);
        EXPECT_EQ (row.momentary, want.momentary);
    }
}
} // namespace

TEST (PanelControlSpecTest, PanelRowsMatchTheDesign) { expectRows (PanelControls::panelRows(), expectedPanelControls()); }

TEST (PanelControlSpecTest, EffectsRowsMatchTheDesign) { expectRows (PanelControls::effectsRows(), expectedEffectsControls()); }

TEST (PanelControlSpecTest, BindingsUseTheParameterTreeThatHoldsTheParameter)
{
    // Declared before core, so it is constructed first and destroyed after it.
    TemporaryHome home;
    KivCore core;
    auto& params = core.getParams();
    int sliders = 0, buttons = 0, combos = 0;
    for (auto* rows : { &PanelControls::panelRows(), &PanelControls::effectsRows() })
        for (auto& row : *rows)
        {
            SCOPED_TRACE (row.key);
            // An unbound row must carry no parameter id and is left out of the tree checks and
            // tallies.
            if (row.binding == B::none)
            {
                EXPECT_TRUE (row.parameterId.isEmpty());
                continue;
            }
            EXPECT_GE (ParameterIds::indexOf (row.parameterId), 0);
            // The row's tree must agree with Params::isHostless for the same id.
            EXPECT_EQ (row.tree == T::hostless, Params::isHostless (row.parameterId));
            // The tree the row names is the one that holds the parameter; the other one does not.
            auto& named = row.tree == T::hostless ? *params.treeStateNoHost : *params.treeState;
            auto& other = row.tree == T::hostless ? *params.treeState : *params.treeStateNoHost;
            EXPECT_NE (named.getParameter (row.parameterId), nullptr);
            EXPECT_EQ (other.getParameter (row.parameterId), nullptr);
            // A bool adds as 0 or 1, so each counter tallies the rows of one binding kind.
            sliders += row.binding == B::slider;
            buttons += row.binding == B::button;
            combos += row.binding == B::combo;
        }
    // The preset box binds its two arrows itself.
    EXPECT_EQ (sliders, 45);
    EXPECT_EQ (buttons + 2, 26);
    EXPECT_EQ (combos, 5);
}

TEST (PanelControlSpecTest, ComboItems)
{
    struct Case
    {
        const juce::String& id;
        juce::StringArray items;
    };
    juce::StringArray transpose, poly;
    // k - 13 for k from 1 to 25 gives -12 to 12, so index 12 is "0". poly holds "1" to "12".
    for (int k = 1; k <= 25; ++k)
        transpose.add (juce::String (k - 13));
    for (int k = 1; k <= 12; ++k)
        poly.add (juce::String (k));
    const Case cases[]{
        { ParameterIds::lfowaveform, { "SINE", "TRI", "SAW", "REC", "RND" } },
        { ParameterIds::arpspecialmode, { "NORMAL", "AS PLAYED", "RANDOM", "U & D II" } },
        { ParameterIds::keytranspose, transpose },
        { ParameterIds::maxpoly, poly },
        { ParameterIds::voicemode, { "N", "RR" } },
    };
    for (auto& c : cases)
    {
        // ASSERT ends this test on a missing row, so the dereference below never sees null.
        auto* row = PanelControls::findPanelRow (c.id);
        ASSERT_NE (row, nullptr);
        EXPECT_EQ (row->items, c.items) << c.id;
    }
    EXPECT_EQ (PanelControls::findPanelRow (ParameterIds::keytranspose)->items[12], "0");
}

TEST (PanelControlSpecTest, SteppedSwitchPositionsAndFaderSteps)
{
    // Expected steps per row: 2 or 3 positions for the stepped switches, 12 for controlbenderdco
    // and 0 for controlbenderfilter, which are both faders in the table.
    const std::pair<const juce::String*, int> cases[]{
        { &ParameterIds::dcopwmmode, 3 },
        { &ParameterIds::filterenvelopemode, 2 },
        { &ParameterIds::octavetranspose, 3 },
        { &ParameterIds::vcamode, 2 },
        { &ParameterIds::lfotriggermode, 3 },
        { &ParameterIds::arpmode, 3 },
        { &ParameterIds::arprange, 3 },
        { &ParameterIds::portamentomode, 3 },
        { &ParameterIds::controlbenderdco, 12 },
        { &ParameterIds::controlbenderfilter, 0 },
    };
    for (auto [id, steps] : cases)
        EXPECT_EQ (PanelControls::findPanelRow (*id)->steps, steps) << *id;
}

TEST (PanelControlSpecTest, ImageToggleLampColours)
{
    // Expected colourIndex for each image toggle; only the values 0, 1 and 2 appear.
    const std::pair<const juce::String*, int> cases[]{
        { &ParameterIds::dcopulseenabled, 0 },
        { &ParameterIds::dcosawenabled, 1 },
        { &ParameterIds::dcosuboscenabled, 2 },
        { &ParameterIds::chorus1enable, 1 },
        { &ParameterIds::chorus2enable, 2 },
        { &ParameterIds::arpenabled, 0 },
        { &ParameterIds::arpsyncenabled, 0 },
    };
    for (auto [id, colour] : cases)
        EXPECT_EQ (PanelControls::findPanelRow (*id)->colourIndex, colour) << *id;
}
