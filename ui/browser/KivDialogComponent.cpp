/*
 * A question drawn over its whole parent. The constructor makes one button per answer and attaches
 * itself to the parent at full size. resized centres the box and lays the buttons along its
 * bottom. A pressed answer reports its index through onResult, then detaches the dialog unless the
 * callback already removed it.
 */
#include "ui/browser/KivDialogComponent.h"

#include "ui/toolkit/KivFonts.h"

KivDialogComponent::KivDialogComponent (juce::Component& parent, juce::String text, int width, int height, float fontHeight,
                                        const juce::StringArray& answers)
    : dialogParent (parent), message (std::move (text)), boxWidth (width), boxHeight (height), textHeight (fontHeight),
      answerButtonHeight ((int) (fontHeight * 2.4f))
{
    for (const auto& answer : answers)
    {
        auto* button = answerButtons.add (new KivButton (answer, true));
        button->addListener (this);
        button->textHeight = textHeight;
        addAndMakeVisible (button);
    }
    setBounds (0, 0, parent.getWidth(), parent.getHeight());
    parent.addAndMakeVisible (this);
}

KivDialogComponent::~KivDialogComponent()
{
    onResult = nullptr;
    while (! answerButtons.isEmpty())
        answerButtons.removeLast();
}

void KivDialogComponent::resized()
{
    box = { (getWidth() - boxWidth) / 2, (getHeight() - boxHeight) / 2, boxWidth, boxHeight };
    const auto k = answerButtons.size();
    if (k == 0)
        return;
    // The box width is shared equally: 300 pixels and 3 answers give 100 each, drawn 99 wide so a
    // one-pixel gap separates them; any truncated remainder stays empty at the right.
    const auto w = (int) ((float) boxWidth / (float) k);
    for (int i = 0; i < k; ++i)
        answerButtons[i]->setBounds (box.getX() + i * w, box.getBottom() - answerButtonHeight, w - 1, answerButtonHeight);
}

void KivDialogComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0x66000000));
    g.setColour (juce::Colour (0xff121212));
    g.fillRoundedRectangle (box.toFloat(), 1.0f);

    g.setColour (juce::Colour (0xffaaaaaa));
    g.setFont (makeFont (textHeight, false, defaultTypefaceName));
    // The text area is at least 80 by 80 pixels before 40 is taken from each side.
    auto textArea = box.withWidth (std::max (80, box.getWidth())).withHeight (std::max (80, box.getHeight())).reduced (40);
    g.drawFittedText (message, textArea, juce::Justification::centredTop, 4);
}

void KivDialogComponent::buttonClicked (juce::Button* button)
{
    if (! button->getToggleState())
        return;

    int index = -1;
    for (int i = 0; i < answerButtons.size(); ++i)
        if (answerButtons[i] == button)
            index = i;

    // The answer may replace this dialog; nothing of it is touched after that.
    juce::Component::SafePointer<KivDialogComponent> self (this);
    if (onResult != nullptr)
    {
        // A copy is called, so the function stays alive even if the callback reassigns onResult or
        // deletes the dialog.
        auto callback = onResult;
        callback (index);
    }
    if (self != nullptr)
        dialogParent.removeChildComponent (this);
}
