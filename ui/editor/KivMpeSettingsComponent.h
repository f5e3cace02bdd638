#pragma once

#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/editor/KivMpeButtonComponent.h"
#include "ui/editor/KivMpeSliderComponent.h"
#include "ui/editor/KivSkewKnobComponent.h"

class KivMpeProcessor;
class KivPropertiesBase;

/** Pop-up over the front panel that edits the MPE front end: MPE on or off, the two pressure
    timbre mixes, rise and fall speeds, bipolar timbre, pressure skew and the lock that keeps these
    settings across preset loads. The knobs write the front end's settings (atomics the audio thread
    reads); switching MPE is handed to the audio thread, which also ends every sounding note. The
    front end's "StateChanged" message makes the panel read everything again. */
class KivMpeSettingsComponent : public juce::Component,
                                public juce::ActionListener
{
public:
    static constexpr int panelWidth = 590;
    static constexpr int panelHeight = 400;

    /** Control bounds for a panel of width w (the height does not move anything). */
    struct Layout
    {
        juce::Rectangle<int> on, bipolar, mpe1, mpe2, rise, fall, skew, close, lock;
    };
    static Layout layoutFor (int w) noexcept;

    /** parent is the front panel: the pop-up centres on it and becomes its child when shown. width and
        height are the panel's design size, used for the first centring. */
    KivMpeSettingsComponent (KivPropertiesBase& settings, KivMpeProcessor& mpeProcessor, juce::Component& parent,
                             int width, int height);
    ~KivMpeSettingsComponent() override;

    /** Makes the pop-up a child of the panel, on top, showing the current settings. */
    void show();
    /** Takes it off the panel. */
    void hide();
    bool isShownOnPanel() const noexcept { return getParentComponent() == &parent; }
    /** What the panel's MPE hot spot does. */
    void toggleShown();

    /** Reads MPE on/off and every setting but the lock from the front end. The controls change
        without notifying, so nothing is written back (a queued write-back could otherwise overwrite
        a newer program's settings with the values shown before it was loaded). */
    void refreshFromMpeProcessor();

    void actionListenerCallback (const juce::String& message) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    KivMpeButtonComponent& getOnButton() noexcept { return *onButton; }
    KivMpeSliderComponent& getMpe1Knob() noexcept { return *mpe1Knob; }
    KivMpeSliderComponent& getMpe2Knob() noexcept { return *mpe2Knob; }
    KivMpeSliderComponent& getRiseKnob() noexcept { return *riseKnob; }
    KivMpeSliderComponent& getFallKnob() noexcept { return *fallKnob; }
    KivMpeButtonComponent& getBipolarButton() noexcept { return *bipolarButton; }
    KivSkewKnobComponent& getSkewKnob() noexcept { return *skewKnob; }
    KivMpeButtonComponent& getCloseButton() noexcept { return *closeButton; }
    KivMpeButtonComponent& getLockButton() noexcept { return *lockButton; }

private:
    void switchMpe (bool on);

    KivPropertiesBase& settings;
    KivMpeProcessor& mpe;
    juce::Component& parent;

    std::unique_ptr<KivMpeButtonComponent> onButton;
    std::unique_ptr<KivMpeSliderComponent> mpe1Knob;
    std::unique_ptr<KivMpeSliderComponent> mpe2Knob;
    std::unique_ptr<KivMpeSliderComponent> riseKnob;
    std::unique_ptr<KivMpeSliderComponent> fallKnob;
    std::unique_ptr<KivMpeButtonComponent> bipolarButton;
    std::unique_ptr<KivSkewKnobComponent> skewKnob;
    std::unique_ptr<KivMpeButtonComponent> closeButton;
    std::unique_ptr<KivMpeButtonComponent> lockButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivMpeSettingsComponent)
};
