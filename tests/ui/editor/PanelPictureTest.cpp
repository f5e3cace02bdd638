#include <gtest/gtest.h>

#include "support/UiFixture.h"
#include "ui/editor/KivScalableComponent.h"
#include "ui/editor/PanelControlSpec.h"
#include "ui/editor/PanelArtwork.h"
#include "ui/editor/PanelPainter.h"
#include "ui/toolkit/KivFonts.h"
#include "ui/toolkit/KivKeyboardComponent.h"

// Writes pictures of the panel for a reviewer to look at, and checks what a picture must show.
class PanelPictureTest : public UiFixture
{
};

TEST_F (PanelPictureTest, PanelPaintsInBothArrangements)
{
    for (bool shown : { true, false })
    {
        SCOPED_TRACE (shown ? "keyboard shown" : "keyboard hidden");
        KivScalableComponent panel (processor(), nullptr);
        panel.setKeyboardVisible (shown);
        panel.setSize (1195, shown ? 650 : 477);
        panel.timerCallback();
        // The strip's mode check, as its own timer runs it half a second after opening.
        auto* strip = dynamic_cast<KivKeyboardComponent*> (panel.findControl (PanelControls::keyboardKey));
        ASSERT_NE (strip, nullptr);
        strip->timerCallback();

        const auto image = paint (panel, 1.0f);
        const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile ("panel-pictures");
        folder.createDirectory();
        const auto file = folder.getChildFile (shown ? "panel-keyboard.png" : "panel-nokeyboard.png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));

        ASSERT_EQ (image.getHeight(), shown ? 650 : 477);
        // The readout's green plate, in its place for the arrangement.
        const auto plate = shown ? image.getPixelAt (117, 300) : image.getPixelAt (116, 432);
        EXPECT_GT (plate.getGreen(), plate.getBlue() + 30);

        EXPECT_EQ (strip->isVisible(), shown);
        if (shown)
        {
            // With MPE off the light MIDI keys show, not the dark MPE ones: low on the first white key.
            auto& keys = strip->getMidiKeyboard();
            const auto key = keys.getRectangleForKey (keys.getLowestVisibleKey());
            const auto p = panel.getLocalPoint (&keys, juce::Point<float> (key.getCentreX(), key.getBottom() - 12.0f)).roundToInt();
            EXPECT_GT (image.getPixelAt (p.x, p.y).getBrightness(), 0.55f) << p.toString();
        }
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

TEST_F (PanelPictureTest, TitleShowsWholeInsideThePanel)
{
    // The glyphs' outlines where drawText puts them in the title box.
    const auto box = PanelArtwork::titleBox;
    juce::GlyphArrangement glyphs;
    glyphs.addCurtailedLineOfText (PanelPainter::titleFont(), PanelArtwork::title, 0.0f, 0.0f, box.getWidth(), true);
    glyphs.justifyGlyphs (0, glyphs.getNumGlyphs(), box.getX(), box.getY(), box.getWidth(), box.getHeight(), juce::Justification::topLeft);
    juce::Path outlines;
    glyphs.createPath (outlines);
    const auto ink = outlines.getBounds();
    const auto belowTitle = std::min (PanelArtwork::frames (1, PanelLayout::compute (1195, 477, false)).front().bounds.getY(),
                                      PanelArtwork::frames (1, PanelLayout::compute (1195, 650, true)).front().bounds.getY());
    EXPECT_GE (ink.getY(), 1.0f) << ink.toString();
    EXPECT_LT (ink.getBottom(), belowTitle - 5.0f) << ink.toString();
    EXPECT_NEAR (ink.getX(), box.getX(), 4.0f) << ink.toString(); // the face's own margin before the K

    // Painted: nothing of the title on the top row, and its first row where the outlines begin.
    KivScalableComponent panel (processor(), nullptr);
    panel.setKeyboardVisible (false);
    panel.setSize (1195, 477);
    for (const float scale : { 1.0f, 1.5f })
    {
        SCOPED_TRACE (scale);
        const auto image = paint (panel, scale);
        int top = -1, bottom = -1;
        for (int y = 0; y < (int) (belowTitle * scale); ++y)
            for (int x = (int) (box.getX() * scale); x < (int) (ink.getRight() * scale); ++x)
                if (image.getPixelAt (x, y).getBrightness() > 0.4f)
                {
                    top = top < 0 ? y : top;
                    bottom = y;
                }
        EXPECT_GT (top, 0);
        EXPECT_NEAR (top, ink.getY() * scale, 1.5f);
        EXPECT_GT (bottom, (ink.getY() + 0.6f * ink.getHeight()) * scale);
    }
}
