/*
 * Declares the panel's controls as three tables of PanelControlSpec rows, plus the rules for which
 * arpeggiator clock sources exclude one another. Small helpers in the anonymous namespace fill
 * every aggregate field by position, so each widget kind gets its binding, tree and flags from one
 * place. Each table function builds its vector once, on first call, and returns a reference to it.
 * findPanelRow searches panelRows() by key. Because that vector is a function-local static, the
 * pointer it returns stays valid for the rest of the program.
 */
#include "ui/editor/PanelControlSpec.h"

#include "processor/ParameterIds.h"

namespace ids = ParameterIds;

namespace
{
using Spec = PanelControlSpec;
using W = Spec::Widget;
using B = Spec::Binding;
using T = Spec::Tree;

// Fields are filled in declaration order: key, widget, text, parameterId, binding, tree,
// momentary, steps, colourIndex, items. The ID is both the layout key and the bound parameter.
// Steps 0 leaves the fader's default snapping; panelRows passes 12 only for controlbenderdco.
Spec fader (const juce::String& id, int steps = 0)
{
    return { id, W::fader, {}, id, B::slider, T::host, false, steps, 0, {} };
}

// The position count goes into steps, the same field a fader uses for snapping: dcopwmmode gets 3
// and filterenvelopemode gets 2.
Spec stepped (const juce::String& id, int positions)
{
    return { id, W::steppedSwitch, {}, id, B::slider, T::host, false, positions, 0, {} };
}

// Bound as a button. The colour argument only sets colourIndex, so chorus1enable (1) and
// chorus2enable (2) differ only in their lamp.
Spec toggle (const juce::String& id, int colour)
{
    return { id, W::imageToggle, {}, id, B::button, T::host, false, 0, colour, {} };
}

// The caption becomes the button's own text. momentary defaults to false and tree to host. The
// rows for lfomanualtriggeractive, midiclear and panic pass momentary true; midilearn, midiclear,
// midilock and panic pass Tree::hostless.
Spec text (const juce::String& id, const char* caption, bool momentary = false, T tree = T::host)
{
    return { id, W::textButton, caption, id, B::button, tree, momentary, 0, 0, {} };
}

// The key is a fixed name from PanelControlSpec.h, parameterId stays empty, and binding and tree
// are none. The panel places the button but binds no parameter to it.
Spec unboundText (const juce::String& key, const char* caption)
{
    return { key, W::textButton, caption, {}, B::none, T::none, false, 0, 0, {} };
}

// Icon buttons carry no text, no parameter and no binding. This is the only helper that always
// sets momentary.
Spec icon (const juce::String& key)
{
    return { key, W::iconButton, {}, {}, B::none, T::none, true, 0, 0, {} };
}

// The items are moved in, and item i gets the ID i + 1: for lfowaveform, "SINE" has ID 1 and "RND"
// has ID 5.
Spec combo (const juce::String& id, juce::StringArray items)
{
    return { id, W::comboBox, {}, id, B::combo, T::host, false, 0, 0, std::move (items) };
}

Spec knob (const juce::String& id)
{
    return { id, W::knob, {}, id, B::slider, T::host, false, 0, 0, {} };
}

// Both ends are inclusive. numbered (-12, 12) yields 25 texts, so "-12" gets combo ID 1 and "0"
// gets ID 13. If first is greater than last, the array is empty.
juce::StringArray numbered (int first, int last)
{
    juce::StringArray texts;
    for (int n = first; n <= last; ++n)
        texts.add (juce::String (n));
    return texts;
}
} // namespace

namespace PanelControls
{
const std::vector<PanelControlSpec>& panelRows()
{
    // Built once on first call. The trailing numbers count the rows from 1; row 59 is written out
    // in full because no helper makes a preset box.
    static const std::vector<PanelControlSpec> rows{
        fader (ids::dcolfovalue),                                                     // 1
        fader (ids::dcopwmvalue),                                                     // 2
        stepped (ids::dcopwmmode, 3),                                                 // 3
        toggle (ids::dcopulseenabled, 0),                                             // 4
        toggle (ids::dcosawenabled, 1),                                               // 5
        toggle (ids::dcosuboscenabled, 2),                                            // 6
        fader (ids::dcosuboscvolume),                                                 // 7
        fader (ids::dconoisevolume),                                                  // 8
        fader (ids::hpfvalue),                                                        // 9
        fader (ids::filtercutoff),                                                    // 10
        fader (ids::filterresonance),                                                 // 11
        stepped (ids::filterenvelopemode, 2),                                         // 12
        fader (ids::filterenvelopevalue),                                             // 13
        fader (ids::filtermodulationvalue),                                           // 14
        fader (ids::filterkeyboardvalue),                                             // 15
        fader (ids::volume),                                                          // 16
        fader (ids::masterfinetune),                                                  // 17
        stepped (ids::octavetranspose, 3),                                            // 18
        stepped (ids::vcamode, 2),                                                    // 19
        fader (ids::adsrattack),                                                      // 20
        fader (ids::adsrdecay),                                                       // 21
        fader (ids::adsrsustain),                                                     // 22
        fader (ids::adsrrelease),                                                     // 23
        fader (ids::lforate),                                                         // 24
        fader (ids::lfodelaytime),                                                    // 25
        stepped (ids::lfotriggermode, 3),                                             // 26
        text (ids::lfomanualtriggerenabled, "MAN"),                                   // 27
        text (ids::lfomanualtriggeractive, "LFO TRIGGER", true),                      // 28
        text (ids::lfoinverted, "INV"),                                               // 29
        combo (ids::lfowaveform, { "SINE", "TRI", "SAW", "REC", "RND" }),             // 30
        toggle (ids::chorus1enable, 1),                                               // 31
        toggle (ids::chorus2enable, 2),                                               // 32
        toggle (ids::arpenabled, 0),                                                  // 33
        toggle (ids::arpsyncenabled, 0),                                              // 34
        stepped (ids::arpmode, 3),                                                    // 35
        stepped (ids::arprange, 3),                                                   // 36
        fader (ids::arprate),                                                         // 37
        combo (ids::arpspecialmode, { "NORMAL", "AS PLAYED", "RANDOM", "U & D II" }), // 38
        fader (ids::controlvelocityvolume),                                           // 39
        fader (ids::controlvelocityenvelope),                                         // 40
        fader (ids::controlbenderfilter),                                             // 41
        fader (ids::controlbenderdco, 12),                                            // 42
        fader (ids::controlMwLfoDco),                                                 // 43
        fader (ids::portamentointensity),                                             // 44
        stepped (ids::portamentomode, 3),                                             // 45
        text (ids::midilearn, "MIDI LEARN", false, T::hostless),                      // 46
        text (ids::midiclear, "CLEAR", true, T::hostless),                            // 47
        text (ids::midilock, "LOCK", false, T::hostless),                             // 48
        text (ids::panic, "PANIC", true, T::hostless),                                // 49
        text (ids::voicehold, "HOLD"),                                                // 50
        text (ids::miditriggerarp16sync, "EXT 16"),                                   // 51
        text (ids::hostsync, "HOST"),                                                 // 52
        text (ids::midiclocksync, "MIDI CLK"),                                        // 53
        text (ids::arpnotloadsettings, "LOCK"),                                       // 54
        text (ids::portamentopoly, "POLY"),                                           // 55
        text (ids::mpeEnabled, "MPE"),                                                // 56
        unboundText (mpeSettingsKey, "MPE"),                                          // 57
        text (ids::portamentotimeenabled, "TIME"),                                    // 58
        { presetBoxKey, W::presetBox, {}, {}, B::none, T::none, false, 0, 0, {} },    // 59
        icon (fileIconKey),                                                           // 60
        icon (saveIconKey),                                                           // 61
        icon (undoIconKey),                                                           // 62
        icon (redoIconKey),                                                           // 63
        combo (ids::keytranspose, numbered (-12, 12)),                                // 64
        combo (ids::maxpoly, numbered (1, 12)),                                       // 65
        combo (ids::voicemode, { "N", "RR" }),                                        // 66
    };
    return rows;
}

const std::vector<PanelControlSpec>& effectsRows()
{
    // Every knob binds as a slider to the host tree. The two text buttons use the default host
    // tree and are not momentary.
    static const std::vector<PanelControlSpec> rows{
        knob (ids::unisonovoices),
        knob (ids::unisonodetune),
        knob (ids::unsionospread),
        text (ids::paramfxlock, "LOCK"),
        knob (ids::delayDryWet),
        knob (ids::delayTime),
        text (ids::delaySync, "SYNC"),
        knob (ids::delaySpread),
        knob (ids::delayTone),
        knob (ids::delayFeedback),
        knob (ids::reverbDryWet),
        knob (ids::reverbSize),
        knob (ids::reverbDelay),
        knob (ids::reverbTone),
    };
    return rows;
}

const std::vector<PanelControlSpec>& calibrationRows()
{
    // Both rows come from unboundText, so they have fixed keys and no parameter ID.
    static const std::vector<PanelControlSpec> rows{
        unboundText (voiceTuningKey, "VT"),
        unboundText (calibrationLockKey, "LOCK"),
    };
    return rows;
}

// Linear search over panelRows() only, returning the first row whose key matches. Keys from
// effectsRows() or calibrationRows() give nullptr. A bound control's key equals its parameter ID,
// so looking up a parameter ID also finds its row.
const PanelControlSpec* findPanelRow (const juce::String& key)
{
    for (auto& row : panelRows())
        if (row.key == key)
            return &row;
    return nullptr;
}

const std::vector<ClockSourceRule>& clockSourceRules()
{
    // Each of the three IDs appears once as source and twice among the off entries, and each rule
    // names the other two sources. For example, the rule for miditriggerarp16sync lists
    // midiclocksync first, then hostsync.
    static const std::vector<ClockSourceRule> rules{
        { ids::miditriggerarp16sync, ids::midiclocksync, ids::hostsync },
        { ids::midiclocksync, ids::miditriggerarp16sync, ids::hostsync },
        { ids::hostsync, ids::miditriggerarp16sync, ids::midiclocksync },
    };
    return rules;
}
} // namespace PanelControls
