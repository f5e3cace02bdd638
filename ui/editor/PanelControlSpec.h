#pragma once

#include <vector>

#include <juce_core/juce_core.h>

/** One control of the front panel as data: what widget stands there, what it says, what it binds
    and under which key the layout places it. The panel builds, binds and places its controls from
    these rows, and tests read the same rows. */
struct PanelControlSpec
{
    enum class Widget
    {
        fader,
        steppedSwitch,
        imageToggle,
        textButton,
        iconButton,
        comboBox,
        presetBox,
        knob
    };

    enum class Binding
    {
        none,
        slider,
        button,
        combo
    };

    enum class Tree
    {
        none,
        host,
        hostless
    };

    /** Layout key: the bound parameter's ID, or a fixed name for a control bound to none. */
    juce::String key;
    Widget widget;
    /** A button's own text; empty where the panel paints the caption. */
    juce::String text;
    /** Bound parameter ID; empty when the control binds none. */
    juce::String parameterId;
    Binding binding;
    Tree tree;
    bool momentary = false;
    /** Positions of a stepped switch, the snapping steps of a fader (0: the fader's default). */
    int steps = 0;
    /** Colour of an image toggle's lamp. */
    int colourIndex = 0;
    /** Combo box items in the order added; item i has the ID i + 1. */
    juce::StringArray items;
};

namespace PanelControls
{
/** Keys of controls and panel parts that bind no parameter. */
inline const juce::String mpeSettingsKey{ "mpeSettings" };
inline const juce::String presetBoxKey{ "presetBox" };
inline const juce::String fileIconKey{ "fileIcon" };
inline const juce::String saveIconKey{ "saveIcon" };
inline const juce::String undoIconKey{ "undoIcon" };
inline const juce::String redoIconKey{ "redoIcon" };
inline const juce::String voiceTuningKey{ "voiceTuning" };
inline const juce::String calibrationLockKey{ "calibrationLock" };
inline const juce::String meterKey{ "meter" };
inline const juce::String keyboardKey{ "keyboard" };
inline const juce::String displayKey{ "display" };
inline const juce::String tuningStatusKey{ "tuningStatus" };
inline const juce::String calibrationDialogKey{ "calibrationDialog" };

/** The 66 panel controls in declaration order. */
const std::vector<PanelControlSpec>& panelRows();

/** The effects strip: three unison knobs, the effects lock, the delay (its sync button third) and
    the reverb. */
const std::vector<PanelControlSpec>& effectsRows();

/** "VT" and the voice-calibration "LOCK". */
const std::vector<PanelControlSpec>& calibrationRows();

/** The row of panelRows() with a key, or nullptr. */
const PanelControlSpec* findPanelRow (const juce::String& key);

/** The three arpeggiator clock sources that exclude one another, and for each the two it switches
    off, in that order. */
struct ClockSourceRule
{
    juce::String source;
    juce::String firstOff;
    juce::String secondOff;
};
const std::vector<ClockSourceRule>& clockSourceRules();
} // namespace PanelControls
