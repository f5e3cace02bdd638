/*
 * Exercises the editor the processor creates. It covers its default 1195 by 477 size at scale 1,
 * restoring the stored "scale" and keyboard settings, and storing the scale back after resizes. It
 * also covers the keyboard button, reporting failed settings saves, the look-and-feel and fonts
 * across editors and instances, the corner resizer's limits and where the pop-ups are placed. The
 * fixture supplies the processor and a temporary home. open() builds an editor, and savedValue
 * reads the settings file on disk. Tests call timerCallback directly to stand for the pause after
 * a resize instead of waiting for the timer.
 */
#include <gtest/gtest.h>

#include "processor/ParameterIds.h"
#include "support/FileWriteFaults.h"
#include "support/MessageLoop.h"
#include "ui/browser/PresetBrowser.h"
#include "support/UiFixture.h"
#include "ui/browser/KivPresetBrowserComponent.h"
#include "ui/editor/KivComponent.h"
#include "ui/editor/KivMpeSettingsComponent.h"
#include "ui/editor/ServiceControlDialog.h"
#include "ui/editor/PanelControlSpec.h"
#include "ui/toolkit/KivFonts.h"

namespace
{
class KivComponentTest : public UiFixture
{
protected:
    juce::PropertiesFile& settings() { return processor().getProperties().getUserSettings(); }

    /** What is on disk, not what the settings object holds in memory. */
    juce::String savedValue (const juce::String& key)
    {
        // Returns an empty string both for a missing key and for a settings file that cannot be
        // parsed.
        auto xml = juce::parseXML (home.settingsFile());
        if (xml == nullptr)
            return {};
        for (auto* value : xml->getChildIterator())
            if (value->getStringAttribute ("name") == key)
                return value->getStringAttribute ("val");
        return {};
    }

    // dynamic_cast gives null if createEditor returns another type; tests assert on that before
    // using it.
    std::unique_ptr<KivComponent> open() { return std::unique_ptr<KivComponent> (dynamic_cast<KivComponent*> (processor().createEditor())); }

    // mat00 is the transform's horizontal factor, which is the panel's scale when no rotation is
    // applied.
    static float panelScale (KivComponent& editor) { return editor.getPanel().getTransform().mat00; }
};
} // namespace

TEST_F (KivComponentTest, FirstOpenWithoutSettingsHidesTheKeyboardAtScaleOne)
{
    EXPECT_TRUE (processor().hasEditor());
    auto editor = open();
    ASSERT_NE (editor, nullptr);

    EXPECT_EQ (editor->getWidth(), 1195);
    EXPECT_EQ (editor->getHeight(), 477);
    EXPECT_EQ (editor->getPanel().getWidth(), 1195);
    EXPECT_EQ (editor->getPanel().getHeight(), 477);
    EXPECT_FALSE (editor->getPanel().isKeyboardVisible());
    EXPECT_EQ (editor->getKeyboardButton().getButtonText(), "SHOW KEYB");
    EXPECT_TRUE (editor->getKeyboardButton().getToggleState());
    EXPECT_EQ (editor->getKeyboardButton().getParentComponent(), &editor->getPanel());
    EXPECT_FLOAT_EQ (panelScale (*editor), 1.0f);
    EXPECT_TRUE (editor->isResizable());
    // The aspect ratio is the panel's own size with the keyboard hidden.
    EXPECT_DOUBLE_EQ (editor->getConstrainer()->getFixedAspectRatio(), 1195.0 / 477.0);
    EXPECT_EQ (editor->getConstrainer()->getMinimumWidth(), 298);
    EXPECT_EQ (editor->getConstrainer()->getMaximumHeight(), 2000);
    // The editor installs its look-and-feel as the process default while it is open.
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &editor->getKivLookAndFeel());
    EXPECT_EQ (editor->getKivLookAndFeel().findColour (juce::PopupMenu::backgroundColourId).getARGB(), 0xff262323u);
}

TEST_F (KivComponentTest, StoredScaleAndKeyboardAreRestoredAndTheScaleStoredBackWithoutDrift)
{
    const struct
    {
        double stored;
        bool keyboard;
        int width, height;
        float scale;
    } cases[] = {
        { 1.5, true, 1792, 975, 1.5f },
        { 6.0, false, 7170, 2862, 6.0f },
        { 0.1, false, 119, 47, 0.1f },
        { 0.5, true, 597, 325, 0.5f },
    };

    for (const auto& c : cases)
    {
        settings().setValue ("scale", c.stored);
        settings().setValue (ParameterIds::keyboardvisible, c.keyboard);
        auto editor = open();
        EXPECT_EQ (editor->getWidth(), c.width) << c.stored;
        EXPECT_EQ (editor->getHeight(), c.height) << c.stored;
        // The panel keeps its unscaled height; only its transform scales it.
        EXPECT_EQ (editor->getPanel().getHeight(), c.keyboard ? 650 : 477) << c.stored;
        EXPECT_FLOAT_EQ (panelScale (*editor), c.scale) << c.stored;
        EXPECT_EQ (editor->getKeyboardButton().getButtonText(), c.keyboard ? "HIDE KEYB" : "SHOW KEYB");

        editor->timerCallback();
        const auto stored = (float) settings().getDoubleValue ("scale");
        // The stored scale comes from the truncated width and is clamped to [0.1, 6]. The
        // 1792-wide editor therefore stores slightly under 1.5.
        EXPECT_FLOAT_EQ (stored, juce::jlimit (0.1f, 6.0f, (float) c.width * KivComponent::widthToScale)) << c.stored;
        EXPECT_EQ (editor->getWidth(), c.width);

        // Reopening at the stored scale gives the same size again.
        editor.reset();
        auto again = open();
        // Reopening at the stored value gives the same width, so the scale does not drift from one
        // open to the next.
        EXPECT_EQ (again->getWidth(), c.width) << c.stored;
    }
}

TEST_F (KivComponentTest, AStoredScaleThatIsNoNumberInRangeOpensAtTheDefaultSize)
{
    const struct
    {
        const char* stored;
        float scale;
    } cases[] = {
        { "nan", 1.0f },
        { "abc", 1.0f },
        { "-5", 1.0f },
        { "inf", 1.0f },
        { "-inf", 1.0f },
        { "", 1.0f },
        { "1e400", 1.0f },
        { "0", 1.0f },
        { "7", 1.0f },
        { "0.09", 1.0f },
        { "6.01", 1.0f },
        { "1.5abc", 1.0f },
        { "0x2", 1.0f },
        { " 2", 2.0f },
        { "+0.5", 0.5f },
        { "6", 6.0f },
        { "0.1", 0.1f },
    };

    // With the keyboard hidden, every case starts from 477 high.
    settings().setValue (ParameterIds::keyboardvisible, false);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("\"") + c.stored + "\"");
        settings().setValue ("scale", c.stored);
        auto editor = open();
        EXPECT_EQ (editor->getWidth(), (int) (1195.0f * c.scale));
        EXPECT_EQ (editor->getHeight(), (int) (477.0f * c.scale));
        EXPECT_FLOAT_EQ (panelScale (*editor), c.scale);

        // The size the editor opened at is what it stores back, in place of the bad text.
        editor->timerCallback();
        // The tolerance covers truncation: scale 0.5 opens 597 wide and stores about 0.4996.
        EXPECT_NEAR (settings().getDoubleValue ("scale"), c.scale, 1.0e-3);
    }
}

TEST_F (KivComponentTest, KeyboardButtonSavesTheSettingAndResizes)
{
    auto editor = open();
    auto& button = editor->getKeyboardButton();
    // Fixed bounds, checked again once the resize timer has fired.
    button.setBounds (232, 438, 100, 22);
    EXPECT_EQ (button.getText(), "SHOW KEYB");
    EXPECT_FALSE (button.isMomentary());

    // Drawn like the panel's other text buttons: the same plate in the same state.
    auto* learn = dynamic_cast<juce::Button*> (editor->getPanel().findControl (ParameterIds::midilearn));
    ASSERT_NE (learn, nullptr);
    const bool learnWas = learn->getToggleState();
    for (const bool on : { true, false })
    {
        button.setToggleState (on, juce::dontSendNotification);
        learn->setToggleState (on, juce::dontSendNotification);
        // Pixel (3, 3) on the plate must match the learn button's in both toggle states.
        EXPECT_EQ (paint (button).getPixelAt (3, 3), paint (*learn).getPixelAt (3, 3)) << on;
    }
    button.setToggleState (true, juce::dontSendNotification);
    // Restored so the learn control is left as it was found.
    learn->setToggleState (learnWas, juce::dontSendNotification);

    click (button);
    EXPECT_EQ (savedValue (ParameterIds::keyboardvisible), "1");
    EXPECT_EQ (button.getButtonText(), "HIDE KEYB");
    EXPECT_EQ (editor->getWidth(), 1195);
    EXPECT_EQ (editor->getHeight(), 650);
    EXPECT_TRUE (editor->getPanel().isKeyboardVisible());
    EXPECT_DOUBLE_EQ (editor->getConstrainer()->getFixedAspectRatio(), 1195.0 / 650.0);
    // The resize after a click is scheduled on a timer of at most 1 ms rather than done in place.
    EXPECT_TRUE (editor->isTimerRunning());
    EXPECT_LE (editor->getTimerInterval(), 1);

    // Firing the timer completes the resize and stops the timer.
    editor->timerCallback();
    EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (232, 438, 100, 22));
    EXPECT_FALSE (editor->isTimerRunning());

    click (button);
    EXPECT_EQ (savedValue (ParameterIds::keyboardvisible), "0");
    EXPECT_EQ (button.getButtonText(), "SHOW KEYB");
    EXPECT_EQ (editor->getHeight(), 477);
}

TEST_F (KivComponentTest, OpeningTakesInAnotherInstancesSettingsAndAFailedSaveIsToldOnce)
{
    {
        // Destroyed before the editor opens; its setting has to reach the editor through the
        // shared settings.
        KivCore other; // another track's instance in the same process
        other.getProperties().setValue (ParameterIds::keyboardvisible, "1");
    }
    auto editor = open();
    EXPECT_TRUE (editor->getPanel().isKeyboardVisible());

    juce::StringArray messages;
    editor->getPresetBridge().prompts.tell = [&] (const juce::String& m) { messages.add (m); };
    auto& button = editor->getKeyboardButton();
    button.setBounds (232, 438, 100, 22);

    // Every save fails while the disk is full (the resize after each click saves too); the user
    // hears of it once.
    FileSizeLimit fullDisk (16);
    click (button);
    click (button);
    // Pumps the message loop for up to five check periods until the first message arrives.
    EXPECT_TRUE (MessageLoop::pumpUntil ([&] { return ! messages.isEmpty(); }, 5 * KivComponent::settingsCheckMilliseconds));

    // Later checks, after yet another failed save, tell nothing new.
    click (button);
    editor->timerCallback();
    editor->showSettingsSaveProblem();
    editor->showSettingsSaveProblem();
    // Exactly one message, naming the settings file's path, however many saves failed.
    ASSERT_EQ (messages.size(), 1);
    EXPECT_TRUE (messages[0].contains (home.settingsFile().getFullPathName())) << messages[0];
}

TEST_F (KivComponentTest, ResizingStoresTheScaleOnlyAfterThePause)
{
    auto editor = open();
    editor->timerCallback();
    const auto before = savedValue ("scale");

    editor->setSize (1400, 559);
    // Two sizes inside one pause restart the 100 ms timer; nothing is saved and the panel keeps
    // scale 1 until the timer fires.
    editor->setSize (1493, 596);
    EXPECT_TRUE (editor->isTimerRunning());
    EXPECT_EQ (editor->getTimerInterval(), 100);
    EXPECT_EQ (savedValue ("scale"), before);
    EXPECT_FLOAT_EQ (panelScale (*editor), 1.0f);

    editor->timerCallback();
    // 1493 / 1195 ≈ 1.2494.
    EXPECT_NEAR (savedValue ("scale").getDoubleValue(), 1.2494, 1.0e-4);
    EXPECT_FLOAT_EQ (panelScale (*editor), 1493.0f * KivComponent::widthToScale);
    EXPECT_EQ (editor->getWidth(), 1493);
}

TEST_F (KivComponentTest, EditorPaintsThePanelWithItsTitle)
{
    auto editor = open();
    // The panel scale is applied when the timer fires, so the paint sees the final layout.
    editor->timerCallback();
    const auto image = paint (*editor);
    ASSERT_EQ (image.getWidth(), 1195);
    ASSERT_EQ (image.getHeight(), 477);

    int titlePixels = 0;
    // The title box is clipped to the image, so the loop stays within the pixels.
    const auto box = KivScalableComponent::titleBox().getIntersection (image.getBounds());
    for (int y = box.getY(); y < box.getBottom(); ++y)
        for (int x = box.getX(); x < box.getRight(); ++x)
            titlePixels += image.getPixelAt (x, y).getBrightness() > 0.5f ? 1 : 0;
    EXPECT_GT (titlePixels, 500);
    // Far from any control: the dark background gradient under a faint grain.
    const auto background = image.getPixelAt (1188, 60);
    EXPECT_EQ (background.getAlpha(), 0xff);
    for (auto channel : { background.getRed(), background.getGreen(), background.getBlue() })
        EXPECT_NEAR (channel, 0x1f, 12);
}

TEST_F (KivComponentTest, OpenAndCloseTenTimesLeavesNothingBehind)
{
    for (int i = 0; i < 10; ++i)
    {
        auto editor = open();
        editor->getPanel().getDisplay().showParameter (ParameterIds::filtercutoff, 0.5f);
        editor->getPanel().getDisplay().timerCallback();
        if (i % 2 == 1)
            click (editor->getKeyboardButton());
        paint (*editor);
    }
    EXPECT_NE (&juce::LookAndFeel::getDefaultLookAndFeel(), nullptr);
    // Once ten editors have closed, the default look-and-feel is no longer the editor's own.
    EXPECT_EQ (dynamic_cast<KivLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
}

TEST_F (KivComponentTest, TwoInstancesClosedInEitherOrderKeepTheOtherOnTheEmbeddedFonts)
{
    TemporaryHome secondHome;
    KivCore second;

    for (bool newestFirst : { true, false })
    {
        auto first = open();
        // The second editor comes from an instance in its own home. On the first pass the newer
        // editor closes first, on the second pass the older one.
        auto other = std::unique_ptr<KivComponent> (dynamic_cast<KivComponent*> (second.createEditor()));
        auto& survivor = newestFirst ? *first : *other;
        (newestFirst ? other : first).reset();

        EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &survivor.getKivLookAndFeel()) << newestFirst;
        EXPECT_EQ (&survivor.getLookAndFeel(), &survivor.getKivLookAndFeel());
        // The cache is cleared so the font has to resolve again through the survivor's embedded
        // typefaces.
        juce::Typeface::clearTypefaceCache();
        EXPECT_EQ (makeFont (14.0f, true, defaultTypefaceName).getTypefacePtr()->getName(), "DejaVu Sans");
        EXPECT_EQ (makeFont (14.0f, true, defaultTypefaceName).getTypefacePtr()->getStyle(), "Bold");

        first.reset();
        other.reset();
        // Once both editors are closed, neither look-and-feel remains the default.
        EXPECT_EQ (dynamic_cast<KivLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
    }
}

TEST_F (KivComponentTest, DraggingTheCornerResizerKeepsTheProportionsAndTheLimits)
{
    auto editor = open();
    juce::ResizableCornerComponent* corner = nullptr;
    for (auto* child : editor->getChildren())
        if (auto* c = dynamic_cast<juce::ResizableCornerComponent*> (child))
            corner = c;
    ASSERT_NE (corner, nullptr);
    EXPECT_EQ (corner->getBounds().getBottomRight(), editor->getLocalBounds().getBottomRight());

    const struct
    {
        float dx, dy;
        int expectedWidth;
    } cases[] = { { 298.0f, 0.0f, 1493 }, { 5000.0f, 5000.0f, 2000 }, { -5000.0f, -5000.0f, 406 } };

    for (const auto& c : cases)
    {
        editor->setSize (1195, 477);
        const auto from = corner->getLocalBounds().getCentre().toFloat();
        drag (*corner, from, from + juce::Point<float> (c.dx, c.dy), 4);

        EXPECT_NEAR (editor->getWidth(), c.expectedWidth, 1) << c.dx;
        EXPECT_NEAR ((double) editor->getWidth() / (double) editor->getHeight(), 1195.0 / 477.0, 0.01) << c.dx;
        EXPECT_GE (editor->getHeight(), 162);
        EXPECT_LE (editor->getHeight(), 2000);

        editor->timerCallback();
        // After the pause, the stored scale and the panel scale both follow the final width.
        EXPECT_FLOAT_EQ ((float) settings().getDoubleValue ("scale"), (float) editor->getWidth() * KivComponent::widthToScale);
        EXPECT_FLOAT_EQ (panelScale (*editor), (float) editor->getWidth() * KivComponent::widthToScale);
    }
}

TEST_F (KivComponentTest, PopUpsArePlacedAndShownByTheirButtonsInBothArrangementsAndScales)
{
    namespace keys = PanelControls;
    // Opened with the keyboard shown, the panel keeps the size it was built with, so no second layout
    // comes: the pop-ups must be placed by the first.
    for (const bool keyboardShown : { true, false })
        for (const double scale : { 1.0, 1.5 })
        {
            SCOPED_TRACE (juce::String (keyboardShown ? "keyboard shown" : "keyboard hidden") + " at scale " + juce::String (scale));
            // Set before opening, so the editor's first layout uses them.
            settings().setValue (ParameterIds::keyboardvisible, keyboardShown);
            settings().setValue ("scale", scale);
            auto editor = open();
            ASSERT_NE (editor, nullptr);
            auto& panel = editor->getPanel();
            const int height = keyboardShown ? 650 : 477;
            ASSERT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 0, 1195, height));
            // For example, 650 × 1.5 = 975, while the panel stays unscaled inside.
            EXPECT_EQ (editor->getHeight(), (int) ((float) height * (float) scale));

            auto* browser = panel.getPresetBrowser();
            auto* mpeSettings = panel.getMpeSettings();
            auto* calibration = panel.getCalibrationDialog();
            ASSERT_NE (browser, nullptr);
            ASSERT_NE (mpeSettings, nullptr);
            ASSERT_NE (calibration, nullptr);

            const auto shownOnPanel = [&panel] (juce::Component* c)
            { return c->getParentComponent() == &panel && c->isVisible(); };
            EXPECT_FALSE (shownOnPanel (browser));
            EXPECT_FALSE (shownOnPanel (mpeSettings));
            EXPECT_FALSE (shownOnPanel (calibration));

            // Placed before anything is shown: the dialog under the top bar in either arrangement, the
            // MPE panel (drawn at 0.8) centred on the panel, the browser over all of it.
            EXPECT_EQ (calibration->getBounds(), juce::Rectangle<int> (0, 41, 1195, 436));
            const auto mpeSeen = mpeSettings->getBoundsInParent();
            EXPECT_NEAR (mpeSeen.getWidth(), KivMpeSettingsComponent::panelWidth * 0.8f, 1.0f);
            EXPECT_NEAR (mpeSeen.getHeight(), KivMpeSettingsComponent::panelHeight * 0.8f, 1.0f);
            EXPECT_NEAR (mpeSeen.getX(), (1195 - mpeSeen.getWidth()) / 2, 1);
            EXPECT_NEAR (mpeSeen.getY(), (height - mpeSeen.getHeight()) / 2, 1);
            EXPECT_EQ (browser->getBounds(), panel.getLocalBounds());

            // Each opens from its own button, clicked where the user clicks on the panel.
            const auto clickOnPanel = [&panel] (const juce::String& key)
            {
                // Hit-testing at the control's centre shows that nothing covers the button before
                // it is clicked.
                auto* control = panel.findControl (key);
                auto* target = panel.getComponentAt (control->getBounds().getCentre());
                EXPECT_EQ (target, control) << key;
                if (target != nullptr)
                    click (*target);
            };
            const auto inFront = [&panel] (juce::Component* popUp)
            {
                auto* hit = panel.getComponentAt (popUp->getBoundsInParent().getCentre());
                // A hit on one of the pop-up's own children also counts as in front.
                return hit != nullptr && (hit == popUp || popUp->isParentOf (hit));
            };

            // The browser covers the whole panel, its file icon too: it is closed by its own button.
            const struct
            {
                juce::String key;
                juce::Component* popUp;
                bool secondClickHides;
            } buttons[] = {
                { keys::mpeSettingsKey, mpeSettings, true },
                { keys::voiceTuningKey, calibration, true },
                { keys::fileIconKey, browser, false },
            };
            for (const auto& b : buttons)
            {
                SCOPED_TRACE (b.key.toStdString());
                clickOnPanel (b.key);
                EXPECT_TRUE (shownOnPanel (b.popUp));
                EXPECT_TRUE (inFront (b.popUp));
                // The last child component is the one drawn on top.
                EXPECT_EQ (panel.getIndexOfChildComponent (b.popUp), panel.getNumChildComponents() - 1) << "on top";
                if (b.secondClickHides)
                {
                    clickOnPanel (b.key);
                    // A second click takes the pop-up off the panel entirely, not only out of
                    // view.
                    EXPECT_EQ (b.popUp->getParentComponent(), nullptr);
                }
            }
            EXPECT_FALSE (calibration->isVisible()) << "the dialog hides itself as well";
        }
}
