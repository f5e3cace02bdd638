/*
 * Holds the expected control lists for the panel and the effects view as plain rows.
 * PanelControlSpecTest compares them, position by position, against PanelControls::panelRows() and
 * effectsRows(). Each row names its widget by class name rather than by the PanelControlSpec enum,
 * so the test maps enum values to these strings before comparing. Both lists are function-local
 * statics in inline functions: they are built once on first use and returned by reference wherever
 * the header is included.
 */
#pragma once

#include <vector>

// The panel's controls as the design lists them: widget class, own text, bound parameter, tree and
// momentary flag. "host-less" and "host" name the parameter tree; "" means unbound.
struct ExpectedControl
{
    // Class name as widgetName in the spec test spells it.
    const char* widget;
    const char* text;
    // Parameter id, empty when the control binds nothing.
    const char* parameter;
    const char* tree;
    // Expected momentary flag. It is set only on LFO TRIGGER, CLEAR, PANIC and the four icon
    // buttons.
    bool momentary;
};

// 66 rows in panel order. Bound rows pair a parameter with its tree. Unbound rows (the second MPE
// button, the preset box and the four icon buttons) leave both empty. The two LOCK rows and the
// two MPE rows differ only by position and parameter.
inline const std::vector<ExpectedControl>& expectedPanelControls()
{
    static const std::vector<ExpectedControl> rows{
        { "ImageSlider", "", "dcolfovalue", "host", false },
        { "ImageSlider", "", "dcopwmvalue", "host", false },
        { "FilmStripKnob", "", "dcopwmmode", "host", false },
        { "ImageToggleButton", "", "dcopulseenabled", "host", false },
        { "ImageToggleButton", "", "dcosawenabled", "host", false },
        { "ImageToggleButton", "", "dcosuboscenabled", "host", false },
        { "ImageSlider", "", "dcosuboscvolume", "host", false },
        { "ImageSlider", "", "dconoisevolume", "host", false },
        { "ImageSlider", "", "hpfvalue", "host", false },
        { "ImageSlider", "", "filtercutoff", "host", false },
        { "ImageSlider", "", "filterresonance", "host", false },
        { "FilmStripKnob", "", "filterenvelopemode", "host", false },
        { "ImageSlider", "", "filterenvelopevalue", "host", false },
        { "ImageSlider", "", "filtermodulationvalue", "host", false },
        { "ImageSlider", "", "filterkeyboardvalue", "host", false },
        { "ImageSlider", "", "volume", "host", false },
        { "ImageSlider", "", "masterfinetune", "host", false },
        { "FilmStripKnob", "", "octavetranspose", "host", false },
        { "FilmStripKnob", "", "vcamode", "host", false },
        { "ImageSlider", "", "adsrattack", "host", false },
        { "ImageSlider", "", "adsrdecay", "host", false },
        { "ImageSlider", "", "adsrsustain", "host", false },
        { "ImageSlider", "", "adsrrelease", "host", false },
        { "ImageSlider", "", "lforate", "host", false },
        { "ImageSlider", "", "lfodelaytime", "host", false },
        { "FilmStripKnob", "", "lfotriggermode", "host", false },
        { "KivTextButtonComponent", "MAN", "lfomanualtriggerenabled", "host", false },
        { "KivTextButtonComponent", "LFO TRIGGER", "lfomanualtriggeractive", "host", true },
        { "KivTextButtonComponent", "INV", "lfoinverted", "host", false },
        { "KivComboBox", "", "lfowaveform", "host", false },
        { "ImageToggleButton", "", "chorus1enable", "host", false },
        { "ImageToggleButton", "", "chorus2enable", "host", false },
        { "ImageToggleButton", "", "arpenabled", "host", false },
        { "ImageToggleButton", "", "arpsyncenabled", "host", false },
        { "FilmStripKnob", "", "arpmode", "host", false },
        { "FilmStripKnob", "", "arprange", "host", false },
        { "ImageSlider", "", "arprate", "host", false },
        { "KivComboBox", "", "arpspecialmode", "host", false },
        { "ImageSlider", "", "controlvelocityvolume", "host", false },
        { "ImageSlider", "", "controlvelocityenvelope", "host", false },
        { "ImageSlider", "", "controlbenderfilter", "host", false },
        { "ImageSlider", "", "controlbenderdco", "host", false },
        { "ImageSlider", "", "controlMwLfoDco", "host", false },
        { "ImageSlider", "", "portamentointensity", "host", false },
        { "FilmStripKnob", "", "portamentomode", "host", false },
        { "KivTextButtonComponent", "MIDI LEARN", "midilearn", "host-less", false },
        { "KivTextButtonComponent", "CLEAR", "midiclear", "host-less", true },
        { "KivTextButtonComponent", "LOCK", "midilock", "host-less", false },
        { "KivTextButtonComponent", "PANIC", "panic", "host-less", true },
        { "KivTextButtonComponent", "HOLD", "voicehold", "host", false },
        { "KivTextButtonComponent", "EXT 16", "miditriggerarp16sync", "host", false },
        { "KivTextButtonComponent", "HOST", "hostsync", "host", false },
        { "KivTextButtonComponent", "MIDI CLK", "midiclocksync", "host", false },
        { "KivTextButtonComponent", "LOCK", "arpnotloadsettings", "host", false },
        { "KivTextButtonComponent", "POLY", "portamentopoly", "host", false },
        { "KivTextButtonComponent", "MPE", "mpeEnabled", "host", false },
        { "KivTextButtonComponent", "MPE", "", "", false },
        { "KivTextButtonComponent", "TIME", "portamentotimeenabled", "host", false },
        { "PresetComponent", "", "", "", false },
        { "KivIconButtonComponent", "", "", "", true },
        { "KivIconButtonComponent", "", "", "", true },
        { "KivIconButtonComponent", "", "", "", true },
        { "KivIconButtonComponent", "", "", "", true },
        { "KivComboBox", "", "keytranspose", "host", false },
        { "KivComboBox", "", "maxpoly", "host", false },
        { "KivComboBox", "", "voicemode", "host", false },
    };
    return rows;
}

// Effects view rows: twelve knobs plus the LOCK and SYNC text buttons, all bound in the host tree
// and none momentary.
inline const std::vector<ExpectedControl>& expectedEffectsControls()
{
    static const std::vector<ExpectedControl> rows{
        { "KivKnobComponent", "", "unisonovoices", "host", false },
        { "KivKnobComponent", "", "unisonodetune", "host", false },
        { "KivKnobComponent", "", "unsionospread", "host", false },
        { "KivTextButtonComponent", "LOCK", "paramfxlock", "host", false },
        { "KivKnobComponent", "", "delayDryWet", "host", false },
        { "KivKnobComponent", "", "delayTime", "host", false },
        { "KivTextButtonComponent", "SYNC", "delaySync", "host", false },
        { "KivKnobComponent", "", "delaySpread", "host", false },
        { "KivKnobComponent", "", "delayTone", "host", false },
        { "KivKnobComponent", "", "delayFeedback", "host", false },
        { "KivKnobComponent", "", "reverbDryWet", "host", false },
        { "KivKnobComponent", "", "reverbSize", "host", false },
        { "KivKnobComponent", "", "reverbDelay", "host", false },
        { "KivKnobComponent", "", "reverbTone", "host", false },
    };
    return rows;
}
