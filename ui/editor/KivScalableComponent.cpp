/*
 * Builds and runs the synth's front panel. The constructor makes the display, keyboard, preset
 * browser and MPE pop-up; initialize then creates each control from the panel, calibration and
 * effects row specs and records it in controlsByKey under its key. It also adds the children in a
 * fixed stacking order, attaches parameters, installs the clock-source rules and starts the status
 * timer. Each resized recomputes PanelLayout for the current size and keyboard state and places
 * every keyed control, configuring faders, switches, toggles and combo boxes as it goes. The timer
 * feeds the meter on every tick and refreshes the preset name, tuning text and undo state on
 * slower ticks, while buttonClicked drives the browser, saving, undo, redo and the calibration
 * lock.
 */
#include "ui/editor/KivScalableComponent.h"

#include "engine/SynthEngine.h"
#include "processor/KivCore.h"
#include "processor/ParameterIds.h"
#include "state/KivPropertiesBase.h"
#include "ui/browser/KivPresetBrowserComponent.h"
#include "ui/browser/PresetBrowser.h"
#include "ui/browser/PresetChooser.h"
#include "ui/editor/KivMpeSettingsComponent.h"
#include "ui/editor/PanelArtwork.h"
#include "ui/editor/PanelPainter.h"
#include "ui/editor/PanelStatus.h"
#include "ui/editor/ServiceControlDialog.h"
#include "ui/toolkit/FilmStripKnob.h"
#include "ui/toolkit/ImageSlider.h"
#include "ui/toolkit/ImageToggleButton.h"
#include "ui/toolkit/KivComboBox.h"
#include "ui/toolkit/KivIconButtonComponent.h"
#include "ui/toolkit/KivIcons.h"
#include "ui/toolkit/KivKeyboardComponent.h"
#include "ui/toolkit/KivKnobComponent.h"
#include "ui/toolkit/KivMeterComponent.h"
#include "ui/toolkit/KivModulationSlider.h"
#include "ui/toolkit/KivMomentaryPress.h"
#include "ui/toolkit/KivSliderAttachment.h"
#include "ui/toolkit/KivTextButtonComponent.h"
#include "ui/toolkit/KivTextures.h"
#include "ui/toolkit/PresetComponent.h"

namespace ids = ParameterIds;
namespace keys = PanelControls;
using Spec = PanelControlSpec;

namespace
{
// Children added by the set-up itself, in this order; faders, switches, toggles and combo boxes
// follow in the first layout.
const juce::StringArray& childOrder()
{
    // Order matters: each child added later lies above the earlier ones.
    static const juce::StringArray order{
        ids::lfomanualtriggerenabled,
        ids::lfoinverted,
        keys::presetBoxKey,
        keys::fileIconKey,
        keys::saveIconKey,
        keys::meterKey,
        keys::undoIconKey,
        keys::redoIconKey,
        keys::voiceTuningKey,
        keys::calibrationLockKey,
        ids::midilearn,
        ids::midilock,
        ids::midiclear,
        ids::mpeEnabled,
        keys::mpeSettingsKey,
        ids::arpnotloadsettings,
        ids::voicehold,
        ids::miditriggerarp16sync,
        ids::midiclocksync,
        ids::hostsync,
        ids::portamentotimeenabled,
        ids::portamentopoly,
        ids::lfomanualtriggeractive,
        ids::panic,
        keys::tuningStatusKey,
    };
    return order;
}

const juce::Colour comboBaseColour{ 0xff1c1c1e };
const juce::Colour comboTextColour{ 0xffaaaaaa };
const juce::Colour keyboardAccent{ 0xff777777 };
const juce::Colour keyboardBackground{ 0xff222222 };
} // namespace

// Binding's special members are defaulted here, where the attachment types its unique_ptr members
// hold are complete.
KivScalableComponent::Binding::Binding() = default;
KivScalableComponent::Binding::Binding (Binding&&) noexcept = default;
KivScalableComponent::Binding& KivScalableComponent::Binding::operator= (Binding&&) noexcept = default;
KivScalableComponent::Binding::~Binding() = default;

KivScalableComponent::KivScalableComponent (KivCore& processorToUse, juce::Component* editor)
    : tuningStatusLabel ({}, {}),
      processor (processorToUse)
{
    // The display is created first because the keyboard and every slider attachment receive a
    // pointer to it.
    display = std::make_unique<KivDisplay> (processor);
    auto& params = processor.getParams();
    keyboard = std::make_unique<KivKeyboardComponent> (display.get(), *params.treeStateNoHost, processor.getKeyboardState(),
                                                       processor.getMpeKeyboardInput());
    addAndMakeVisible (*display);

    // The pop-ups exist before the first layout, so it places them in either arrangement; each
    // becomes a child only while shown.
    presetBrowser = std::make_unique<PresetBrowser> (processor);
    auto& settings = processor.getProperties();
    browser = std::make_unique<KivPresetBrowserComponent> (*this, *presetBrowser, settings, settings.getPresetsDirectory());
    // The panel may still have no size at this point; resized sets the browser's bounds again each
    // time.
    browser->setBounds (getLocalBounds());
    mpeSettings = std::make_unique<KivMpeSettingsComponent> (settings, processor.getMpeProcessor(), *this,
                                                             designWidth, designHeightWithKeyboard);
    // The pop-up is drawn at 0.8 of its 590 × 400 size. Its own resized centres it on the panel
    // with this transform taken into account.
    mpeSettings->setTransform (juce::AffineTransform::scale (0.8f));

    // Set before initialize so the first layout leaves room for the keyboard.
    keyboardVisible = true;
    initialize (editor);
}

KivScalableComponent::~KivScalableComponent()
{
    // No status tick may run on a half-destroyed panel.
    stopTimer();
    // A control still held when the editor closes ends its change gesture while its binding exists.
    KivMomentaryPress::releaseAllHeld (*this);
}

// Makes the widget a spec asks for. The preset box is built by initialize instead, so asking for
// it here asserts in debug builds and returns null.
std::unique_ptr<juce::Component> KivScalableComponent::createControl (const Spec& spec)
{
    switch (spec.widget)
    {
        case Spec::Widget::fader:
        {
            auto fader = std::make_unique<ImageSlider>();
            fader->numSteps = spec.steps;
            return fader;
        }
        case Spec::Widget::steppedSwitch: return std::make_unique<FilmStripKnob>();
        case Spec::Widget::imageToggle: return std::make_unique<ImageToggleButton>();
        case Spec::Widget::textButton: return std::make_unique<KivTextButtonComponent> (spec.text, spec.momentary);
        case Spec::Widget::knob: return std::make_unique<KivKnobComponent>();
        case Spec::Widget::comboBox:
        {
            auto box = std::make_unique<KivComboBox>();
            // Item ids are index + 1 because JUCE's ComboBox reserves id 0 for "nothing selected":
            // item 0 gets id 1, item 1 gets id 2.
            for (int i = 0; i < spec.items.size(); ++i)
                box->addItem (spec.items[i], i + 1);
            return box;
        }
        case Spec::Widget::iconButton:
        {
            // Any icon key other than file, save or undo gets the redo icon.
            const char* svg = spec.key == keys::fileIconKey ? KivIcons::file()
                : spec.key == keys::saveIconKey             ? KivIcons::save()
                : spec.key == keys::undoIconKey             ? KivIcons::undo()
                                                            : KivIcons::redo();
            return std::make_unique<KivIconButtonComponent> (juce::String::fromUTF8 (svg), KivIcons::panelOnColour,
                                                             KivIcons::panelOffColour, true);
        }
        case Spec::Widget::presetBox: break;
    }
    jassertfalse;
    return {};
}

// A spec with no binding yields an empty Binding. Otherwise the control is attached to the spec's
// parameter in either the hostless or the host-facing tree. Each reference dynamic_cast throws
// std::bad_cast if the control's type does not match the binding kind.
KivScalableComponent::Binding KivScalableComponent::bind (const Spec& spec, juce::Component& control)
{
    Binding binding;
    if (spec.binding == Spec::Binding::none)
        return binding;
    auto& params = processor.getParams();
    auto& tree = spec.tree == Spec::Tree::hostless ? *params.treeStateNoHost : *params.treeState;
    switch (spec.binding)
    {
        case Spec::Binding::slider:
            binding.slider = std::make_unique<KivSliderAttachment> (display.get(), tree, spec.parameterId,
                                                                    dynamic_cast<juce::Slider&> (control));
            break;
        case Spec::Binding::button:
            binding.button = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
                tree, spec.parameterId, dynamic_cast<juce::Button&> (control));
            break;
        case Spec::Binding::combo:
            binding.combo = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (
                tree, spec.parameterId, dynamic_cast<juce::ComboBox&> (control));
            break;
        case Spec::Binding::none: break;
    }
    return binding;
}

void KivScalableComponent::initialize (juce::Component* editor)
{
    // Painted over every child in paintOverChildren.
    overlayImage = KivTextures::makeSpeckle (60, 60, 0.6f, 18, 0x4c756d);
    calibrationDialog = std::make_unique<ServiceControlDialog> (*this, processor);

    // Controls in declaration order; the preset box is assembled by its own class.
    for (auto& spec : keys::panelRows())
    {
        // panelControls keeps the same index as panelRows; the binding loop below relies on this
        // to pair row i with control i.
        if (spec.widget == Spec::Widget::presetBox)
            panelControls.push_back (std::make_unique<PresetComponent> (processor, this, editor));
        else
            panelControls.push_back (createControl (spec));
        controlsByKey.set (spec.key, panelControls.back().get());
    }
    meter = std::make_unique<KivMeterComponent>();
    meter->setOpaque (true);
    controlsByKey.set (keys::meterKey, meter.get());
    controlsByKey.set (keys::displayKey, display.get());
    controlsByKey.set (keys::keyboardKey, keyboard.get());
    controlsByKey.set (keys::tuningStatusKey, &tuningStatusLabel);

    for (auto& spec : keys::calibrationRows())
    {
        // These are recorded by key but only added as children where childOrder lists them.
        calibrationButtons.push_back (createControl (spec));
        controlsByKey.set (spec.key, calibrationButtons.back().get());
    }
    // Both keys must map to text buttons, because the pointers are used straight away without a
    // check.
    voiceTuningButton = dynamic_cast<KivTextButtonComponent*> (controlsByKey[keys::voiceTuningKey]);
    calibrationLockButton = dynamic_cast<KivTextButtonComponent*> (controlsByKey[keys::calibrationLockKey]);
    voiceTuningButton->onClick = [this]
    { toggleCalibrationDialog(); };
    // The lock starts from the engine's flag without notification, so buttonClicked does not run
    // and write the flag back.
    calibrationLockButton->setToggleState (processor.getSynthEngine().getEngineState().voiceTunings.locked.load(),
                                           juce::dontSendNotification);

    fileIcon = dynamic_cast<KivIconButtonComponent*> (controlsByKey[keys::fileIconKey]);
    saveIcon = dynamic_cast<KivIconButtonComponent*> (controlsByKey[keys::saveIconKey]);
    undoIcon = dynamic_cast<KivIconButtonComponent*> (controlsByKey[keys::undoIconKey]);
    redoIcon = dynamic_cast<KivIconButtonComponent*> (controlsByKey[keys::redoIconKey]);
    // These five buttons all report to buttonClicked.
    for (auto* button : { static_cast<juce::Button*> (fileIcon), static_cast<juce::Button*> (saveIcon),
                          static_cast<juce::Button*> (undoIcon), static_cast<juce::Button*> (redoIcon),
                          static_cast<juce::Button*> (calibrationLockButton) })
        button->addListener (this);

    // The hot spot lies invisibly over the "MPE" on/off button and takes its clicks.
    auto* hotSpot = controlsByKey[keys::mpeSettingsKey];
    // Zero alpha draws nothing but still leaves the component hit-testable.
    hotSpot->setAlpha (0.0f);
    dynamic_cast<juce::Button*> (hotSpot)->onClick = [this]
    { toggleMpeSettings(); };

    // Every key in childOrder must already be in controlsByKey. Faders and other configured
    // widgets are added later, by placeControl.
    for (auto& key : childOrder())
        addAndMakeVisible (controlsByKey[key]);

    // Bindings in row order, except that "TIME" (portamento time mode) follows the portamento switch.
    const auto& rows = keys::panelRows();
    std::vector<size_t> bindingOrder;
    // Example: with portamentomode at row 10 and portamentotimeenabled at row 4, the order runs …,
    // 3, 5, …, 9, 10, 4, 11, …, so row 4 is bound exactly once.
    for (size_t i = 0; i < rows.size(); ++i)
    {
        if (rows[i].key == ids::portamentotimeenabled)
            continue;
        bindingOrder.push_back (i);
        if (rows[i].key == ids::portamentomode)
            for (size_t j = 0; j < rows.size(); ++j)
                if (rows[j].key == ids::portamentotimeenabled)
                    bindingOrder.push_back (j);
    }
    for (auto i : bindingOrder)
        panelBindings.push_back (bind (rows[i], *panelControls[i]));

    for (auto& spec : keys::effectsRows())
    {
        // Effects controls are added and bound one by one, in row order.
        effectsControls.push_back (createControl (spec));
        auto& control = *effectsControls.back();
        controlsByKey.set (spec.key, &control);
        addAndMakeVisible (control);
        effectsBindings.push_back (bind (spec, control));
    }

    // Installed after the bindings, so opening the editor on a program with two clock sources on
    // changes no parameter: the rule applies only when one is switched on afterwards.
    installClockSourceRules();

    keyboard->accentColour = keyboardAccent;
    keyboard->backgroundColour = keyboardBackground;
    // The modulation and pitch wheels take the same accent and background colours as the keyboard
    // and repaint at once.
    for (auto* wheel : { &keyboard->getModulationWheel(), &keyboard->getPitchWheel() })
    {
        wheel->accentColour = keyboardAccent;
        wheel->backgroundColour = keyboardBackground;
        wheel->repaint();
    }
    keyboard->updateKeyboardColours();
    keyboard->repaint();
    addAndMakeVisible (*keyboard);

    // Starts only after every control exists, because each tick reads the meter, the preset box
    // and the undo and redo icons.
    startTimer (PanelStatus::tickMilliseconds);
    processor.sendToDir60();
}

void KivScalableComponent::installClockSourceRules()
{
    for (auto& rule : keys::clockSourceRules())
    {
        // Every key a rule names must map to a button.
        auto* source = dynamic_cast<juce::Button*> (controlsByKey[rule.source]);
        auto* first = dynamic_cast<juce::Button*> (controlsByKey[rule.firstOff]);
        auto* second = dynamic_cast<juce::Button*> (controlsByKey[rule.secondOff]);
        // JUCE calls onStateChange for hover and press too: act only when the button turns on.
        auto wasOn = std::make_shared<bool> (source->getToggleState());
        source->onStateChange = [source, first, second, wasOn]
        {
            const bool on = source->getToggleState();
            const bool turnedOn = on && ! *wasOn;
            *wasOn = on;
            if (! turnedOn)
                return;
            for (auto* other : { first, second })
                if (other->getToggleState())
                    other->setToggleState (false, juce::sendNotification);
        };
    }
}

void KivScalableComponent::setKeyboardVisible (bool shouldBeVisible)
{
    keyboardVisible = shouldBeVisible;
}

int KivScalableComponent::getEffectLockButtonY() const noexcept
{
    // Falls back to 438 when the current layout does not place the effects lock.
    return layout.places (ids::paramfxlock) ? layout[ids::paramfxlock].getY() : 438;
}

juce::Component* KivScalableComponent::findControl (const juce::String& key) const
{
    // The calibration dialog is not in controlsByKey, so its key is answered here.
    if (key == keys::calibrationDialogKey)
        return calibrationDialog.get();
    return controlsByKey[key];
}

void KivScalableComponent::toggleCalibrationDialog()
{
    // Follows the voice-tuning button: on shows the dialog; off hides it and then refreshes its
    // rows.
    if (voiceTuningButton->getToggleState())
        calibrationDialog->show();
    else
    {
        calibrationDialog->hide();
        calibrationDialog->refreshRows();
    }
}

void KivScalableComponent::toggleMpeSettings()
{
    mpeSettings->toggleShown();
}

void KivScalableComponent::showBrowser()
{
    addAndMakeVisible (*browser);
    browser->shownByPanel();
    // Keeps the browser above every other child of the panel, including children added later.
    if (! browser->isAlwaysOnTop())
        browser->setAlwaysOnTop (true);
}

void KivScalableComponent::buttonClicked (juce::Button* button)
{
    // The calibration lock writes the engine flag on every click, on or off, before the filter
    // below can skip it.
    if (button == calibrationLockButton)
        processor.getSynthEngine().getEngineState().voiceTunings.locked = button->getToggleState();

    // Icons are momentary: act on the press only, so every press acts once.
    if (! button->getToggleState())
        return;
    if (button == fileIcon)
        showBrowser();
    else if (button == saveIcon)
        presetBrowser->presetSave (this);
    else if (button == undoIcon)
        processor.getParams().undoManager.undo();
    else if (button == redoIcon)
        processor.getParams().undoManager.redo();
}

void KivScalableComponent::timerCallback()
{
    auto& engine = processor.getSynthEngine();
    meter->leftLevel = PanelStatus::meterLevel (engine.peakLeft.load());
    meter->rightLevel = PanelStatus::meterLevel (engine.peakRight.load());
    meter->repaint();

    // The counter is tested before it is incremented, so the very first tick (counter 0) runs the
    // slow update. With a divider of 4, it would run on ticks 0, 4, 8 and so on.
    const bool slowTick = tickCounter % PanelStatus::slowTickDivider == 0;
    ++tickCounter;
    if (slowTick)
        updateSlowStatus();
}

void KivScalableComponent::updateSlowStatus()
{
    auto& params = processor.getParams();
    auto* presetBox = dynamic_cast<PresetComponent*> (controlsByKey[keys::presetBoxKey]);
    presetBox->getNameField().setPresetName (params.programName.get());
    presetBox->getNameField().repaint();

    auto& tuning = processor.getSynthEngine().getEngineState().tuningTable;
    const bool mtsInUse = tuning.mtsEnabled.load();
    // Master presence and the scale name are queried only when MTS is enabled and a client exists.
    // Without MTS, the local tuning table's name is passed instead.
    const bool masterPresent = mtsInUse && tuning.mtsClient != nullptr && tuning.mtsClient->hasMaster();
    tuningStatusLabel.setText (PanelStatus::tuningText (mtsInUse, mtsInUse ? juce::String() : tuning.name.get(), masterPresent,
                                                        masterPresent ? tuning.mtsClient->scaleName() : juce::String()),
                               juce::dontSendNotification);

    // Starting a new transaction on each slow tick groups all parameter changes since the previous
    // slow tick into a single undo step.
    params.undoManager.beginNewTransaction();
    undoIcon->setEnabled (params.undoManager.canUndo());
    redoIcon->setEnabled (params.undoManager.canRedo());
}

void KivScalableComponent::placeControl (const Spec& spec, juce::Component& control, juce::Rectangle<int> bounds)
{
    switch (spec.widget)
    {
        case Spec::Widget::fader:
        {
            auto& fader = dynamic_cast<ImageSlider&> (control);
            fader.setBounds (bounds);
            // Faders are reconfigured on every layout with the travel of the current layout. The
            // drag sensitivity equals that travel, so dragging by the full travel covers the whole
            // 0 to 1 range.
            fader.travel = (float) layout.travel;
            fader.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
            fader.setSliderStyle (juce::Slider::LinearVertical);
            fader.setRange (0.0, 1.0, 0.001);
            fader.setSliderSnapsToMousePosition (false);
            fader.setMouseDragSensitivity (layout.travel);
            fader.setWantsKeyboardFocus (false);
            addAndMakeVisible (fader);
            break;
        }
        case Spec::Widget::steppedSwitch:
        {
            auto& stepped = dynamic_cast<FilmStripKnob&> (control);
            stepped.numSteps = spec.steps;
            stepped.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
            stepped.setSliderStyle (juce::Slider::RotaryVerticalDrag);
            stepped.setRange (0.0, 1.0, 0.001);
            stepped.setMouseDragSensitivity (100);
            stepped.setWantsKeyboardFocus (false);
            addAndMakeVisible (stepped);
            stepped.setBounds (bounds);
            break;
        }
        case Spec::Widget::imageToggle:
        {
            auto& toggle = dynamic_cast<ImageToggleButton&> (control);
            // One shared texture: the image cache keeps a single copy for all seven toggles.
            toggle.setTexture (KivTextures::speckleOverlay());
            toggle.setColourVariant (spec.colourIndex);
            toggle.setClickingTogglesState (true);
            toggle.setWantsKeyboardFocus (false);
            addAndMakeVisible (toggle);
            toggle.setBounds (bounds);
            break;
        }
        case Spec::Widget::comboBox:
        {
            auto& box = dynamic_cast<KivComboBox&> (control);
            box.baseColour = comboBaseColour;
            box.textColour = comboTextColour;
            box.setEditableText (false);
            // The ComboBox's own text colour is made fully transparent, so JUCE's built-in label
            // shows nothing.
            box.setColour (juce::ComboBox::textColourId, juce::Colour (0x00000000));
            box.setWantsKeyboardFocus (false);
            addAndMakeVisible (box);
            box.setBounds (bounds);
            break;
        }
        case Spec::Widget::textButton:
        case Spec::Widget::iconButton:
        case Spec::Widget::presetBox:
        // These widgets need no extra configuration, only their bounds.
        case Spec::Widget::knob: control.setBounds (bounds); break;
    }
}

void KivScalableComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    // Called explicitly because a resize of the panel alone does not resize the pop-up, so JUCE
    // would not call its resized.
    mpeSettings->resized();

    layout = PanelLayout::compute (w, h, keyboardVisible);
    calibrationDialog->setBounds (layout[keys::calibrationDialogKey]);

    // Specs from all three row sets are collected for lookup by key. A key with no spec just takes
    // its bounds.
    std::vector<const Spec*> specs;
    for (auto* rows : { &keys::panelRows(), &keys::effectsRows(), &keys::calibrationRows() })
        for (auto& spec : *rows)
            specs.push_back (&spec);
    auto specFor = [&specs] (const juce::String& key) -> const Spec*
    {
        for (auto* spec : specs)
            if (spec->key == key)
                return spec;
        return nullptr;
    };

    for (auto& [key, bounds] : layout.entries())
    {
        auto* control = controlsByKey[key];
        // Keys the layout places but the map lacks are skipped; the keyboard is placed separately
        // below.
        if (control == nullptr || key == keys::keyboardKey)
            continue;
        if (auto* spec = specFor (key))
            placeControl (*spec, *control, bounds);
        else
            control->setBounds (bounds);
    }
    // The later toggle of each overlapping pair lies behind the earlier one, which takes the clicks.
    controlsByKey[ids::chorus2enable]->toBehind (controlsByKey[ids::chorus1enable]);
    controlsByKey[ids::arpsyncenabled]->toBehind (controlsByKey[ids::arpenabled]);

    keyboard->getModulationWheel().setVisible (true);
    keyboard->setBounds (layout[keys::keyboardKey]);
    // The keyboard and the manual LFO trigger hide together. compute has already laid out the
    // panel for keyboardVisible.
    keyboard->setVisible (keyboardVisible);
    controlsByKey[ids::lfomanualtriggeractive]->setVisible (keyboardVisible);

    browser->setBounds (getLocalBounds());
    // Called directly because setBounds calls resized only when the size actually changes, and
    // here it may not.
    browser->resized();

    // The background gradient is rebuilt for each size and kept for paint.
    backgroundGradient = PanelArtwork::backgroundGradient (w, h, backgroundColour);
    repaint();
}

void KivScalableComponent::paint (juce::Graphics& g)
{
    PanelPainter::paintPanel (g, layout, backgroundGradient, backgroundColour, tickColour);
}

void KivScalableComponent::paintOverChildren (juce::Graphics& g)
{
    if (! overlayImage.isValid())
        return;
    // Tiled at 0.8 opacity across the whole panel, above every child.
    g.setTiledImageFill (overlayImage, 0, 0, 0.8f);
    g.fillRect (getLocalBounds());
}

void KivScalableComponent::focusOfChildComponentChanged (FocusChangeType cause)
{
    // Only a direct focus change triggers the send; focus moved by a mouse click, the Tab key or a
    // child's change does not.
    if (cause == focusChangedDirectly)
        processor.sendToDir60();
}
