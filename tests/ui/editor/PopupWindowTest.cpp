#include <cstdlib>

#include <gtest/gtest.h>

#include "engine/SynthEngine.h"
#include "support/MessageLoop.h"
#include "support/UiFixture.h"
#include "support/VirtualDisplay.h"
#include "ui/editor/KivMpeSettingsComponent.h"
#include "ui/editor/ServiceControlDialog.h"

namespace
{

using MessageLoop::pumpUntil;

/** Both pop-ups over a stand-in front panel in a real window. */
class PopupsInAWindow : public UiFixture
{
protected:
    void SetUp() override
    {
        if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
            return;
        VirtualDisplay::ignoreXErrors();
        panel.setSize (1195, 650);
        panel.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        panel.setVisible (true);
        mpePanel = std::make_unique<KivMpeSettingsComponent> (processor().getProperties(), processor().getMpeProcessor(), panel, 1195, 650);
        mpePanel->setTransform (juce::AffineTransform::scale (0.8f));
        dialog = std::make_unique<ServiceControlDialog> (panel, processor());
        dialog->setBounds (0, 41, 1195, 436);
        pumpUntil ([this]
                   { return panel.isShowing(); },
                   3000);
    }

    void TearDown() override
    {
        dialog.reset();
        mpePanel.reset();
        if (panel.isOnDesktop())
            panel.removeFromDesktop();
    }

    void renderBlock (const juce::MidiBuffer& events)
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi (events);
        processor().processBlock (buffer, midi);
    }

    juce::Component panel;
    std::unique_ptr<KivMpeSettingsComponent> mpePanel;
    std::unique_ptr<ServiceControlDialog> dialog;
};
} // namespace

TEST_F (PopupsInAWindow, EachPopUpOpensAndClosesOverThePanel)
{
    LUMORA_NEED_DISPLAY();
    ASSERT_TRUE (panel.isShowing());

    mpePanel->toggleShown();
    EXPECT_TRUE (mpePanel->isShowing());
    EXPECT_EQ (panel.getIndexOfChildComponent (mpePanel.get()), panel.getNumChildComponents() - 1) << "on top";
    mpePanel->toggleShown();
    EXPECT_FALSE (mpePanel->isShowing());

    dialog->toggleShown();
    EXPECT_TRUE (dialog->isShowing());
    dialog->toggleShown();
    EXPECT_FALSE (dialog->isShowing());
}

TEST_F (PopupsInAWindow, HeldNoteLightsItsRowWithinTheRefreshPeriod)
{
    LUMORA_NEED_DISPLAY();
    processor().setRateAndBufferSizeDetails (48000.0, 256);
    processor().prepareToPlay (48000.0, 256);
    dialog->toggleShown();
    ASSERT_TRUE (dialog->isShowing());
    for (int k = 0; k < dialog->getNumRows(); ++k)
        ASSERT_FALSE (dialog->getRow (k)->isHighlighted()) << k;

    juce::MidiBuffer on;
    on.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    renderBlock (on);
    int lit = -1;
    for (int k = 0; k < 6; ++k)
        if (processor().getSynthEngine().getEngineState().voiceTunings.items[(size_t) k].active)
            lit = k;
    ASSERT_GE (lit, 0) << "a voice took a calibration set";

    // Nothing here refreshes the rows: only the dialog's own timer, every refresh period, does.
    // (The wait is generous for a loaded test machine; the period itself is checked, not timed.)
    EXPECT_EQ (dialog->getRefreshInterval(), ServiceControlDialog::refreshMilliseconds);
    EXPECT_TRUE (pumpUntil ([&]
                            { return dialog->getRow (lit)->isHighlighted(); },
                            2000));
    for (int k = 0; k < dialog->getNumRows(); ++k)
        if (k != lit)
            EXPECT_FALSE (dialog->getRow (k)->isHighlighted()) << k;

    juce::MidiBuffer off;
    off.addEvent (juce::MidiMessage::noteOff (1, 60), 0);
    renderBlock (off);
    EXPECT_TRUE (pumpUntil ([&]
                            { return ! dialog->getRow (lit)->isHighlighted(); },
                            1000));
}

TEST_F (PopupsInAWindow, WheelTurnsOnlyTheKnobUnderThePointer)
{
    LUMORA_NEED_DISPLAY();
    mpePanel->show();
    ASSERT_TRUE (mpePanel->isShowing());
    auto& rise = mpePanel->getRiseKnob();
    auto& fall = mpePanel->getFallKnob();
    rise.setValue (0.5, juce::dontSendNotification);
    fall.setValue (0.5, juce::dontSendNotification);

    const auto riseCentre = rise.getScreenBounds().getCentre();
    juce::Desktop::setMousePosition (riseCentre);
    ASSERT_TRUE (pumpUntil ([&]
                            { return rise.isMouseOver (false); },
                            2000));

    juce::MouseWheelDetails wheel{};
    wheel.deltaY = 0.5f;
    const auto event = [] (juce::Component& c)
    { return UiFixture::mouseAt (c, UiFixture::centreOf (c)); };
    rise.mouseWheelMove (event (rise), wheel);
    fall.mouseWheelMove (event (fall), wheel);
    EXPECT_GT (rise.getValue(), 0.5);
    EXPECT_DOUBLE_EQ (fall.getValue(), 0.5);
    EXPECT_FLOAT_EQ (processor().getMpeProcessor().settings.rise, (float) rise.getValue());
}
