#include <cstdlib>

#include <gtest/gtest.h>

#include "engine/SynthEngine.h"
#include "support/MessageLoop.h"
#include "support/UiFixture.h"
#include "support/VirtualDisplay.h"
#include "ui/editor/KivMpeSettingsComponent.h"
#include "ui/editor/KivScalableComponent.h"
#include "ui/editor/PanelControlSpec.h"
#include "ui/editor/ServiceControlDialog.h"

namespace
{

using MessageLoop::pumpUntil;

/** The front panel with its two pop-ups in a real window; the pop-ups are opened by the panel's
    own buttons. */
class PopupsInAWindow : public UiFixture
{
protected:
    void SetUp() override
    {
        if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
            return;
        VirtualDisplay::ignoreXErrors();
        panel = std::make_unique<KivScalableComponent> (processor(), nullptr);
        panel->setSize (1195, 650);
        panel->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        panel->setVisible (true);
        mpePanel = panel->getMpeSettings();
        dialog = panel->getCalibrationDialog();
        pumpUntil ([this]
                   { return panel->isShowing(); },
                   3000);
    }

    void TearDown() override
    {
        if (panel != nullptr && panel->isOnDesktop())
            panel->removeFromDesktop();
        panel.reset();
    }

    void renderBlock (const juce::MidiBuffer& events)
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi (events);
        processor().processBlock (buffer, midi);
    }

    /** Clicks whatever the panel has at the centre of the control with this key. */
    void clickOnPanel (const juce::String& key)
    {
        auto* target = panel->getComponentAt (panel->findControl (key)->getBounds().getCentre());
        ASSERT_EQ (target, panel->findControl (key));
        click (*target);
    }

    std::unique_ptr<KivScalableComponent> panel;
    KivMpeSettingsComponent* mpePanel = nullptr;
    ServiceControlDialog* dialog = nullptr;
};
} // namespace

TEST_F (PopupsInAWindow, HeldNoteLightsItsRowWithinTheRefreshPeriod)
{
    LUMORA_NEED_DISPLAY();
    processor().setRateAndBufferSizeDetails (48000.0, 256);
    processor().prepareToPlay (48000.0, 256);
    clickOnPanel (PanelControls::voiceTuningKey);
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
    {
        if (k != lit)
        {
            EXPECT_FALSE (dialog->getRow (k)->isHighlighted()) << k;
        }
    }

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
    clickOnPanel (PanelControls::mpeSettingsKey);
    ASSERT_TRUE (mpePanel->isShowing());
    auto& rise = mpePanel->getRiseKnob();
    auto& fall = mpePanel->getFallKnob();
    rise.setValue (0.5, juce::dontSendNotification);
    fall.setValue (0.5, juce::dontSendNotification);

    // The pointer is moved again by a pixel every 100 ms until the knob has seen it: a move made while
    // the window was still settling can go unnoticed.
    const auto riseCentre = rise.getScreenBounds().getCentre();
    int polls = 0;
    ASSERT_TRUE (pumpUntil ([&]
                            {
                                if (rise.isMouseOver (false))
                                    return true;
                                if (polls++ % 20 == 0)
                                    juce::Desktop::setMousePosition (riseCentre.translated (0, (polls / 20) % 2));
                                return false;
                            },
                            4000));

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
