/*
 * Computes the rectangle of every control and panel part for a given panel size, stored as a list
 * keyed by name. compute places the parts in a fixed order, and many placements read bounds placed
 * earlier through operator[]. Moving a step ahead of what it reads makes it see an empty rectangle
 * at the origin. Height beyond the base height becomes dy, which lengthens the faders and pushes
 * later rows down. The keyboard flag chooses between two arrangements for the display, the MASTER
 * faders, PANIC and the three small combos.
 */
#include "ui/editor/PanelLayout.h"

#include <algorithm>

#include "processor/ParameterIds.h"
#include "ui/editor/PanelControlSpec.h"

namespace ids = ParameterIds;
namespace keys = PanelControls;

// Linear search. A key that was never placed yields an empty rectangle at 0,0 instead of an error.
juce::Rectangle<int> PanelLayout::operator[] (const juce::String& key) const
{
    for (auto& [name, bounds] : placed)
        if (name == key)
            return bounds;
    return {};
}

bool PanelLayout::places (const juce::String& key) const
{
    return std::any_of (placed.begin(), placed.end(), [&] (auto& entry)
                        { return entry.first == key; });
}

// Placing a key again overwrites its bounds in the existing slot. Each key therefore appears at
// most once, and the order of first placement is kept.
void PanelLayout::place (const juce::String& key, juce::Rectangle<int> bounds)
{
    for (auto& entry : placed)
        if (entry.first == key)
        {
            entry.second = bounds;
            return;
        }
    placed.emplace_back (key, bounds);
}

PanelLayout PanelLayout::compute (int w, int h, bool keyboardShown)
{
    PanelLayout layout;
    layout.width = w;
    layout.height = h;
    layout.keyboardVisible = keyboardShown;
    // The quotient truncates toward zero before the maximum: a shorter panel never shrinks anything.
    const int dy = keyboardShown ? std::max (0, (h - heightWithKeyboard) / 3) : std::max (0, (h - heightWithoutKeyboard) / 2);
    // Example with the keyboard shown and h 10 above heightWithKeyboard: dy is 3, so the faders
    // are 116 high with a travel of 86.
    const int F = 113 + dy;
    layout.dy = dy;
    layout.faderHeight = F;
    layout.travel = 83 + dy;

    auto& L = layout;
    auto at = [&L] (const juce::String& key)
    { return L[key]; };
    auto fader = [&L, F] (const juce::String& key, int x, int y)
    { L.place (key, { x, y, 60, F }); };
    auto box40 = [&L] (const juce::String& key, int x, int y)
    { L.place (key, { x, y, 40, 40 }); };
    auto toggle = [&L] (const juce::String& key, int x, int y)
    { L.place (key, { x, y, 42, 62 }); };

    // The calibration dialog spans the full panel width at any h.
    L.place (keys::calibrationDialogKey, { 0, 41, w, 436 });

    // First row: DCO, HPF, VCF, VCA, ADSR, CHORUS.
    fader (ids::dcolfovalue, 29, 104);
    fader (ids::dcopwmvalue, 75, 104);
    box40 (ids::dcopwmmode, 131, 134);
    toggle (ids::dcopulseenabled, 174, 112);
    // pulseY (112) is shared by every image toggle in the first row, including both chorus
    // toggles.
    const int pulseY = at (ids::dcopulseenabled).getY();
    toggle (ids::dcosawenabled, 208, pulseY);
    toggle (ids::dcosuboscenabled, 242, pulseY);
    fader (ids::dcosuboscvolume, 288, 104);
    fader (ids::dconoisevolume, 334, 104);
    fader (ids::hpfvalue, 405, 104);
    fader (ids::filtercutoff, 476, 104);
    fader (ids::filterresonance, 522, 104);
    // The filter-envelope and VCA switches sit 2 units above dcopwmmode, at y 132.
    box40 (ids::filterenvelopemode, 577, at (ids::dcopwmmode).getY() - 2);
    fader (ids::filterenvelopevalue, 630, 104);
    fader (ids::filtermodulationvalue, 677, 104);
    fader (ids::filterkeyboardvalue, 722, 104);
    box40 (ids::vcamode, 793, at (ids::dcopwmmode).getY() - 2);
    fader (ids::adsrattack, 852, 104);
    fader (ids::adsrdecay, 898, 104);
    fader (ids::adsrsustain, 944, 104);
    fader (ids::adsrrelease, 990, 104);
    toggle (ids::chorus1enable, 1076, pulseY);
    // The two chorus toggles overlap by 6 units: 1076 + 42 - 6 puts chorus2enable at x 1112.
    toggle (ids::chorus2enable, at (ids::chorus1enable).getRight() - 6, pulseY);

    // Second row: LFO, PORTAMENTO, CONTROL, ARPEGGIATOR.
    const int lfoBottom = at (ids::dcolfovalue).getBottom();
    // With dy 0, lfoBottom is 104 + 113 = 217 and y2 is 286. Each extra unit of dy adds one to
    // both.
    const int y2 = lfoBottom + 69;
    fader (ids::lforate, 235, y2);
    fader (ids::lfodelaytime, 279, y2);
    box40 (ids::lfotriggermode, 335, lfoBottom + 99);

    // Top bar.
    L.place (keys::presetBoxKey, { 437, 8, 260, 26 });
    // The top bar chains left to right from the preset box: file at 702, save at 732, undo at 769,
    // redo at 797, VT at 831, its lock at 863, MIDI LEARN at 923, LOCK at 1011 and CLEAR at 1063.
    L.place (keys::fileIconKey, { at (keys::presetBoxKey).getRight() + 5, 10, 30, 24 });
    const auto file = at (keys::fileIconKey);
    L.place (keys::saveIconKey, { file.getRight(), file.getY() - 1, 30, 26 });
    L.place (keys::undoIconKey, { at (keys::saveIconKey).getRight() + 7, file.getY(), 25, 24 });
    L.place (keys::redoIconKey, { at (keys::undoIconKey).getRight() + 3, file.getY(), 25, 24 });
    L.place (keys::voiceTuningKey, { at (keys::redoIconKey).getRight() + 9, 8, 30, 26 });
    const auto vt = at (keys::voiceTuningKey);
    L.place (keys::calibrationLockKey, { vt.getRight() + 2, vt.getY(), 50, vt.getHeight() });
    L.place (ids::midilearn, { at (keys::calibrationLockKey).getRight() + 10, vt.getY(), 86, vt.getHeight() });
    const auto learn = at (ids::midilearn);
    L.place (ids::midilock, { learn.getRight() + 2, learn.getY(), 50, learn.getHeight() });
    L.place (ids::midiclear, { at (ids::midilock).getRight() + 2, learn.getY(), 50, learn.getHeight() });
    L.place (ids::mpeEnabled, { at (keys::presetBoxKey).getX() - 50, learn.getY(), 40, learn.getHeight() });
    // The MPE settings button gets exactly the MPE toggle's box, 50 units left of the preset box
    // at x 387.
    L.place (keys::mpeSettingsKey, at (ids::mpeEnabled));
    const auto mpe = at (ids::mpeEnabled);
    const int clearRight = at (ids::midiclear).getRight();
    // The meter fills from 10 units past CLEAR's right edge up to x 1170. With CLEAR ending at
    // 1113, it is 57 wide. Its y and height follow the MPE box.
    L.place (keys::meterKey, { clearRight + 10, mpe.getY(), 1170 - clearRight, mpe.getHeight() });

    // Control.
    fader (ids::controlbenderdco, 594, y2);
    fader (ids::controlbenderfilter, 639, y2);
    fader (ids::controlvelocityenvelope, 684, y2);
    fader (ids::controlvelocityvolume, 729, y2);
    fader (ids::controlMwLfoDco, 774, y2);

    // Arpeggiator button column and its combo box.
    const int mwRight = at (ids::controlMwLfoDco).getRight();
    const int column = mwRight + 12;
    // Half of dy, truncated, moves the column down. The five 22-high buttons then stack 24 apart.
    L.place (ids::arpnotloadsettings, { column, lfoBottom + 49 + (int) ((float) dy * 0.5f), 95, 22 });
    L.place (ids::voicehold, { column, at (ids::arpnotloadsettings).getBottom() + 2, 95, 22 });
    L.place (ids::miditriggerarp16sync, { column, at (ids::voicehold).getBottom() + 2, 95, 22 });
    L.place (ids::midiclocksync, { column, at (ids::miditriggerarp16sync).getBottom() + 2, 95, 22 });
    L.place (ids::hostsync, { column, at (ids::midiclocksync).getBottom() + 2, 95, 22 });
    const auto host = at (ids::hostsync);
    L.place (ids::arpspecialmode, { host.getRight() + 2, host.getY(), 100, 22 });

    // LFO shape, manual trigger mode and inversion.
    L.place (ids::lfowaveform, { 388, at (ids::miditriggerarp16sync).getY(), 42, 22 });
    // The LFO column must be placed after the arpeggiator column, because its first entry copies
    // the y of miditriggerarp16sync. The next two entries stack 24 apart below it.
    L.place (ids::lfomanualtriggerenabled, { 388, at (ids::lfowaveform).getBottom() + 2, 42, 22 });
    L.place (ids::lfoinverted, { 388, at (ids::lfomanualtriggerenabled).getBottom() + 2, 42, 22 });

    // Portamento.
    box40 (ids::portamentomode, 455, lfoBottom + 99);
    // Portamento TIME and POLY copy the y of arpnotloadsettings and lfoinverted, so they line up
    // with those rows.
    L.place (ids::portamentotimeenabled, { 455, at (ids::arpnotloadsettings).getY(), 45, 22 });
    L.place (ids::portamentopoly, { 455, at (ids::lfoinverted).getY(), 45, 22 });
    fader (ids::portamentointensity, 515, y2);

    // Arpeggiator.
    toggle (ids::arpenabled, mwRight + 115, y2);
    toggle (ids::arpsyncenabled, mwRight + 149, y2);
    box40 (ids::arpmode, mwRight + 195, lfoBottom + 99);
    box40 (ids::arprange, mwRight + 250, lfoBottom + 99);
    fader (ids::arprate, mwRight + 287, y2);

    // Effects row.
    const int k = at (ids::portamentointensity).getBottom() + 34;
    // k is 34 below the portamento fader's bottom, which is 433 with dy 0. knobAfter places a
    // 32-square knob gap units to the right of the previous key, which must already be placed. For
    // example, detune lands at 638 and spread at 675.
    auto knobAfter = [&L, &at, k] (const juce::String& key, const juce::String& previous, int gap)
    { L.place (key, { at (previous).getRight() + gap, k, 32, 32 }); };
    L.place (ids::unisonovoices, { 601, k, 32, 32 });
    knobAfter (ids::unisonodetune, ids::unisonovoices, 5);
    knobAfter (ids::unsionospread, ids::unisonodetune, 5);
    // The LOCK and SYNC buttons are 22 high at k + 5, which centres them in the 32-high knob row.
    L.place (ids::paramfxlock, { 724, k + 5, 46, 22 });
    knobAfter (ids::delayDryWet, ids::paramfxlock, 12);
    knobAfter (ids::delayTime, ids::delayDryWet, 5);
    L.place (ids::delaySync, { at (ids::delayTime).getRight() + 5, k + 5, 46, 22 });
    knobAfter (ids::delaySpread, ids::delaySync, 5);
    knobAfter (ids::delayTone, ids::delaySpread, 5);
    knobAfter (ids::delayFeedback, ids::delayTone, 5);
    knobAfter (ids::reverbDryWet, ids::delayFeedback, 15);
    knobAfter (ids::reverbSize, ids::reverbDryWet, 5);
    knobAfter (ids::reverbDelay, ids::reverbSize, 5);
    knobAfter (ids::reverbTone, ids::reverbDelay, 5);

    // In both modes the keyboard box ends 10 units above h: y is h - dy - 170 and the height is dy
    // + 160.
    L.place (keys::keyboardKey, { 220, h - dy - 170, 965, dy + 160 });

    // The part that depends on the keyboard.
    const auto rate = at (ids::lforate);
    // Both branches place the same keys except lfomanualtriggeractive, which only the keyboard
    // arrangement places.
    if (keyboardShown)
    {
        L.place (keys::displayKey, { 21, lfoBottom + 12, 192, 80 });
        fader (ids::volume, 29, rate.getBottom() + 94);
        fader (ids::masterfinetune, 100, at (ids::volume).getY());
        // Moves the switch down from the volume fader's top by half the travel, minus 6.
        box40 (ids::octavetranspose, 170, at (ids::volume).getY() + (83 + dy) / 2 - 6);
        const int r = at (keys::displayKey).getBottom() + 52;
        L.place (ids::panic, { 155, r, 58, 22 });
        L.place (ids::keytranspose, { 20, r, 43, 22 });
        L.place (ids::maxpoly, { 65, r, 43, 22 });
        L.place (ids::voicemode, { 110, r, 43, 22 });
        const int keyX = at (ids::keytranspose).getX();
        // The manual trigger pad spans from the key transpose combo's left edge (20) to PANIC's
        // right edge (213), so it is 193 wide.
        L.place (ids::lfomanualtriggeractive,
                 { keyX, at (ids::volume).getBottom() + 4, at (ids::panic).getRight() - keyX, 28 });
        L.place (keys::tuningStatusKey, { 232, rate.getBottom() + 10, 300, 20 });
    }
    else
    {
        // This display box reads the unison knob's y, so it relies on the effects row being placed
        // first.
        L.place (keys::displayKey, { 16, at (ids::unisonovoices).getY() - 18, 200, 22 });
        fader (ids::volume, 29, rate.getY());
        fader (ids::masterfinetune, 100, at (ids::volume).getY());
        box40 (ids::octavetranspose, 170, at (ids::lfotriggermode).getY() - 2);
        const auto display = at (keys::displayKey);
        L.place (ids::panic, { 232, display.getY() - 1, 70, 22 });
        const auto panic = at (ids::panic);
        // The three combos are 40 wide with 40-unit gaps, running right from PANIC, which sits at
        // x 232.
        L.place (ids::keytranspose, { panic.getRight() + 40, panic.getY(), 40, 22 });
        L.place (ids::maxpoly, { at (ids::keytranspose).getRight() + 40, panic.getY(), 40, 22 });
        L.place (ids::voicemode, { at (ids::maxpoly).getRight() + 40, panic.getY(), 40, 22 });
        // The manual trigger pad is hidden and keeps whatever bounds it had.
        L.place (keys::tuningStatusKey, { at (ids::keytranspose).getX(), display.getBottom() + 3, 290, 22 });
    }
    return layout;
}
