/*
 * Holds the reference rectangles of the panel's controls, by key, for a 1195-wide window in its
 * two designed arrangements: 650 high with the on-screen keyboard and 477 high without it. The
 * layout tests walk this table to compare both computed layouts rectangle for rectangle, and they
 * compare its row count with the layout's entry count, so nothing unnamed can be placed. Each row
 * gives one key and one rectangle per arrangement. An empty hidden rectangle means the
 * keyboard-less arrangement leaves that control unplaced.
 */
#pragma once

#include <vector>

#include <juce_graphics/juce_graphics.h>

// The panel's rectangles as the design fixes them, for the two window heights the editor uses.
struct ExpectedBounds
{
    // Control key looked up in the layout. Two keys may share one rectangle, as mpeEnabled and
    // mpeSettings do.
    const char* key;
    // These are rectangles at the design heights, with no stretch applied; the 60 x 113 rows match
    // the layout's base fader height of 113.
    juce::Rectangle<int> shown;  // 1195 x 650, keyboard shown
    // Only lfomanualtriggeractive leaves this empty, so the hidden layout places one entry fewer
    // than the table has rows.
    juce::Rectangle<int> hidden; // 1195 x 477, keyboard hidden; empty: not placed
};

// Builds the table once, on the first call, as a function-local static and returns it by
// reference, so every caller sees the same rows in the same order.
inline const std::vector<ExpectedBounds>& expectedPanelBounds()
{
    // Rows before the keyboard-arrangement section hold the same rectangle in both columns; only
    // rows in that last section move between heights. In both arrangements the keyboard ends 10
    // above the window's bottom: 480 + 160 = 640 of 650 and 307 + 160 = 467 of 477. The
    // calibration dialog fills everything below the 41-high top bar, since 41 + 436 = 477.
    static const std::vector<ExpectedBounds> rows{
        // Top bar
        { "mpeEnabled", { 387, 8, 40, 26 }, { 387, 8, 40, 26 } },
        { "mpeSettings", { 387, 8, 40, 26 }, { 387, 8, 40, 26 } },
        { "presetBox", { 437, 8, 260, 26 }, { 437, 8, 260, 26 } },
        { "fileIcon", { 702, 10, 30, 24 }, { 702, 10, 30, 24 } },
        { "saveIcon", { 732, 9, 30, 26 }, { 732, 9, 30, 26 } },
        { "undoIcon", { 769, 10, 25, 24 }, { 769, 10, 25, 24 } },
        { "redoIcon", { 797, 10, 25, 24 }, { 797, 10, 25, 24 } },
        { "voiceTuning", { 831, 8, 30, 26 }, { 831, 8, 30, 26 } },
        { "calibrationLock", { 863, 8, 50, 26 }, { 863, 8, 50, 26 } },
        { "midilearn", { 923, 8, 86, 26 }, { 923, 8, 86, 26 } },
        { "midilock", { 1011, 8, 50, 26 }, { 1011, 8, 50, 26 } },
        { "midiclear", { 1063, 8, 50, 26 }, { 1063, 8, 50, 26 } },
        { "meter", { 1123, 8, 57, 26 }, { 1123, 8, 57, 26 } },
        // First row
        { "dcolfovalue", { 29, 104, 60, 113 }, { 29, 104, 60, 113 } },
        { "dcopwmvalue", { 75, 104, 60, 113 }, { 75, 104, 60, 113 } },
        { "dcopwmmode", { 131, 134, 40, 40 }, { 131, 134, 40, 40 } },
        { "dcopulseenabled", { 174, 112, 42, 62 }, { 174, 112, 42, 62 } },
        { "dcosawenabled", { 208, 112, 42, 62 }, { 208, 112, 42, 62 } },
        { "dcosuboscenabled", { 242, 112, 42, 62 }, { 242, 112, 42, 62 } },
        { "dcosuboscvolume", { 288, 104, 60, 113 }, { 288, 104, 60, 113 } },
        { "dconoisevolume", { 334, 104, 60, 113 }, { 334, 104, 60, 113 } },
        { "hpfvalue", { 405, 104, 60, 113 }, { 405, 104, 60, 113 } },
        { "filtercutoff", { 476, 104, 60, 113 }, { 476, 104, 60, 113 } },
        { "filterresonance", { 522, 104, 60, 113 }, { 522, 104, 60, 113 } },
        { "filterenvelopemode", { 577, 132, 40, 40 }, { 577, 132, 40, 40 } },
        { "filterenvelopevalue", { 630, 104, 60, 113 }, { 630, 104, 60, 113 } },
        { "filtermodulationvalue", { 677, 104, 60, 113 }, { 677, 104, 60, 113 } },
        { "filterkeyboardvalue", { 722, 104, 60, 113 }, { 722, 104, 60, 113 } },
        { "vcamode", { 793, 132, 40, 40 }, { 793, 132, 40, 40 } },
        { "adsrattack", { 852, 104, 60, 113 }, { 852, 104, 60, 113 } },
        { "adsrdecay", { 898, 104, 60, 113 }, { 898, 104, 60, 113 } },
        { "adsrsustain", { 944, 104, 60, 113 }, { 944, 104, 60, 113 } },
        { "adsrrelease", { 990, 104, 60, 113 }, { 990, 104, 60, 113 } },
        { "chorus1enable", { 1076, 112, 42, 62 }, { 1076, 112, 42, 62 } },
        { "chorus2enable", { 1112, 112, 42, 62 }, { 1112, 112, 42, 62 } },
        // Second row
        { "lforate", { 235, 286, 60, 113 }, { 235, 286, 60, 113 } },
        { "lfodelaytime", { 279, 286, 60, 113 }, { 279, 286, 60, 113 } },
        { "lfotriggermode", { 335, 316, 40, 40 }, { 335, 316, 40, 40 } },
        { "lfowaveform", { 388, 314, 42, 22 }, { 388, 314, 42, 22 } },
        { "lfomanualtriggerenabled", { 388, 338, 42, 22 }, { 388, 338, 42, 22 } },
        { "lfoinverted", { 388, 362, 42, 22 }, { 388, 362, 42, 22 } },
        { "portamentomode", { 455, 316, 40, 40 }, { 455, 316, 40, 40 } },
        { "portamentotimeenabled", { 455, 266, 45, 22 }, { 455, 266, 45, 22 } },
        { "portamentopoly", { 455, 362, 45, 22 }, { 455, 362, 45, 22 } },
        { "portamentointensity", { 515, 286, 60, 113 }, { 515, 286, 60, 113 } },
        { "controlbenderdco", { 594, 286, 60, 113 }, { 594, 286, 60, 113 } },
        { "controlbenderfilter", { 639, 286, 60, 113 }, { 639, 286, 60, 113 } },
        { "controlvelocityenvelope", { 684, 286, 60, 113 }, { 684, 286, 60, 113 } },
        { "controlvelocityvolume", { 729, 286, 60, 113 }, { 729, 286, 60, 113 } },
        { "controlMwLfoDco", { 774, 286, 60, 113 }, { 774, 286, 60, 113 } },
        { "arpnotloadsettings", { 846, 266, 95, 22 }, { 846, 266, 95, 22 } },
        { "voicehold", { 846, 290, 95, 22 }, { 846, 290, 95, 22 } },
        { "miditriggerarp16sync", { 846, 314, 95, 22 }, { 846, 314, 95, 22 } },
        { "midiclocksync", { 846, 338, 95, 22 }, { 846, 338, 95, 22 } },
        { "hostsync", { 846, 362, 95, 22 }, { 846, 362, 95, 22 } },
        { "arpspecialmode", { 943, 362, 100, 22 }, { 943, 362, 100, 22 } },
        { "arpenabled", { 949, 286, 42, 62 }, { 949, 286, 42, 62 } },
        { "arpsyncenabled", { 983, 286, 42, 62 }, { 983, 286, 42, 62 } },
        { "arpmode", { 1029, 316, 40, 40 }, { 1029, 316, 40, 40 } },
        { "arprange", { 1084, 316, 40, 40 }, { 1084, 316, 40, 40 } },
        { "arprate", { 1121, 286, 60, 113 }, { 1121, 286, 60, 113 } },
        // Effects row
        { "unisonovoices", { 601, 433, 32, 32 }, { 601, 433, 32, 32 } },
        { "unisonodetune", { 638, 433, 32, 32 }, { 638, 433, 32, 32 } },
        { "unsionospread", { 675, 433, 32, 32 }, { 675, 433, 32, 32 } },
        { "paramfxlock", { 724, 438, 46, 22 }, { 724, 438, 46, 22 } },
        { "delayDryWet", { 782, 433, 32, 32 }, { 782, 433, 32, 32 } },
        { "delayTime", { 819, 433, 32, 32 }, { 819, 433, 32, 32 } },
        { "delaySync", { 856, 438, 46, 22 }, { 856, 438, 46, 22 } },
        { "delaySpread", { 907, 433, 32, 32 }, { 907, 433, 32, 32 } },
        { "delayTone", { 944, 433, 32, 32 }, { 944, 433, 32, 32 } },
        { "delayFeedback", { 981, 433, 32, 32 }, { 981, 433, 32, 32 } },
        { "reverbDryWet", { 1028, 433, 32, 32 }, { 1028, 433, 32, 32 } },
        { "reverbSize", { 1065, 433, 32, 32 }, { 1065, 433, 32, 32 } },
        { "reverbDelay", { 1102, 433, 32, 32 }, { 1102, 433, 32, 32 } },
        { "reverbTone", { 1139, 433, 32, 32 }, { 1139, 433, 32, 32 } },
        // Placed by the keyboard arrangement
        { "keyboard", { 220, 480, 965, 160 }, { 220, 307, 965, 160 } },
        { "display", { 21, 229, 192, 80 }, { 16, 415, 200, 22 } },
        { "volume", { 29, 493, 60, 113 }, { 29, 286, 60, 113 } },
        { "masterfinetune", { 100, 493, 60, 113 }, { 100, 286, 60, 113 } },
        { "octavetranspose", { 170, 528, 40, 40 }, { 170, 314, 40, 40 } },
        { "panic", { 155, 361, 58, 22 }, { 232, 414, 70, 22 } },
        { "keytranspose", { 20, 361, 43, 22 }, { 342, 414, 40, 22 } },
        { "maxpoly", { 65, 361, 43, 22 }, { 422, 414, 40, 22 } },
        { "voicemode", { 110, 361, 43, 22 }, { 502, 414, 40, 22 } },
        { "lfomanualtriggeractive", { 20, 610, 193, 28 }, {} },
        { "tuningStatus", { 232, 409, 300, 20 }, { 342, 440, 290, 22 } },
        { "calibrationDialog", { 0, 41, 1195, 436 }, { 0, 41, 1195, 436 } },
    };
    // The layout tests compare entries().size() with this row count. Adding a row here without
    // placing the control in the layout, or placing a control that has no row, makes them fail.
    return rows;
}
