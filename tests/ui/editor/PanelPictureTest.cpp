#include <gtest/gtest.h>

#include "support/UiFixture.h"
#include "ui/editor/KivScalableComponent.h"
#include "ui/editor/PanelArtwork.h"
#include "ui/editor/PanelPainter.h"
#include "ui/toolkit/KivFonts.h"

// Writes pictures of the panel for a reviewer to look at, and checks what a picture must show.
class PanelPictureTest : public UiFixture
{
};

TEST_F (PanelPictureTest, PanelPaintsInBothArrangements)
{
    for (bool shown : { true, false })
    {
        KivScalableComponent panel (processor(), nullptr);
        panel.setKeyboardVisible (shown);
        panel.setSize (1195, shown ? 650 : 477);
        panel.timerCallback();
        const auto image = paint (panel, 1.0f);
        const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile ("panel-pictures");
        folder.createDirectory();
        const auto file = folder.getChildFile (shown ? "panel-keyboard.png" : "panel-nokeyboard.png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
    }
}

TEST_F (PanelPictureTest, TitleFitsItsBoxWithoutEllipsis)
{
    // Drawn with ellipsis on: a face too wide would print "Kiv-Lum...".
    const auto font = PanelPainter::titleFont();
    EXPECT_LE (font.getStringWidthFloat (PanelArtwork::title), PanelArtwork::titleBox.getWidth());
    EXPECT_GT (font.getStringWidthFloat (PanelArtwork::title), 0.6f * PanelArtwork::titleBox.getWidth());
    EXPECT_EQ (font.getTypefacePtr()->getName(), KivFonts::createTitle()->getName());
}
