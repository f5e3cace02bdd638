/*
 * Shows one calibration row per voice-tuning set of the engine, up to twelve, and joins the panel
 * as a child only while shown. The 60 ms timer runs from construction to destruction but re-reads
 * the sets into the rows only while the dialog is showing. RANDOM writes new values into the sets
 * and refreshes at once. Rows become children on the first layout, not at construction.
 */
#include "ui/editor/ServiceControlDialog.h"

#include "engine/SynthEngine.h"
#include "engine/VoiceTuningList.h"
#include "processor/KivCore.h"
#include "ui/toolkit/KivFonts.h"

ServiceControlDialog::ServiceControlDialog (juce::Component& parentPanel, KivCore& core)
    : processor (core), parent (parentPanel)
{
    title.setText ("Voice Calibration", juce::dontSendNotification);
    addAndMakeVisible (title);

    randomButton = std::make_unique<KivButton> ("RANDOM", true);
    randomButton->setToggleState (false, juce::dontSendNotification);
    // Momentary: acts on the press only, so a click randomises once.
    randomButton->onClick = [this]
    {
        if (randomButton->getToggleState())
            randomize();
    };
    addAndMakeVisible (*randomButton);

    amountKnob = std::make_unique<KivKnobComponent>();
    amountKnob->setName ("AMOUNT");
    amountKnob->setRange (0.0, 1.0, 0.0000001);
    amountKnob->setMouseDragSensitivity (200);
    amountKnob->setValue (defaultAmount, juce::sendNotificationAsync);
    addAndMakeVisible (*amountKnob);

    okButton = std::make_unique<KivButton> ("OK", true);
    okButton->onClick = [this]
    {
        // Acts only when the button reports itself on after the click.
        if (okButton->getToggleState())
            hide();
    };
    addAndMakeVisible (*okButton);

    auto& list = tunings();
    // Rows are filled from index 0 without gaps, with row i getting number i + 1, so getNumRows is
    // also the count of leading rows; sets beyond maxRows get no row.
    for (int i = 0; i < juce::jmin ((int) list.items.size(), maxRows); ++i)
        rows[(size_t) i] = std::make_unique<ServiceControlEntry> (i + 1, list.items[(size_t) i]);

    setOpaque (true);
    startTimer (refreshMilliseconds);
}

ServiceControlDialog::~ServiceControlDialog()
{
    // The timer stops first, so no callback reaches a row while it is being released.
    stopTimer();
    okButton.reset();
    randomButton.reset();
    amountKnob.reset();
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        it->reset();
}

VoiceTuningList& ServiceControlDialog::tunings() noexcept
{
    return processor.getSynthEngine().getEngineState().voiceTunings;
}

int ServiceControlDialog::getNumRows() const noexcept
{
    int n = 0;
    for (const auto& row : rows)
        n += row != nullptr ? 1 : 0;
    return n;
}

void ServiceControlDialog::show()
{
    parent.addAndMakeVisible (this);
    toFront (false);
    // Refreshed at once so the rows are current before the first timer tick.
    refreshRows();
}

void ServiceControlDialog::hide()
{
    if (isShownOnPanel())
        parent.removeChildComponent (this);
    // Hiding also makes isShowing false, so the timer then leaves the rows alone.
    setVisible (false);
}

void ServiceControlDialog::refreshRows()
{
    for (auto& row : rows)
        if (row != nullptr)
            row->refreshFromVoiceTuning();
}

void ServiceControlDialog::randomize()
{
    randomizeVoiceTunings (tunings(), (float) amountKnob->getValue());
    refreshRows();
}

void ServiceControlDialog::timerCallback()
{
    if (isShowing())
        refreshRows();
}

void ServiceControlDialog::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff161616));

    const auto k = amountKnob->getBounds();
    g.setColour (juce::Colour (0xff888888));
    g.setFont (makeFont (11.0f, false, defaultTypefaceName));
    // The caption box is centred under the knob and 40 px wider than it. With the knob 40 px wide
    // at x = w - 164, the text spans x = w - 184 to w - 104.
    g.drawText (amountKnob->getName(), juce::Rectangle<int> (k.getX() - 20, k.getBottom() + 2, k.getWidth() + 40, 10),
                juce::Justification::centred, false);
}

void ServiceControlDialog::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    title.setBounds (40, 8, 500, 50);
    randomButton->setBounds (w - 104, 8, 80, 50);
    amountKnob->setBounds (randomButton->getX() - 60, 5, 40, 40);

    const int n = getNumRows();
    if (n == 0)
        return;

    // Each row gets an equal share of the height below 68 px and starts at 66 + k * (r + 1),
    // leaving 1 px between rows. For example, h = 500 with 12 rows gives r = 36 and rows at 66,
    // 103, 140 and so on.
    const int r = (h - 68) / n;
    for (int k = 0; k < n; ++k)
    {
        auto& row = *rows[(size_t) k];
        row.setBounds (0, 66 + k * (r + 1), w, r);
        // The check keeps repeated layouts from adding a row twice.
        if (row.getParentComponent() != this)
            addAndMakeVisible (row);
    }
}
