#pragma once

#include <memory>

#include <juce_audio_processors/juce_audio_processors.h>

#include "ui/editor/KivScalableComponent.h"
#include "ui/toolkit/KivLookAndFeel.h"
#include "ui/toolkit/KivTextButtonComponent.h"

class KivCore;
class KivPropertiesBase;

/** The plug-in's editor: shows the front panel at any window size through one uniform scale,
    keeps the aspect ratio, remembers the scale and the keyboard's visibility in the settings, and
    owns the look-and-feel the whole user interface uses. */
class KivComponent : public juce::AudioProcessorEditor,
                     public juce::Button::Listener,
                     public juce::Timer
{
public:
    static constexpr float widthToScale = 0.0008368201f;

    explicit KivComponent (KivCore& processor);
    ~KivComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void timerCallback() override;

    /** Sizes window and panel for a design height (650 with the keyboard, 477 without). */
    void resizeForKeyboard (int height);

    KivScalableComponent& getPanel() noexcept { return *panel; }
    KivTextButtonComponent& getKeyboardButton() noexcept { return *keyboardButton; }
    KivLookAndFeel& getKivLookAndFeel() noexcept { return *lookAndFeel; }
    /** The panel's bridge, whose prompts tell the user about a failed save. */
    PresetBrowser& getPresetBridge() noexcept { return panel->getPresetBridge(); }

    /** Tells the user, once, why the settings could not be saved, the way a refused preset is told. */
    void showSettingsSaveProblem();

    /** How often the editor looks for a failed settings save (any instance's, any part's). */
    static constexpr int settingsCheckMilliseconds = 1000;

private:
    float storedScale();

    std::unique_ptr<KivLookAndFeel> lookAndFeel;
    std::unique_ptr<KivScalableComponent> panel;
    std::unique_ptr<KivTextButtonComponent> keyboardButton;
    KivPropertiesBase& settings;

    struct SettingsCheck : public juce::Timer
    {
        explicit SettingsCheck (KivComponent& e) : editor (e) {}
        void timerCallback() override { editor.showSettingsSaveProblem(); }
        KivComponent& editor;
    };
    SettingsCheck settingsCheck{ *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivComponent)
};
