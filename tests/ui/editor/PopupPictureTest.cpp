/*
 * Paints the MPE settings pop-up and the voice calibration dialog over the front panel and writes
 * each picture as a PNG in the working directory. It checks sample pixels inside each pop-up
 * against its plate colour, and pixels outside it against a picture taken before it opened.
 */
#include <cstdlib>

#include <gtest/gtest.h>

#include "engine/SynthEngine.h"
#include "support/UiFixture.h"
#include "ui/editor/KivMpeSettingsComponent.h"
#include "ui/editor/KivScalableComponent.h"
#include "ui/editor/ServiceControlDialog.h"

// Pictures of both pop-ups over the front panel for a reviewer, with what a picture must show.
namespace
{
class PopupPicture : public UiFixture
{
protected:
    static void write (const juce::Image& image, const char* name)
    {
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (name);
        // FileOutputStream appends to an existing file, so the old picture is removed first.
        file.deleteFile();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
    }

    /** The panel lays its faint grain over every child, so colours are matched within a few steps. */
    static bool near (juce::Colour c, juce::uint32 expected)
    {
        // Alpha is not compared; red, green and blue may each differ by up to 6.
        const juce::Colour e (expected);
        return std::abs (c.getRed() - e.getRed()) <= 6 && std::abs (c.getGreen() - e.getGreen()) <= 6
            && std::abs (c.getBlue() - e.getBlue()) <= 6;
    }
};
} // namespace

TEST_F (PopupPicture, MpeSettingsOverThePanel)
{
    KivScalableComponent panel (processor(), nullptr);
    panel.setKeyboardVisible (true);
    panel.setSize (1195, 650);
    KivMpeSettingsComponent mpePanel (processor().getProperties(), processor().getMpeProcessor(), panel, 1195, 650);
    mpePanel.setTransform (juce::AffineTransform::scale (0.8f));
    mpePanel.resized();
    const auto before = paint (panel);
    mpePanel.show();

    const auto image = paint (panel);
    const auto box = mpePanel.getBoundsInParent();
    // The pop-up's plate covers the panel inside its box; the panel shows around it.
    EXPECT_TRUE (near (image.getPixelAt (box.getCentreX(), box.getBottom() - 6), 0xff232323u));
    // Outside the box the pixel must equal the earlier picture exactly, so the pop-up draws
    // nothing beyond its bounds.
    EXPECT_EQ (image.getPixelAt (box.getX() - 20, box.getCentreY()), before.getPixelAt (box.getX() - 20, box.getCentreY()));
    write (image, "mpe-settings-over-panel.png");
}

TEST_F (PopupPicture, VoiceCalibrationOverThePanel)
{
    KivScalableComponent panel (processor(), nullptr);
    panel.setKeyboardVisible (false);
    panel.setSize (1195, 477);
    ServiceControlDialog dialog (panel, processor());
    // This is the same rectangle as the design's calibrationDialog row: the whole window below the
    // 41-high top bar.
    dialog.setBounds (0, 41, 1195, 436);
    auto& sets = processor().getSynthEngine().getEngineState().voiceTunings;
    // Marking set 1 active should give row 1 the highlight colour, while row 2, left untouched,
    // keeps the plain one.
    sets.items[1].setCutoff (0.8f);
    sets.items[1].active = true;
    const auto before = paint (panel);
    dialog.show();

    const auto image = paint (panel);
    EXPECT_TRUE (near (image.getPixelAt (600, 50), 0xff161616u)) << "the dialog is opaque over the panel";
    EXPECT_EQ (image.getPixelAt (600, 20), before.getPixelAt (600, 20)) << "the panel's top strip stays";
    // Adding 41 turns a row's bottom from dialog coordinates into panel coordinates; the sample is
    // taken 3 inside the row's bottom edge.
    EXPECT_TRUE (near (image.getPixelAt (120, 41 + dialog.getRow (1)->getBottom() - 3), ServiceControlEntry::highlightColour));
    EXPECT_TRUE (near (image.getPixelAt (120, 41 + dialog.getRow (2)->getBottom() - 3), ServiceControlEntry::plainColour));
    write (image, "voice-calibration-over-panel.png");
}
