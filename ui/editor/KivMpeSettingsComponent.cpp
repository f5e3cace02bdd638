/*
 * Builds and runs the MPE settings pop-up. The constructor creates each control and points its
 * change callback straight at a field of the front end's settings or its lock flag. It then sizes
 * and centres the panel, loads the current values and subscribes to the front end's messages; the
 * destructor unsubscribes before anything else. show, hide and toggleShown only add or remove the
 * pop-up as a child of the front panel. Every show and every message reloads the controls without
 * notification, so a reload never writes values back.
 */
#include "ui/editor/KivMpeSettingsComponent.h"

#include "processor/KivMpeProcessor.h"
#include "state/KivPropertiesBase.h"
#include "ui/toolkit/KivFonts.h"

// Everything is a fixed offset chained from the ON button except close and lock, which follow w.
// With w = 590, close starts at x 500 and ends at 550. Lock starts at 500 − 114 = 386 and ends at
// 496, leaving a 4-pixel gap.
KivMpeSettingsComponent::Layout KivMpeSettingsComponent::layoutFor (int w) noexcept
{
    Layout l;
    l.on = { 50, 100, 100, 80 };
    l.bipolar = l.on.translated (0, 160);
    // MPE 1 starts 20 right of ON's right edge (150 + 20 = 170) and 30 above it (y 70). Rise and
    // fall hang directly under the two mix knobs, and skew sits one more column to the right.
    l.mpe1 = { l.on.getRight() + 20, l.on.getY() - 30, 120, 160 };
    l.mpe2 = l.mpe1.translated (l.mpe1.getWidth() + 20, 0);
    l.rise = l.mpe1.translated (0, l.mpe1.getHeight());
    l.fall = l.mpe2.translated (0, l.mpe2.getHeight());
    l.skew = l.mpe2.translated (l.mpe2.getWidth() + 20, 0);
    l.close = { w - 90, 20, 50, 50 };
    l.lock = { l.close.getX() - 114, 20, 110, 50 };
    return l;
}

KivMpeSettingsComponent::KivMpeSettingsComponent (KivPropertiesBase& settingsToUse, KivMpeProcessor& mpeProcessor,
                                                  juce::Component& parentPanel, int width, int height)
    : settings (settingsToUse), mpe (mpeProcessor), parent (parentPanel)
{
    // target is captured by reference, so it must outlive the knob; here each target is a member
    // of mpe.settings. Every value change, including each step of a drag, stores the new value as
    // a float.
    const auto addKnob = [this] (std::unique_ptr<KivMpeSliderComponent>& knob, const char* caption, RelaxedAtomic<float>& target)
    {
        knob = std::make_unique<KivMpeSliderComponent> (caption);
        auto* k = knob.get();
        k->onValueChange = [k, &target]
        { target = (float) k->getValue(); };
        addAndMakeVisible (*k);
    };

    addKnob (mpe1Knob, "MPE 1\nPRESSURE\nTIMBRE MIX", mpe.settings.crossfade1);
    addKnob (mpe2Knob, "MPE 2\nPRESSURE\nTIMBRE MIX", mpe.settings.crossfade2);
    addKnob (riseKnob, "RISE\nSPEED", mpe.settings.rise);
    addKnob (fallKnob, "FALL\nSPEED", mpe.settings.fall);

    bipolarButton = std::make_unique<KivMpeButtonComponent> ("BIPOLAR\nTIMBRE", false);
    bipolarButton->onClick = [this]
    { mpe.settings.bipolarTimbre = bipolarButton->getToggleState(); };
    addAndMakeVisible (*bipolarButton);

    skewKnob = std::make_unique<KivSkewKnobComponent> ("PRESSURE\nSKEW");
    skewKnob->onValueChange = [this]
    { mpe.settings.pressureScale = (float) skewKnob->getValue(); };
    addAndMakeVisible (*skewKnob);

    onButton = std::make_unique<KivMpeButtonComponent> ("ON", false);
    onButton->onClick = [this]
    { switchMpe (onButton->getToggleState()); };
    addAndMakeVisible (*onButton);

    closeButton = std::make_unique<KivMpeButtonComponent> ("X", true);
    closeButton->onClick = [this]
    {
        // The state is cleared inside the press's own callback. The release then finds the button
        // already off and sends nothing, so hide runs once per click.
        closeButton->setToggleState (false, juce::dontSendNotification);
        hide();
    };
    addAndMakeVisible (*closeButton);

    lockButton = std::make_unique<KivMpeButtonComponent> ("LOCK", false);
    // The lock is not part of a program, so a refresh leaves it; it only starts from the front end's flag.
    lockButton->setToggleState (mpe.settingsLocked.load(), juce::dontSendNotification);
    lockButton->onClick = [this]
    { mpe.settingsLocked.store (lockButton->getToggleState()); };
    addAndMakeVisible (*lockButton);

    // The first centre is the design size times the stored default scale, halved. For example,
    // width 1000 at scale 0.8 gives x = 800 / 2 = 400. resized re-centres later once the parent
    // has a size.
    setSize (panelWidth, panelHeight);
    const float d = settings.defaultUiScale;
    setCentrePosition ((int) ((float) width * d) / 2, (int) ((float) height * d) / 2);
    // The controls are filled before listening starts, so no message is needed to show the current
    // values.
    refreshFromMpeProcessor();
    mpe.addActionListener (this);
}

KivMpeSettingsComponent::~KivMpeSettingsComponent()
{
    // Unsubscribes first, so a late message cannot refresh controls that are being destroyed. The
    // controls are then released in the reverse of their creation order.
    mpe.removeActionListener (this);
    lockButton.reset();
    closeButton.reset();
    skewKnob.reset();
    bipolarButton.reset();
    fallKnob.reset();
    riseKnob.reset();
    mpe2Knob.reset();
    mpe1Knob.reset();
    onButton.reset();
}

void KivMpeSettingsComponent::switchMpe (bool on)
{
    // Requests only: the audio thread switches the instrument and ends the notes at its next block.
    if (on)
        mpe.setupMpeZone (mpe.settings.masterBendRange);
    else
        mpe.requestLegacyMode();

    // The enabled callback is optional and is skipped when empty.
    if (mpe.mpeEnabledCallback)
        mpe.mpeEnabledCallback (on);

    // Every switch, on or off, also asks for all notes to be released.
    mpe.requestReleaseAllNotes();
}

void KivMpeSettingsComponent::show()
{
    parent.addAndMakeVisible (this);
    // false raises the pop-up above the panel's other children without taking keyboard focus.
    toFront (false);
    refreshFromMpeProcessor();
}

void KivMpeSettingsComponent::hide()
{
    // Removes the pop-up only when this panel is its parent, so a repeated hide, or a hide before
    // any show, does nothing.
    if (isShownOnPanel())
        parent.removeChildComponent (this);
}

void KivMpeSettingsComponent::toggleShown()
{
    if (isShownOnPanel())
        hide();
    else
        show();
}

void KivMpeSettingsComponent::refreshFromMpeProcessor()
{
    const auto& s = mpe.settings;
    // ON reflects the requested mode, which the audio thread may not have applied yet.
    onButton->setToggleState (mpe.isMpeRequested(), juce::dontSendNotification);
    mpe1Knob->setValue (s.crossfade1, juce::dontSendNotification);
    mpe2Knob->setValue (s.crossfade2, juce::dontSendNotification);
    riseKnob->setValue (s.rise, juce::dontSendNotification);
    fallKnob->setValue (s.fall, juce::dontSendNotification);
    bipolarButton->setToggleState (s.bipolarTimbre, juce::dontSendNotification);
    skewKnob->setValue (s.pressureScale, juce::dontSendNotification);
}

void KivMpeSettingsComponent::actionListenerCallback (const juce::String&)
{
    // The message text is ignored: any message from the front end triggers a full reload.
    refreshFromMpeProcessor();
}

void KivMpeSettingsComponent::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    g.setColour (juce::Colour (0xff232323));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 10.0f);
    g.setColour (juce::Colour (0xff666666));
    // The border is inset by one pixel and clamped at zero, so a panel narrower than 2 pixels
    // still gets a non-negative rectangle.
    g.drawRoundedRectangle (1.0f, 1.0f, juce::jmax (0.0f, w - 2.0f), juce::jmax (0.0f, h - 2.0f), 10.0f, 1.0f);

    g.setColour (juce::Colour (KivMpeSliderComponent::lightColour));
    g.setFont (makeFont (40.0f, false, defaultTypefaceName));
    // The title starts 50 in, level with ON's left edge.
    g.drawFittedText ("MPE SETTINGS", juce::Rectangle<int> (50, 20, getWidth(), 60), juce::Justification::topLeft, 2);
}

void KivMpeSettingsComponent::resized()
{
    // The transform is honoured, so the scaled pop-up is centred on the panel as seen.
    if (parent.getWidth() > 0 && parent.getHeight() > 0)
        setCentrePosition (parent.getWidth() / 2, parent.getHeight() / 2);

    const auto l = layoutFor (getWidth());
    onButton->setBounds (l.on);
    bipolarButton->setBounds (l.bipolar);
    mpe1Knob->setBounds (l.mpe1);
    mpe2Knob->setBounds (l.mpe2);
    riseKnob->setBounds (l.rise);
    fallKnob->setBounds (l.fall);
    skewKnob->setBounds (l.skew);
    // A double-click returns the skew knob to 0.5.
    skewKnob->setDoubleClickReturnValue (true, 0.5);
    closeButton->setBounds (l.close);
    lockButton->setBounds (l.lock);
}
