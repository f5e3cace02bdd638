/*
 * Tests the scalable front panel, whose controls are looked up by the keys of the panel and
 * effects row tables. open() makes it 1195 wide and 650 high with the keyboard, or 477 without,
 * unless a height is given. Checks compare each control's class, text, bounds, stacking and
 * settings with the expectation tables. They also drive controls by click, drag and host
 * automation and read parameters back through value(). timerCallback is called directly to advance
 * the status line, meter, undo icons and preset name. settle() must run before undo checks, since
 * copying the trees' state is when the undo manager records a change.
 */
#include <gtest/gtest.h>

#include "engine/MtsMaster.h"
#include "engine/SynthEngine.h"
#include "processor/ParameterIds.h"
#include "support/MessageLoop.h"
#include "support/UiFixture.h"
#include "tests/ui/editor/PanelControlExpectations.h"
#include "tests/ui/editor/PanelExpectations.h"
#include "ui/browser/PresetChooser.h"
#include "ui/browser/KivPresetBrowserComponent.h"
#include "ui/editor/KivMpeSettingsComponent.h"
#include "ui/editor/KivScalableComponent.h"
#include "ui/editor/ServiceControlDialog.h"
#include "ui/editor/PanelControlSpec.h"
#include "ui/toolkit/FilmStripKnob.h"
#include "ui/toolkit/ImageSlider.h"
#include "ui/toolkit/ImageToggleButton.h"
#include "ui/toolkit/KivComboBox.h"
#include "ui/toolkit/KivIconButtonComponent.h"
#include "ui/toolkit/KivKeyboardComponent.h"
#include "ui/toolkit/KivKnobComponent.h"
#include "ui/toolkit/KivMeterComponent.h"
#include "ui/toolkit/KivTextButtonComponent.h"
#include "ui/toolkit/PresetComponent.h"

namespace ids = ParameterIds;
namespace keys = PanelControls;

namespace
{
// Maps a class name from the expectation tables to a dynamic_cast. A name not listed here returns
// false, so a misspelt or unknown class fails the check instead of passing it.
bool isWidget (juce::Component* c, const juce::String& name)
{
    if (name == "ImageSlider")
        return dynamic_cast<ImageSlider*> (c) != nullptr;
    if (name == "FilmStripKnob")
        return dynamic_cast<FilmStripKnob*> (c) != nullptr;
    if (name == "ImageToggleButton")
        return dynamic_cast<ImageToggleButton*> (c) != nullptr;
    if (name == "KivTextButtonComponent")
        return dynamic_cast<KivTextButtonComponent*> (c) != nullptr;
    if (name == "KivIconButtonComponent")
        return dynamic_cast<KivIconButtonComponent*> (c) != nullptr;
    if (name == "KivComboBox")
        return dynamic_cast<KivComboBox*> (c) != nullptr;
    if (name == "PresetComponent")
        return dynamic_cast<PresetComponent*> (c) != nullptr;
    if (name == "KivKnobComponent")
        return dynamic_cast<KivKnobComponent*> (c) != nullptr;
    return false;
}

// MTS master whose presence and scale name the test sets directly. It answers in equal
// temperament, 440 × 2^((note − 69) / 12), so note 81 gives 880 Hz.
class FakeMaster : public MtsMaster
{
public:
    void registerClient() override {}
    void deregisterClient() override {}
    bool hasMaster() const override { return present; }
    double noteFrequency (int note, int) const override { return 440.0 * std::pow (2.0, (note - 69) / 12.0); }
    const char* scaleName() const override { return name; }
    bool present = true;
    const char* name = "Foo";
};

// Counts the parameter-change callbacks the processor sends its listeners, the notices a host
// would receive.
struct HostChangeCounter : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++changes; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    int changes = 0;
};
} // namespace

class KivScalableComponentTest : public UiFixture
{
protected:
    // The keyboard flag also picks the default height: 650 with the keyboard shown, 477 without.
    // Any positive height overrides it.
    std::unique_ptr<KivScalableComponent> open (bool keyboardShown = true, int height = -1)
    {
        auto panel = std::make_unique<KivScalableComponent> (processor(), nullptr);
        panel->setVisible (true);
        panel->setKeyboardVisible (keyboardShown);
        panel->setSize (1195, height > 0 ? height : (keyboardShown ? 650 : 477));
        return panel;
    }

    float value (const juce::String& id)
    {
        // Reads the normalised 0–1 value through the base AudioProcessorParameter interface.
        return static_cast<juce::AudioProcessorParameter*> (processor().getParams().getParameter (id))->getValue();
    }

    void setFromHost (const juce::String& id, float normalised)
    {
        // Goes through setValueNotifyingHost, the path host automation takes to reach the panel.
        processor().getParams().getParameter (id)->setValueNotifyingHost (normalised);
    }

    static void pumpMessages (int ms = 30) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    /** Runs what the controls have queued, then has the parameter trees copy pending values into
        their state, as their timer does: that is when the undo manager records them. */
    void settle()
    {
        // runQueued must report success. Either tree may be null, so each is checked before
        // copyState.
        EXPECT_TRUE (MessageLoop::runQueued());
        auto& params = processor().getParams();
        for (auto* tree : { params.treeState.get(), params.treeStateNoHost.get() })
            if (tree != nullptr)
                tree->copyState();
    }

    // The undo manager held by the parameters, whose history the undo tests clear and query.
    juce::UndoManager& undo() { return processor().getParams().undoManager; }
};

TEST_F (KivScalableComponentTest, EveryControlHasItsClassTextAndMomentaryFlag)
{
    auto panel = open();
    // The row table and its expectations are index-aligned, so their sizes must match before
    // pairing them.
    const auto& rows = keys::panelRows();
    const auto& expected = expectedPanelControls();
    ASSERT_EQ (rows.size(), expected.size());
    for (size_t i = 0; i < rows.size(); ++i)
    {
        SCOPED_TRACE ("row " + juce::String (i + 1) + " " + rows[i].key);
        auto* control = panel->findControl (rows[i].key);
        ASSERT_NE (control, nullptr);
        EXPECT_TRUE (isWidget (control, expected[i].widget));
        // Text and the momentary flag are checked only for text buttons. Other classes carry
        // neither.
        if (auto* text = dynamic_cast<KivTextButtonComponent*> (control))
        {
            EXPECT_EQ (text->getText(), juce::String (expected[i].text));
            EXPECT_EQ (text->isMomentary(), expected[i].momentary);
        }
        // Every row's control is a direct child of the panel, not of some group inside it.
        EXPECT_EQ (control->getParentComponent(), panel.get());
    }
    // Effects controls are only checked for their class.
    for (size_t i = 0; i < keys::effectsRows().size(); ++i)
    {
        auto* control = panel->findControl (keys::effectsRows()[i].key);
        ASSERT_NE (control, nullptr);
        EXPECT_TRUE (isWidget (control, expectedEffectsControls()[i].widget)) << keys::effectsRows()[i].key;
    }
    auto* vt = dynamic_cast<KivTextButtonComponent*> (panel->findControl (keys::voiceTuningKey));
    ASSERT_NE (vt, nullptr);
    EXPECT_EQ (vt->getText(), "VT");
    EXPECT_EQ (dynamic_cast<KivTextButtonComponent*> (panel->findControl (keys::calibrationLockKey))->getText(), "LOCK");
    // The hot spot over the "MPE" button is fully transparent, yet a later test shows it still
    // takes clicks.
    EXPECT_EQ (panel->findControl (keys::mpeSettingsKey)->getAlpha(), 0.0f);
    auto* transpose = dynamic_cast<juce::ComboBox*> (panel->findControl (ids::keytranspose));
    // Twenty-five transpose entries, the first reading "-12". Item IDs are index + 1, so index 24
    // has ID 25.
    ASSERT_EQ (transpose->getNumItems(), 25);
    EXPECT_EQ (transpose->getItemText (0), "-12");
    EXPECT_EQ (transpose->getItemId (24), 25);
}

TEST_F (KivScalableComponentTest, EveryRectangleInBothArrangements)
{
    for (bool shown : { true, false })
    {
        auto panel = open (shown);
        for (auto& row : expectedPanelBounds())
        {
            SCOPED_TRACE (juce::String (row.key) + (shown ? " shown" : " hidden"));
            auto* c = panel->findControl (row.key);
            ASSERT_NE (c, nullptr);
            const auto want = shown ? row.shown : row.hidden;
            // An empty rectangle in the table means no expected bounds for that arrangement, so
            // the control is skipped there.
            if (! want.isEmpty())
            {
                EXPECT_EQ (c->getBounds(), want);
            }
        }
        // The keyboard and the manual LFO trigger are visible only in the arrangement with the
        // keyboard.
        EXPECT_EQ (panel->findControl (keys::keyboardKey)->isVisible(), shown);
        EXPECT_EQ (panel->findControl (ids::lfomanualtriggeractive)->isVisible(), shown);
    }
}

TEST_F (KivScalableComponentTest, LayingOutTwiceGivesTheSameBoundsAndChildren)
{
    auto panel = open();
    // Bounds are recorded by child index, so a later layout must keep both the child count and the
    // order.
    std::vector<juce::Rectangle<int>> before;
    for (auto* child : panel->getChildren())
        before.push_back (child->getBounds());
    const auto childCount = panel->getNumChildComponents();
    const auto mpeBefore = panel->getMpeSettings()->getBounds();
    const auto sameAsFirst = [&]
    {
        // An ASSERT inside this lambda returns only from the lambda, so the loop below never runs
        // on a count mismatch.
        ASSERT_EQ (panel->getNumChildComponents(), childCount);
        for (int i = 0; i < childCount; ++i)
            EXPECT_EQ (panel->getChildComponent (i)->getBounds(), before[(size_t) i]) << i;
        EXPECT_EQ (panel->getMpeSettings()->getBounds(), mpeBefore);
    };

    panel->resized();
    sameAsFirst();

    // A round trip through the other arrangement and a taller window leaves nothing stretched or moved.
    panel->setKeyboardVisible (false);
    panel->setSize (1195, 477);
    panel->setKeyboardVisible (true);
    panel->setSize (1195, 800);
    panel->setSize (1195, 650);
    sameAsFirst();
}

TEST_F (KivScalableComponentTest, TallerWindowStretchesFadersAndTheirTravel)
{
    auto panel = open (true, 800);
    auto* fader = dynamic_cast<ImageSlider*> (panel->findControl (ids::lforate));
    // At 800 high the travel is 133, against 83 at the default 650. Range and interval stay the
    // same, so only the pixels per unit of value change.
    EXPECT_EQ (fader->getBounds(), juce::Rectangle<int> (235, 336, 60, 163));
    EXPECT_EQ (fader->travel, 133.0f);
    EXPECT_EQ (fader->getRange(), juce::Range<double> (0.0, 1.0));
    EXPECT_EQ (fader->getInterval(), 0.001);
    // The keyboard starts at y 580 and is 210 tall, ending at 790 in the 800-high window.
    EXPECT_EQ (panel->findControl (keys::keyboardKey)->getBounds(), juce::Rectangle<int> (220, 580, 965, 210));
    EXPECT_EQ (panel->findControl (ids::arpnotloadsettings)->getY(), 341);
}

TEST_F (KivScalableComponentTest, OverlappingTogglesLieBehindTheEarlierOne)
{
    auto panel = open();
    // Child index decides stacking: a higher index is in front, and getComponentAt returns the
    // front child.
    auto index = [&] (const juce::String& key)
    { return panel->getIndexOfChildComponent (panel->findControl (key)); };
    // Chorus 1 and arpeggiator on have the higher indices, so in each overlap they are the ones
    // found at the point.
    EXPECT_LT (index (ids::chorus2enable), index (ids::chorus1enable));
    EXPECT_LT (index (ids::arpsyncenabled), index (ids::arpenabled));
    // The click in the overlap reaches the earlier toggle.
    EXPECT_EQ (panel->getComponentAt (1114, 140), panel->findControl (ids::chorus1enable));
    EXPECT_EQ (panel->getComponentAt (987, 300), panel->findControl (ids::arpenabled));
    // And the hot spot over the "MPE" button takes its clicks.
    EXPECT_EQ (panel->getComponentAt (400, 20), panel->findControl (keys::mpeSettingsKey));
}

TEST_F (KivScalableComponentTest, MovingEachControlChangesItsParameter)
{
    auto panel = open();
    for (auto* rows : { &keys::panelRows(), &keys::effectsRows() })
        for (auto& spec : *rows)
        {
            // Skips rows with no parameter and momentary buttons, whose parameter is back at 0
            // once the click ends.
            if (spec.parameterId.isEmpty() || spec.momentary)
                continue;
            SCOPED_TRACE (spec.key);
            auto* control = panel->findControl (spec.key);
            const float before = value (spec.parameterId);
            // Checked before the Slider case so stepped knobs are clicked rather than dragged.
            if (auto* stepped = dynamic_cast<FilmStripKnob*> (control))
                click (*stepped);
            else if (auto* slider = dynamic_cast<juce::Slider*> (control))
            {
                const auto c = centreOf (*slider);
                // Drags 30 pixels toward the far end, down from above 0.5 and up otherwise, so the
                // value cannot be held at a limit.
                drag (*slider, c, c + juce::Point<float> (0.0f, before > 0.5f ? 30.0f : -30.0f));
            }
            else if (auto* button = dynamic_cast<juce::Button*> (control))
                click (*button);
            else if (auto* box = dynamic_cast<juce::ComboBox*> (control))
                box->setSelectedItemIndex (box->getSelectedItemIndex() == 0 ? 1 : 0, juce::sendNotificationSync);
            EXPECT_NE (value (spec.parameterId), before);
        }
}

TEST_F (KivScalableComponentTest, MomentaryButtonsHoldTheirParameterWhilePressed)
{
    auto panel = open();
    for (auto* id : { &ids::midiclear, &ids::panic, &ids::lfomanualtriggeractive })
    {
        auto* button = panel->findControl (*id);
        const auto c = centreOf (*button);
        // Press and release are sent separately so the value can be read while the button is held.
        button->mouseDown (mouseAt (*button, c, juce::ModifierKeys::leftButtonModifier));
        EXPECT_EQ (value (*id), 1.0f) << *id;
        button->mouseUp (mouseAt (*button, c));
        EXPECT_EQ (value (*id), 0.0f) << *id;
    }
}

TEST_F (KivScalableComponentTest, ParameterChangesFromTheHostMoveTheControls)
{
    auto panel = open();
    for (auto* rows : { &keys::panelRows(), &keys::effectsRows() })
        for (auto& spec : *rows)
        {
            if (spec.parameterId.isEmpty())
                continue;
            SCOPED_TRACE (spec.key);
            auto* control = panel->findControl (spec.key);
            if (auto* slider = dynamic_cast<juce::Slider*> (control))
            {
                // Aims for the end away from the current value, so the move is always visible.
                const float target = slider->getValue() > 0.5 ? 0.0f : 1.0f;
                setFromHost (spec.parameterId, target);
                pumpMessages();
                // Host values are normalised, so the slider should read target times its maximum:
                // 0, or getMaximum().
                EXPECT_NEAR (slider->getValue(), slider->getMaximum() * target, 1e-3);
            }
            else if (auto* button = dynamic_cast<juce::Button*> (control))
            {
                const bool on = ! button->getToggleState();
                setFromHost (spec.parameterId, on ? 1.0f : 0.0f);
                pumpMessages();
                EXPECT_EQ (button->getToggleState(), on);
            }
            else if (auto* box = dynamic_cast<juce::ComboBox*> (control))
            {
                // A normalised 1.0 selects the last item.
                setFromHost (spec.parameterId, 1.0f);
                pumpMessages();
                EXPECT_EQ (box->getSelectedItemIndex(), box->getNumItems() - 1);
            }
        }
}

TEST_F (KivScalableComponentTest, ClockSourcesExcludeOneAnotherWhenSwitchedOn)
{
    auto panel = open();
    auto* ext = panel->findControl (ids::miditriggerarp16sync);
    auto* host = panel->findControl (ids::hostsync);
    // External sync goes on; switching host sync on then turns it off.
    click (*ext);
    EXPECT_EQ (value (ids::miditriggerarp16sync), 1.0f);
    click (*host);
    EXPECT_EQ (value (ids::hostsync), 1.0f);
    EXPECT_EQ (value (ids::miditriggerarp16sync), 0.0f);
    // Switching host sync off turns no other source on.
    click (*host);
    EXPECT_EQ (value (ids::hostsync), 0.0f);
    EXPECT_EQ (value (ids::miditriggerarp16sync), 0.0f);
    EXPECT_EQ (value (ids::midiclocksync), 0.0f);

    // Host automation switching one on switches the others off.
    click (*ext);
    // The host automation path enforces the same exclusion once the message loop has run.
    setFromHost (ids::midiclocksync, 1.0f);
    pumpMessages();
    EXPECT_EQ (value (ids::midiclocksync), 1.0f);
    EXPECT_EQ (value (ids::miditriggerarp16sync), 0.0f);
    EXPECT_EQ (value (ids::hostsync), 0.0f);
}

TEST_F (KivScalableComponentTest, OpeningAndClosingTheEditorChangesNoParameter)
{
    struct Case
    {
        float ext, host, clock;
    };
    // Each case has at least two of the three clock sources on, a state clicking never leaves. Any
    // exclusion applied on opening would therefore show up as a change.
    for (auto c : { Case{ 1, 1, 0 }, Case{ 1, 0, 1 }, Case{ 0, 1, 1 }, Case{ 1, 1, 1 } })
    {
        setFromHost (ids::miditriggerarp16sync, c.ext);
        setFromHost (ids::hostsync, c.host);
        setFromHost (ids::midiclocksync, c.clock);
        // Pending values are recorded and then cleared. Settling again leaves nothing that a later
        // settle could record.
        settle();
        undo().clearUndoHistory();
        settle();
        ASSERT_FALSE (undo().canUndo());
        std::vector<float> before;
        for (auto* id : ParameterIds::allParameterIds())
            before.push_back (value (*id));

        // Listens only while the panel exists and through its first timer tick.
        HostChangeCounter counter;
        processor().addListener (&counter);
        {
            auto panel = open();
            settle();
            // One tick runs whatever the timer would write on its first pass.
            panel->timerCallback();
        }
        // Settled after the panel is destroyed, to catch anything queued while it closed.
        settle();
        processor().removeListener (&counter);

        EXPECT_EQ (counter.changes, 0);
        EXPECT_FALSE (undo().canUndo());
        size_t i = 0;
        for (auto* id : ParameterIds::allParameterIds())
            EXPECT_EQ (value (*id), before[i++]) << *id;
    }
}

TEST_F (KivScalableComponentTest, StatusLineFollowsTheTuningState)
{
    auto panel = open();
    auto& tuning = processor().getSynthEngine().getEngineState().tuningTable;
    auto* label = dynamic_cast<juce::Label*> (panel->findControl (keys::tuningStatusKey));
    ASSERT_NE (label, nullptr);
    // Twenty ticks always reach the next refresh, since the label updates only every twentieth
    // tick.
    auto tickToNextUpdate = [&]
    { for (int i = 0; i < 20; ++i) panel->timerCallback(); };

    // The first tick refreshes at once; 19 more then pass without a refresh, and the twentieth
    // shows the new name.
    panel->timerCallback();
    EXPECT_EQ (label->getText(), "Microtuning Disabled");

    tuning.name.set ("bohlen.tun");
    for (int i = 0; i < 19; ++i)
        panel->timerCallback();
    EXPECT_EQ (label->getText(), "Microtuning Disabled"); // only every twentieth tick
    panel->timerCallback();
    EXPECT_EQ (label->getText(), "bohlen.tun");

    tuning.mtsEnabled = true;
    tickToNextUpdate();
    EXPECT_EQ (label->getText(), "MTS server not connected!");

    FakeMaster master;
    ASSERT_NE (tuning.mtsClient, nullptr);
    // Attaching a master that reports itself present makes the label show its scale name.
    tuning.mtsClient->attachMaster (&master);
    tickToNextUpdate();
    EXPECT_EQ (label->getText(), "MTS server connected: Foo");
    master.present = false;
    tickToNextUpdate();
    EXPECT_EQ (label->getText(), "MTS server not connected!");
    // Restores the tuning state this test changed.
    tuning.mtsClient->attachMaster (nullptr);
    tuning.mtsEnabled = false;
    tuning.name.set ({});
}

TEST_F (KivScalableComponentTest, MeterFollowsThePeaksEveryTick)
{
    auto panel = open();
    auto* meter = dynamic_cast<KivMeterComponent*> (panel->findControl (keys::meterKey));
    auto& engine = processor().getSynthEngine();
    // Left level is 1 − (1 − peak)³, so 0.5 gives 1 − 0.125 = 0.875. The right peak is 1 − peak,
    // so its level works out to 1 − peak³. One tick applies each pair.
    for (auto [peak, level] : { std::pair{ 0.0f, 0.0f }, std::pair{ 0.5f, 0.875f }, std::pair{ 1.0f, 1.0f } })
    {
        engine.peakLeft = peak;
        engine.peakRight = 1.0f - peak;
        panel->timerCallback();
        EXPECT_FLOAT_EQ (meter->leftLevel, level);
        EXPECT_FLOAT_EQ (meter->rightLevel, 1.0f - (peak * peak * peak));
    }
}

TEST_F (KivScalableComponentTest, UndoAndRedoIconsFollowTheUndoManager)
{
    auto panel = open();
    auto* undoIcon = panel->findControl (keys::undoIconKey);
    auto* redoIcon = panel->findControl (keys::redoIconKey);
    // Settled and cleared first, so no value set before the test leaves an undo step.
    settle();
    undo().clearUndoHistory();
    // The timer is ticked twenty times before the icons' enabled state is read.
    for (int i = 0; i < 20; ++i)
        panel->timerCallback();
    EXPECT_FALSE (undoIcon->isEnabled());
    EXPECT_FALSE (redoIcon->isEnabled());

    const float before = value (ids::filtercutoff);
    auto* fader = panel->findControl (ids::filtercutoff);
    // Drags 30 pixels away from the nearer end, so the value is sure to change.
    drag (*fader, centreOf (*fader), centreOf (*fader) + juce::Point<float> (0, before > 0.5f ? 30.0f : -30.0f));
    const float after = value (ids::filtercutoff);
    ASSERT_NE (after, before);
    // The drag becomes an undo step only once the trees have copied their state.
    settle();
    for (int i = 0; i < 20; ++i)
        panel->timerCallback();
    EXPECT_TRUE (undoIcon->isEnabled());
    EXPECT_FALSE (redoIcon->isEnabled());

    click (*undoIcon); // acts on the press, not again on the release
    EXPECT_FLOAT_EQ (value (ids::filtercutoff), before);
    for (int i = 0; i < 20; ++i)
        panel->timerCallback();
    EXPECT_TRUE (redoIcon->isEnabled());
    click (*redoIcon);
    EXPECT_FLOAT_EQ (value (ids::filtercutoff), after);

    // A disabled icon takes no press, whatever the undo manager could do.
    ASSERT_TRUE (undo().canUndo());
    undoIcon->setEnabled (false);
    click (*undoIcon);
    EXPECT_FLOAT_EQ (value (ids::filtercutoff), after);
    EXPECT_FALSE (dynamic_cast<juce::Button*> (undoIcon)->getToggleState());
}

TEST_F (KivScalableComponentTest, PresetNameFieldShowsTheProgramName)
{
    auto panel = open();
    processor().getParams().programName.set ("Warm Strings");
    // One tick copies the program name into the preset box.
    panel->timerCallback();
    auto* box = dynamic_cast<PresetComponent*> (panel->findControl (keys::presetBoxKey));
    EXPECT_EQ (box->getNameField().getPresetName(), "Warm Strings");
}

TEST_F (KivScalableComponentTest, CalibrationLockButtonWritesTheLockFlag)
{
    auto& lock = processor().getSynthEngine().getEngineState().voiceTunings.locked;
    // The flag is set before opening so the button takes its state from it.
    lock = true;
    auto panel = open();
    auto* button = dynamic_cast<juce::Button*> (panel->findControl (keys::calibrationLockKey));
    EXPECT_TRUE (button->getToggleState());
    // Each click writes the button's new state straight into the shared lock flag.
    click (*button);
    EXPECT_FALSE (lock.load());
    click (*button);
    EXPECT_TRUE (lock.load());
}

TEST_F (KivScalableComponentTest, CalibrationDialogIsTheControlOfItsKeyUnderTheTopBar)
{
    auto panel = open();
    auto* dialog = panel->getCalibrationDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (panel->findControl (keys::calibrationDialogKey), dialog);
    // Full width, from just under the top bar: 41 + 436 = 477, the height of the panel without the
    // keyboard.
    EXPECT_EQ (dialog->getBounds(), juce::Rectangle<int> (0, 41, 1195, 436));
}

TEST_F (KivScalableComponentTest, OverlayLeavesTheControlsVisible)
{
    auto panel = open();
    const auto withOverlay = paint (*panel);
    // A button's on and off plates still tell apart under the grain laid over everything.
    auto* learn = dynamic_cast<juce::Button*> (panel->findControl (ids::midilearn));
    learn->setToggleState (! learn->getToggleState(), juce::sendNotificationSync);
    const auto switched = paint (*panel);
    // Probes 35 pixels left of the button's centre, where its plate shows through the grain. On
    // and off must differ in brightness by more than 0.15.
    const auto p = learn->getBounds().getCentre().translated (-35, 0);
    EXPECT_GT (std::abs (switched.getPixelAt (p.x, p.y).getBrightness() - withOverlay.getPixelAt (p.x, p.y).getBrightness()), 0.15f);
}

TEST_F (KivScalableComponentTest, ChildrenBeforeTheFirstLayoutInSetUpOrder)
{
    // Never sized or shown, so its children are still in the order they were added.
    KivScalableComponent panel (processor(), nullptr);
    juce::StringArray expected{ keys::displayKey,
                                ids::lfomanualtriggerenabled,
                                ids::lfoinverted,
                                keys::presetBoxKey,
                                keys::fileIconKey,
                                keys::saveIconKey,
                                keys::meterKey,
                                keys::undoIconKey,
                                keys::redoIconKey,
                                keys::voiceTuningKey,
                                keys::calibrationLockKey,
                                ids::midilearn,
                                ids::midilock,
                                ids::midiclear,
                                ids::mpeEnabled,
                                keys::mpeSettingsKey,
                                ids::arpnotloadsettings,
                                ids::voicehold,
                                ids::miditriggerarp16sync,
                                ids::midiclocksync,
                                ids::hostsync,
                                ids::portamentotimeenabled,
                                ids::portamentopoly,
                                ids::lfomanualtriggeractive,
                                ids::panic,
                                keys::tuningStatusKey };
    // Effects controls follow the fixed list, then the keyboard comes last.
    for (auto& spec : keys::effectsRows())
        expected.add (spec.key);
    expected.add (keys::keyboardKey);

    ASSERT_EQ (panel.getNumChildComponents(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ (panel.getChildComponent (i), panel.findControl (expected[i])) << i << " " << expected[i];

    // The pop-ups are built with the panel, before any layout, and are not children until shown.
    for (juce::Component* popUp : { static_cast<juce::Component*> (panel.getPresetBrowser()),
                                    static_cast<juce::Component*> (panel.getMpeSettings()),
                                    static_cast<juce::Component*> (panel.getCalibrationDialog()) })
    {
        ASSERT_NE (popUp, nullptr);
        EXPECT_EQ (popUp->getParentComponent(), nullptr);
    }
    // The preset browser has no bounds until a layout gives it some.
    EXPECT_TRUE (panel.getPresetBrowser()->getBounds().isEmpty());
}

TEST_F (KivScalableComponentTest, LayoutConfiguresFadersSwitchesTogglesAndComboBoxes)
{
    auto panel = open();
    for (auto& spec : keys::panelRows())
    {
        SCOPED_TRACE (spec.key);
        auto* control = panel->findControl (spec.key);
        if (auto* fader = dynamic_cast<ImageSlider*> (control))
        {
            // At the default height every panel fader travels 83 pixels.
            EXPECT_EQ (fader->travel, 83.0f);
            EXPECT_EQ (fader->getInterval(), 0.001);
            EXPECT_EQ (fader->getSliderStyle(), juce::Slider::LinearVertical);
            // A fader with no child components has no text box.
            EXPECT_EQ (fader->getNumChildComponents(), 0); // no text box
            EXPECT_EQ (fader->numSteps, spec.steps);
        }
        else if (auto* stepped = dynamic_cast<FilmStripKnob*> (control))
        {
            EXPECT_EQ (stepped->numSteps, spec.steps);
            EXPECT_EQ (stepped->getSliderStyle(), juce::Slider::RotaryVerticalDrag);
            EXPECT_EQ (stepped->getMouseDragSensitivity(), 100);
        }
        else if (auto* toggle = dynamic_cast<ImageToggleButton*> (control))
        {
            EXPECT_EQ (toggle->getColourVariant(), spec.colourIndex);
            EXPECT_TRUE (toggle->getClickingTogglesState());
        }
        else if (auto* box = dynamic_cast<KivComboBox*> (control))
        {
            EXPECT_EQ (box->baseColour.getARGB(), 0xff1c1c1eu);
            EXPECT_EQ (box->textColour.getARGB(), 0xffaaaaaau);
            // The box's own text colour is transparent, while its textColour field is grey.
            EXPECT_EQ (box->findColour (juce::ComboBox::textColourId).getAlpha(), 0);
            EXPECT_FALSE (box->isTextEditable());
        }
        // No slider on the panel takes keyboard focus.
        EXPECT_FALSE (control->getWantsKeyboardFocus() && dynamic_cast<juce::Slider*> (control) != nullptr);
    }
    auto* keyboard = dynamic_cast<KivKeyboardComponent*> (panel->findControl (keys::keyboardKey));
    EXPECT_EQ (keyboard->accentColour.getARGB(), 0xff777777u);
    EXPECT_EQ (keyboard->backgroundColour.getARGB(), 0xff222222u);
    EXPECT_TRUE (keyboard->getModulationWheel().isVisible());
}

TEST_F (KivScalableComponentTest, AVerticalDragOfTheTravelSweepsAFaderAcrossItsRange)
{
    for (int height : { 650, 800 })
    {
        auto panel = open (true, height);
        const int travel = panel->getLayout().travel;
        auto* fader = dynamic_cast<ImageSlider*> (panel->findControl (ids::filtercutoff));
        // Starts from 0 and confirms it once the host change has reached the fader.
        setFromHost (ids::filtercutoff, 0.0f);
        pumpMessages();
        ASSERT_EQ (fader->getValue(), 0.0);
        const auto c = centreOf (*fader);
        // Drags up by exactly the layout's travel in 16 steps. At both heights that must take the
        // parameter to 1.
        drag (*fader, c, c - juce::Point<float> (0.0f, (float) travel), 16);
        EXPECT_NEAR (value (ids::filtercutoff), 1.0f, 1e-3f) << height;
    }
}
