/*
 * The plugin editor hosts a panel laid out at a fixed design size and scaled by an affine
 * transform, plus a button that shows or hides the on-screen keyboard. Every open editor in the
 * process is tracked, so the process-wide default look-and-feel can pass to a surviving editor
 * when its owner closes. The window size follows the stored scale at construction and on keyboard
 * toggles. User resizing is debounced by a timer that derives the scale from the width and stores
 * it.
 */
#include "ui/editor/KivComponent.h"

#include "processor/KivCore.h"
#include "processor/ParameterIds.h"
#include "state/KivPropertiesBase.h"
#include "state/StrictNumber.h"
#include "ui/browser/PresetBrowser.h"

namespace
{
// Editors of every instance in this process, oldest first. Message thread only.
juce::Array<KivComponent*>& openEditors()
{
    // A function-local static, created on first use and shared by every instance in the process.
    static juce::Array<KivComponent*> editors;
    return editors;
}

constexpr int designWidth = KivScalableComponent::designWidth;
} // namespace

KivComponent::KivComponent (KivCore& core)
    : juce::AudioProcessorEditor (core),
      settings (core.getProperties())
{
    lookAndFeel = std::make_unique<KivLookAndFeel>();
    // Each new editor becomes the process default; the destructor hands the role back.
    juce::LookAndFeel::setDefaultLookAndFeel (lookAndFeel.get());
    setLookAndFeel (lookAndFeel.get());
    openEditors().add (this);

    // Another instance may have saved since this one last looked.
    settings.reloadSettings();

    const std::pair<int, juce::uint32> colours[] = {
        { juce::PopupMenu::highlightedBackgroundColourId, 0x80000000 },
        { juce::Label::textColourId, 0x99a0a0a0 },
        { juce::TableHeaderComponent::highlightColourId, 0xff262323 },
        { juce::TableHeaderComponent::textColourId, 0xffaaaaaa },
        { juce::PopupMenu::backgroundColourId, 0xff262323 },
        { juce::PopupMenu::textColourId, 0xffaaaaaa },
        { juce::ResizableWindow::backgroundColourId, 0xff1c1c1e },
        { juce::ComboBox::backgroundColourId, 0xff121212 },
        { juce::ComboBox::textColourId, 0xffaaaaaa },
        { juce::ListBox::backgroundColourId, 0xff121212 },
        { juce::ListBox::textColourId, 0xffaaaaaa },
        { juce::ToggleButton::tickColourId, 0xff77ff77 },
        { juce::ToggleButton::textColourId, 0xffaaaaaa },
        { juce::TextButton::textColourOnId, 0xffaaffaa },
        { juce::TextButton::textColourOffId, 0xffaaaaaa },
        { juce::TextButton::buttonColourId, 0xff888888 },
        { juce::TextButton::buttonOnColourId, 0xff888888 },
        { juce::TextEditor::backgroundColourId, 0x00000000 },
        { juce::TextEditor::textColourId, 0xffaaaaaa },
        { juce::TextEditor::highlightColourId, 0x00262323 },
        { juce::TextEditor::highlightedTextColourId, 0xffaaaaaa },
        { juce::TextEditor::focusedOutlineColourId, 0x22aaaaaa },
    };
    for (const auto& [id, argb] : colours)
        lookAndFeel->setColour (id, juce::Colour (argb));

    panel = std::make_unique<KivScalableComponent> (core, this);
    // The panel keeps design coordinates; only its transform changes with the scale.
    panel->setSize (designWidth, KivScalableComponent::designHeightWithKeyboard);
    setResizable (true, true);
    addAndMakeVisible (*panel);

    const auto keyboardShown = settings.getUserSettings().getBoolValue (ParameterIds::keyboardvisible, false);

    keyboardButton = std::make_unique<KivTextButtonComponent> ("HIDE KEYB", false);
    // Toggled on means hidden. The "HIDE KEYB" text is replaced by resizeForKeyboard below.
    keyboardButton->setToggleState (! keyboardShown, juce::dontSendNotification);
    panel->addAndMakeVisible (*keyboardButton);
    keyboardButton->addListener (this);

    setResizeLimits (298, 162, 2000, 2000);
    resizeForKeyboard (keyboardShown ? KivScalableComponent::designHeightWithKeyboard
                                     : KivScalableComponent::designHeightWithoutKeyboard);

    settingsCheck.startTimer (settingsCheckMilliseconds);
}

KivComponent::~KivComponent()
{
    // Both timers stop before any member they touch is destroyed.
    stopTimer();
    settingsCheck.stopTimer();
    keyboardButton->removeListener (this);

    // Detach the look-and-feel before it goes. If it is the process default, hand that role to the
    // newest editor still open, so another instance keeps drawing with the embedded fonts.
    openEditors().removeFirstMatchingValue (this);
    setLookAndFeel (nullptr);
    // Only when this editor's look-and-feel is the default: it passes to the newest editor still
    // open, or to none when this was the last.
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == lookAndFeel.get())
        juce::LookAndFeel::setDefaultLookAndFeel (openEditors().isEmpty() ? nullptr : openEditors().getLast()->lookAndFeel.get());

    // The button goes first, while its parent panel still exists.
    keyboardButton.reset();
    panel.reset();
}

float KivComponent::storedScale()
{
    // The file may have been edited or damaged. Only a number the scale setter could have stored is
    // taken: the nearest limit of anything else would open an editor too small to use or many
    // screens wide.
    const auto stored = StrictNumber::wholeDouble (settings.getUserSettings().getValue (settings.scaleKey).toStdString());
    // For example, text that is not a whole number, or "10", which is out of range, gives the
    // default rather than the nearest limit.
    if (! stored.has_value())
        return settings.defaultUiScale;
    const auto scale = (float) *stored;
    return scale >= 0.1f && scale <= 6.0f ? scale : settings.defaultUiScale;
}

void KivComponent::resizeForKeyboard (int height)
{
    keyboardButton->setText (keyboardButton->getToggleState() ? "SHOW KEYB" : "HIDE KEYB");

    const auto s = storedScale();
    panel->setKeyboardVisible (settings.getUserSettings().getBoolValue (ParameterIds::keyboardvisible, false));

    if (auto* sizeLimits = getConstrainer())
        sizeLimits->setFixedAspectRatio (juce::jmax (0.0, (double) designWidth / (double) height));

    // The window is the design size times s, while the panel stays at design size and is scaled by
    // the transform to fill it.
    setSize ((int) ((float) designWidth * s), (int) ((float) height * s));
    panel->setSize (designWidth, height);
    panel->setTransform (juce::AffineTransform::scale (s));
}

void KivComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff121212));
}

void KivComponent::resized()
{
    // Continuous resizing keeps pushing the rescale back until 100 ms after the last change.
    startTimer (100);
}

void KivComponent::timerCallback()
{
    stopTimer();
    // The scale is derived from the width alone; the aspect limit keeps the height in step.
    const auto s = (float) getWidth() * widthToScale;
    settings.setUiScale (s);
    panel->setTransform (juce::AffineTransform::scale (s));
    // Placed in panel coordinates, so the panel's transform scales the button with everything
    // else.
    keyboardButton->setBounds (232, panel->getEffectLockButtonY(), 100, 22);
}

void KivComponent::showSettingsSaveProblem()
{
    auto& bridge = getPresetBridge();
    // A pending save error is shown only when the bridge has a tell prompt.
    if (const auto problem = settings.takeSaveErrorToShow(); problem.isNotEmpty() && bridge.prompts.tell != nullptr)
        bridge.prompts.tell (problem);
}

void KivComponent::buttonClicked (juce::Button*)
{
    const auto hidden = keyboardButton->getToggleState();
    // The click has already flipped the toggle, so the stored visibility is its inverse.
    settings.setValue (ParameterIds::keyboardvisible, juce::var (! hidden).toString());

    resizeForKeyboard (hidden ? KivScalableComponent::designHeightWithoutKeyboard
                              : KivScalableComponent::designHeightWithKeyboard);
    // A 1 ms timer runs timerCallback almost at once, storing the scale and placing the button for
    // the new height.
    startTimer (1);
}
