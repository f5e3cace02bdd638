#include <cmath>
#include <cstdlib>

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "host/HostedPlugin.h"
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
            pump (300);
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
