#include <cmath>
#include <cstdlib>
#include <functional>
#include <set>

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "host/HostedPlugin.h"
#include "host/ScreenPointer.h"
#include "support/MessageLoop.h"
#include "support/TemporaryHome.h"
#include "support/VirtualDisplay.h"

namespace
{
void pump (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

using MessageLoop::pumpUntil;

/** Clicks a point of the plug-in's window with the server's pointer, as a user does. The server
    delivers the move, the press and the release in this order. */
bool clickOnScreen (juce::Point<int> screenPoint)
{
    return ScreenPointer::moveTo (screenPoint) && ScreenPointer::leftButton (true) && ScreenPointer::leftButton (false);
}

/** Share of the points on a 4-pixel grid of area whose colour differs between the two pictures. */
double changedShare (const juce::Image& before, const juce::Image& after, juce::Rectangle<int> area)
{
    int changed = 0, all = 0;
    for (int y = area.getY(); y < area.getBottom(); y += 4)
        for (int x = area.getX(); x < area.getRight(); x += 4)
        {
            const auto a = before.getPixelAt (x, y);
            const auto b = after.getPixelAt (x, y);
            changed += std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue()) > 6;
            ++all;
        }
    return all > 0 ? (double) changed / (double) all : 0.0;
}

/** The window as the server shows it once the picture meets the condition and has stopped
    changing (the plug-in draws in its own time); the last picture taken when the generous limit
    passes first, for the checks that follow to fail on. */
juce::Image shotWhen (juce::Rectangle<int> window, const std::function<bool (const juce::Image&)>& condition, int limitMs = 10000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) limitMs;
    juce::Image previous;
    for (;;)
    {
        pump (20);
        auto shot = ScreenPointer::grab (window);
        const auto settled = shot.isValid() && previous.isValid() && changedShare (previous, shot, shot.getBounds()) == 0.0;
        if ((settled && condition (shot)) || ! shot.isValid() || juce::Time::getMillisecondCounter() > end)
            return shot;
        previous = shot;
    }
}

/** Whether a picture shows the whole panel drawn rather than an empty window: many colours on a
    coarse grid, and the keyboard's light keys, which come last. */
bool looksDrawn (const juce::Image& shot)
{
    std::set<juce::uint32> colours;
    for (int y = 0; y < shot.getHeight(); y += 16)
        for (int x = 0; x < shot.getWidth(); x += 16)
            colours.insert (shot.getPixelAt (x, y).getARGB());

    int light = 0, all = 0;
    for (int y = 590; y < 630 && y < shot.getHeight(); y += 4)
        for (int x = 330; x < 1170 && x < shot.getWidth(); x += 4, ++all)
            light += shot.getPixelAt (x, y).getBrightness() > 0.6f ? 1 : 0;
    return colours.size() > 50 && all > 0 && light > all / 2;
}

void savePicture (const juce::Image& image, const juce::String& name)
{
    const auto file = juce::File (LUMORA_SNAPSHOT_DIR).getChildFile (name);
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out (file);
    EXPECT_TRUE (out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out)) << file.getFullPathName();
}
} // namespace

TEST (Vst3EditorWindow, OpensAtItsDesignSizeResizesInProportionAndReopensTenTimes)
{
    LUMORA_NEED_DISPLAY();

    VirtualDisplay::ignoreXErrors();
    TemporaryHome home;
    auto plugin = loadBuiltVst3();
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->hasEditor());

    for (int round = 0; round < 10; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr) << round;
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible (true);
        ASSERT_TRUE (pumpUntil ([&]
                                { return editor->isShowing() && editor->getWidth() > 100; },
                                3000))
            << round;
        pump (150);

        if (round == 0)
        {
            EXPECT_EQ (editor->getWidth(), 1195);
            EXPECT_EQ (editor->getHeight(), 477);
        }

        if (round == 1)
        {
            // As a host does when the user drags its window: the plug-in answers with its own proportions.
            editor->setSize (1400, 700);
            pumpUntil ([&]
                       { return editor->getHeight() != 700 && std::abs ((double) editor->getWidth() / (double) editor->getHeight() - 1195.0 / 477.0) < 0.02; },
                       5000);
            const auto ratio = (double) editor->getWidth() / (double) editor->getHeight();
            EXPECT_NEAR (ratio, 1195.0 / 477.0, 0.02) << editor->getWidth() << " x " << editor->getHeight();
            EXPECT_NE (editor->getBounds().getHeight(), 700);
        }

        if (round > 1)
        {
            // The stored scale from the resize above brings the window back at that size.
            EXPECT_GT (editor->getWidth(), 1195);
            EXPECT_NEAR ((double) editor->getWidth() / (double) editor->getHeight(), 1195.0 / 477.0, 0.02);
        }

        // JUCE's X11 embedding in the hosting code posts callbacks that hold a bare pointer to the
        // embedding: let them run while it still exists, as a host closing its window does.
        pump (300);
        editor.reset();
        pump (50);
    }

    // The plug-in still plays after all of it.
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
    plugin->processBlock (buffer, midi);
    EXPECT_TRUE (std::isfinite (buffer.getMagnitude (0, 512)));
}

TEST (Vst3EditorWindowOnScreen, WithTheKeyboardSavedAsShownVTAndTheMpeHotSpotShowTheirPopUps)
{
    LUMORA_NEED_DISPLAY();

    VirtualDisplay::ignoreXErrors();
    TemporaryHome home;
    home.settingsFile().getParentDirectory().createDirectory();
    ASSERT_TRUE (home.settingsFile().replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                                                      "  <VALUE name=\"keyboardvisible\" val=\"1\"/>\n</PROPERTIES>\n"));
    auto plugin = loadBuiltVst3();
    ASSERT_NE (plugin, nullptr);

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    editor->setVisible (true);
    // The plug-in reads its settings and takes the size with the keyboard in its own time.
    pumpUntil ([&]
               { return editor->isShowing() && editor->getWidth() == 1195 && editor->getHeight() == 650; },
               10000);
    EXPECT_EQ (editor->getWidth(), 1195);
    EXPECT_EQ (editor->getHeight(), 650);

    const auto window = editor->getScreenBounds();
    // Rest the pointer on the title bar, where nothing reacts to it, and take the panel as it is.
    ASSERT_TRUE (ScreenPointer::moveTo (window.getPosition() + juce::Point<int> (600, 12))) << "the server has no test extension";
    const auto closed = shotWhen (window, looksDrawn);
    ASSERT_TRUE (closed.isValid());
    EXPECT_TRUE (looksDrawn (closed));
    savePicture (closed, "editor-window-keyboard.png");

    // "VT" (831, 8, 30, 26): the calibration dialog over the panel below the top bar, (0, 41, 1195, 436).
    const juce::Rectangle<int> belowTheTopBar (0, 41, 1195, 436);
    const auto dialogShown = [&] (const juce::Image& s) { return changedShare (closed, s, belowTheTopBar) > 0.5; };
    ASSERT_TRUE (clickOnScreen (window.getPosition() + juce::Point<int> (846, 21)));
    const auto withDialog = shotWhen (window, dialogShown);
    savePicture (withDialog, "editor-window-keyboard-calibration-dialog.png");
    EXPECT_GT (changedShare (closed, withDialog, belowTheTopBar), 0.5);
    EXPECT_LT (changedShare (closed, withDialog, { 0, 480, 1195, 170 }), 0.02) << "the keyboard strip stays as it was";
    ASSERT_TRUE (clickOnScreen (window.getPosition() + juce::Point<int> (846, 21)));
    const auto dialogGone = [&] (const juce::Image& s) { return changedShare (closed, s, belowTheTopBar) < 0.05; };
    EXPECT_LT (changedShare (closed, shotWhen (window, dialogGone), belowTheTopBar), 0.05) << "a second click closes it";

    // The MPE hot spot over the "MPE" button (400, 20): the MPE panel, drawn at 0.8 of 590 x 400, centred.
    const juce::Rectangle<int> centred ((1195 - 472) / 2, (650 - 320) / 2, 472, 320);
    ASSERT_TRUE (clickOnScreen (window.getPosition() + juce::Point<int> (400, 20)));
    const auto withMpe = shotWhen (window, [&] (const juce::Image& s) { return changedShare (closed, s, centred.reduced (4)) > 0.5; });
    savePicture (withMpe, "editor-window-keyboard-mpe-settings.png");
    EXPECT_GT (changedShare (closed, withMpe, centred.reduced (4)), 0.5);
    // Nothing changed beyond a few pixels around it: above, below, left and right of it.
    EXPECT_LT (changedShare (closed, withMpe, { 0, 41, 1195, centred.getY() - 4 - 41 }), 0.02);
    EXPECT_LT (changedShare (closed, withMpe, { 0, centred.getBottom() + 4, 1195, 650 - centred.getBottom() - 4 }), 0.02);
    EXPECT_LT (changedShare (closed, withMpe, { 0, centred.getY(), centred.getX() - 4, centred.getHeight() }), 0.02);
    EXPECT_LT (changedShare (closed, withMpe, { centred.getRight() + 4, centred.getY(), 1195 - centred.getRight() - 4, centred.getHeight() }), 0.02);
    ASSERT_TRUE (clickOnScreen (window.getPosition() + juce::Point<int> (400, 20)));
    shotWhen (window, [&] (const juce::Image& s) { return changedShare (closed, s, centred.reduced (4)) < 0.05; });

    editor.reset();
    pump (50);
}
