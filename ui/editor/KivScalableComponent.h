#pragma once

#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/editor/PanelLayout.h"
#include "ui/toolkit/KivDisplay.h"

class KivCore;

/** The front panel: one component laid out in a fixed design space (1195 wide, 650 high with the
    keyboard shown, 477 without) that the editor scales as a whole. It owns every control and the
    readout and polls processor state on its own timer.

    Member order is destruction order, reversed: every attachment is declared after the control it
    binds, so it is gone before that control. Controls, keyboard, meter, browser and pop-ups are
    added to this class where the comments below mark their places. */
class KivScalableComponent : public juce::Component,
                             public juce::Button::Listener,
                             public juce::Timer
{
public:
    static constexpr int designWidth = 1195;
    static constexpr int designHeightWithKeyboard = 650;
    static constexpr int designHeightWithoutKeyboard = 477;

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
    static juce::Rectangle<int> titleBox() { return { 18, -5, 380, 30 }; }

private:
    juce::ColourGradient backgroundGradient;
    juce::Colour backgroundColour{ 0xff1a1a1b };
    std::unique_ptr<KivDisplay> display;
    // keyboard strip, meter and the panel controls go here, in that order.
    juce::Label tuningStatusLabel;
    bool keyboardVisible = true;
    KivCore& processor;
    int tickCounter = 0;
    // browser bridge, browser, MPE settings, calibration dialog, calibration buttons, the effects
    // section and the attachments of the panel controls go here, in that order.
    juce::Colour tickColour{ 0xff888888 };
    juce::Image overlayImage;
    PanelLayout layout;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivScalableComponent)
};
