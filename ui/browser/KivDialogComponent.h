#pragma once

#include <functional>

#include "ui/toolkit/KivButton.h"

/** A question over the whole browser with a row of answers; it stays until one is pressed. */
class KivDialogComponent : public juce::Component, private juce::Button::Listener
{
public:
    KivDialogComponent (juce::Component& parent, juce::String message, int boxWidth, int boxHeight, float textHeight,
                        const juce::StringArray& answers);
    ~KivDialogComponent() override;

    /** Called with the index of the answer pressed, before the dialog leaves its parent. */
    std::function<void (int)> onResult;

    void paint (juce::Graphics& g) override;
    void resized() override;

    const juce::String& getMessage() const noexcept { return message; }
    KivButton* getAnswerButton (int index) const noexcept { return answerButtons[index]; }

private:
    void buttonClicked (juce::Button* button) override;

    juce::Component& dialogParent;
    const juce::String message;
    const int boxWidth, boxHeight;
    juce::OwnedArray<KivButton> answerButtons;
    juce::Rectangle<int> box;
    const float textHeight;
    const int answerButtonHeight;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivDialogComponent)
};
