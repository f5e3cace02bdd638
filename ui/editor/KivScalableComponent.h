#pragma once

#include <memory>
#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/editor/PanelArtwork.h"
#include "ui/editor/PanelControlSpec.h"
#include "ui/editor/PanelLayout.h"
#include "ui/toolkit/KivDisplay.h"

class KivCore;
class KivKeyboardComponent;
class KivMeterComponent;
class KivMpeSettingsComponent;
class KivPresetBrowserComponent;
class PresetBrowser;
class ServiceControlDialog;
class KivSliderAttachment;
class KivTextButtonComponent;
class KivIconButtonComponent;
class PresetComponent;

/** The front panel: one component laid out in a fixed design space (1195 wide, 650 high with the
    keyboard shown, 477 without) that the editor scales as a whole. It owns every control and the
    readout and polls processor state on its own timer.

    The controls, their texts, bindings and places are data (PanelControlSpec, PanelLayout); this
    class builds them, binds them, places them and paints around them.

    Member order is destruction order, reversed: every binding is declared after the controls it
    binds, so it is gone before them, and the timer is stopped before anything goes. */
class KivScalableComponent : public juce::Component,
                             public juce::Button::Listener,
                             public juce::Timer
{
public:
    static constexpr int designWidth = PanelLayout::designWidth;
    static constexpr int designHeightWithKeyboard = PanelLayout::heightWithKeyboard;
    static constexpr int designHeightWithoutKeyboard = PanelLayout::heightWithoutKeyboard;

    KivScalableComponent (KivCore& processor, juce::Component* editor);
    ~KivScalableComponent() override;

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void focusOfChildComponentChanged (FocusChangeType cause) override;
    void resized() override;

    void buttonClicked (juce::Button* button) override;
    void timerCallback() override;

    /** Builds every control and binding; called last by the constructor. */
    void initialize (juce::Component* editor);

    /** Which arrangement the layout and painting follow; set by the editor. */
    void setKeyboardVisible (bool shouldBeVisible);
    bool isKeyboardVisible() const noexcept { return keyboardVisible; }

    /** Row of the effects lock button; the editor puts its keyboard button on it. */
    int getEffectLockButtonY() const noexcept;

    KivDisplay& getDisplay() noexcept { return *display; }
    KivCore& getProcessor() noexcept { return processor; }

    /** Where the panel title is drawn, in panel units. */
    static juce::Rectangle<int> titleBox() { return PanelArtwork::titleBox.toNearestInt(); }

    /** A control or panel part by its layout key (a parameter ID or one of the PanelControls keys);
        nullptr for an unknown key or a pop-up that does not exist. */
    juce::Component* findControl (const juce::String& key) const;

    /** The layout of the last pass (empty before the first). */
    const PanelLayout& getLayout() const noexcept { return layout; }

    /** The pop-ups the panel builds with itself and shows over itself on demand; each exists for
        the panel's whole life and is a child only while shown. */
    KivPresetBrowserComponent* getPresetBrowser() const noexcept { return browser.get(); }
    KivMpeSettingsComponent* getMpeSettings() const noexcept { return mpeSettings.get(); }
    ServiceControlDialog* getCalibrationDialog() const noexcept { return calibrationDialog.get(); }
    /** The browser's and the save icon's bridge into the processor. */
    PresetBrowser& getPresetBridge() noexcept { return *presetBrowser; }

private:
    struct Binding
    {
        std::unique_ptr<KivSliderAttachment> slider;
        std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> button;
        std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> combo;
        Binding();
        Binding (Binding&&) noexcept;
        Binding& operator= (Binding&&) noexcept;
        ~Binding();
    };

    std::unique_ptr<juce::Component> createControl (const PanelControlSpec& spec);
    Binding bind (const PanelControlSpec& spec, juce::Component& control);
    void installClockSourceRules();
    void toggleCalibrationDialog();
    void toggleMpeSettings();
    void showBrowser();
    void placeControl (const PanelControlSpec& spec, juce::Component& control, juce::Rectangle<int> bounds);
    void updateSlowStatus();

    juce::ColourGradient backgroundGradient;
    juce::Colour backgroundColour{ 0xff1a1a1b };
    std::unique_ptr<KivDisplay> display;
    std::unique_ptr<KivKeyboardComponent> keyboard;
    std::unique_ptr<KivMeterComponent> meter;
    // The 66 panel controls in the order of PanelControls::panelRows().
    std::vector<std::unique_ptr<juce::Component>> panelControls;
    juce::Label tuningStatusLabel;
    bool keyboardVisible = true;
    KivCore& processor;
    int tickCounter = 0;
    // The browser holds the bridge, so the bridge is declared first and outlives it.
    std::unique_ptr<PresetBrowser> presetBrowser;
    std::unique_ptr<KivPresetBrowserComponent> browser;
    std::unique_ptr<KivMpeSettingsComponent> mpeSettings;
    std::unique_ptr<ServiceControlDialog> calibrationDialog;
    std::vector<std::unique_ptr<juce::Component>> calibrationButtons;
    std::vector<std::unique_ptr<juce::Component>> effectsControls;
    std::vector<Binding> effectsBindings;
    std::vector<Binding> panelBindings;
    juce::Colour tickColour{ 0xff888888 };
    juce::Image overlayImage;

    PanelLayout layout;
    juce::HashMap<juce::String, juce::Component*> controlsByKey;
    KivIconButtonComponent *fileIcon = nullptr, *saveIcon = nullptr, *undoIcon = nullptr, *redoIcon = nullptr;
    KivTextButtonComponent *voiceTuningButton = nullptr, *calibrationLockButton = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivScalableComponent)
};
