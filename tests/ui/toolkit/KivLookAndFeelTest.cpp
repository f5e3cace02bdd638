/*
 * Tests the embedded fonts and the two look-and-feels. `makeFont` and `KivFonts::typefaceFor` map
 * each typeface name and style to one embedded face, and `makeFont` clamps the height. The tests
 * check the colours both look-and-feels share, popup menu fonts, background and caret, and the
 * combo box popup options. The header tests paint one browser table column with black background
 * and white text. Counting pixels brighter than 0.5 then finds exactly the text and sort arrow.
 */
#include <gtest/gtest.h>

#include "support/UiFixture.h"
#include "ui/toolkit/KivBrowserLookAndFeel.h"
#include "ui/toolkit/KivFonts.h"
#include "ui/toolkit/KivLookAndFeel.h"

namespace
{
struct FaceCase
{
    // Height, bold flag and typeface name are the `makeFont` inputs; the last two fields are the
    // face name and style the resolved typeface must report.
    float height;
    bool bold;
    juce::String typefaceName;
    const char* expectedName;
    const char* expectedStyle;
};

juce::String describe (juce::Typeface::Ptr face)
{
    // A null typeface is described as "none", so a failed lookup shows up as a readable mismatch
    // instead of a crash.
    return face == nullptr ? juce::String ("none") : face->getName() + " / " + face->getStyle();
}
} // namespace

TEST (KivFonts, EveryFontResolvesToAnEmbeddedFace)
{
    KivLookAndFeel lookAndFeel;
    // Installs the look-and-feel as the default while the cases run, so its typeface lookup
    // decides which face each font gets.
    ScopedDefaultLookAndFeel scope (lookAndFeel);

    // "arialbolt" gives Lato Black whether bold or not. Only the exact name "default" turns bold
    // into the Bold face; the platform sans name, a serif name and "Default" all get the Book face
    // even when bold.
    const FaceCase cases[] = {
        { 35.0f, true, "arialbolt", "Lato", "Black" },
        { 35.0f, false, "arialbolt", "Lato", "Black" },
        { 14.0f, true, "default", "DejaVu Sans", "Bold" },
        { 14.0f, false, "default", "DejaVu Sans", "Book" },
        { 14.0f, true, juce::Font::getDefaultSansSerifFontName(), "DejaVu Sans", "Book" },
        { 14.0f, false, juce::Font::getDefaultSansSerifFontName(), "DejaVu Sans", "Book" },
        { 14.0f, true, "Liberation Serif", "DejaVu Sans", "Book" },
        { 14.0f, true, "Default", "DejaVu Sans", "Book" },
    };

    for (const auto& c : cases)
    {
        // Clearing the cache before each case makes every font resolve afresh, so one case's face
        // cannot be reused for the next.
        juce::Typeface::clearTypefaceCache();
        const auto font = makeFont (c.height, c.bold, c.typefaceName);
        EXPECT_EQ (describe (font.getTypefacePtr()), juce::String (c.expectedName) + " / " + c.expectedStyle)
            << c.typefaceName << (c.bold ? " bold" : " plain");
    }
}

TEST (KivFonts, StyleWordBoldIsMatchedAsAWholeWordIgnoringCase)
{
    // "Semi BOLD" counts as bold because the word matches regardless of case. "Boldest" does not,
    // because the word must stand alone.
    const std::pair<const char*, const char*> cases[] = {
        { "bold", "Bold" },
        { "Semi BOLD", "Bold" },
        { "Boldest", "Book" },
        { "Regular", "Book" },
    };
    for (const auto& [style, expected] : cases)
    {
        const juce::Font font (defaultTypefaceName, style, 14.0f);
        EXPECT_EQ (KivFonts::typefaceFor (font)->getStyle(), juce::String (expected)) << style;
    }
}

TEST (KivFonts, MakeFontSetsHeightStyleAndLimits)
{
    // Heights are clamped to the range 0.1 to 10000, so zero and negative requests give 0.1 and
    // 20000 gives 10000.
    const std::pair<float, float> heights[] = { { 14.0f, 14.0f }, { 0.0f, 0.1f }, { -5.0f, 0.1f }, { 20000.0f, 10000.0f } };
    for (const auto& [requested, expected] : heights)
        EXPECT_FLOAT_EQ (makeFont (requested, false, defaultTypefaceName).getHeight(), expected) << requested;

    const auto bold = makeFont (14.0f, true, defaultTypefaceName);
    EXPECT_TRUE (bold.isBold());
    EXPECT_EQ (bold.getTypefaceName(), defaultTypefaceName);
    EXPECT_FALSE (makeFont (14.0f, false, defaultTypefaceName).isBold());
}

TEST (KivFonts, PanelTitleFitsItsBox)
{
    KivLookAndFeel lookAndFeel;
    ScopedDefaultLookAndFeel scope (lookAndFeel);

    auto title = makeFont (35.0f, true, titleTypefaceName);
    // The title is stretched horizontally by 1.3 before measuring, and the width must land between
    // 200 and 380.
    title.setHorizontalScale (1.3f);
    const auto width = title.getStringWidthFloat ("Kiv-Lumora");
    EXPECT_GT (width, 200.0f);
    EXPECT_LE (width, 380.0f);
}

TEST (KivLookAndFeel, BaseColoursAndPopupFonts)
{
    KivLookAndFeel editor;
    KivBrowserLookAndFeel browser;

    // Pairs of colour id and expected ARGB; each must hold in both the editor and the browser
    // look-and-feel.
    const std::pair<int, juce::uint32> colours[] = {
        { juce::TableHeaderComponent::highlightColourId, 0xff262323 },
        { juce::TableHeaderComponent::outlineColourId, 0x00aaaaaa },
        { juce::ListBox::backgroundColourId, 0x00ff1212 },
        { juce::PopupMenu::highlightedBackgroundColourId, 0xff465e6d },
        { juce::PopupMenu::textColourId, 0xffd5dada },
        { juce::PopupMenu::backgroundColourId, 0xff454545 },
        { juce::ScrollBar::trackColourId, 0xff121212 },
    };
    for (const auto& [id, argb] : colours)
    {
        EXPECT_EQ (editor.findColour (id).getARGB(), argb) << std::hex << id;
        EXPECT_EQ (browser.findColour (id).getARGB(), argb) << std::hex << id;
    }

    // Both popup fonts are 15 high, but only the browser's is bold.
    EXPECT_FLOAT_EQ (editor.getPopupMenuFont().getHeight(), 15.0f);
    EXPECT_FALSE (editor.getPopupMenuFont().isBold());
    EXPECT_FLOAT_EQ (browser.getPopupMenuFont().getHeight(), 15.0f);
    EXPECT_TRUE (browser.getPopupMenuFont().isBold());
    // Its name is not "default", so even the browser's bold menu font is drawn with the regular face.
    EXPECT_EQ (KivFonts::typefaceFor (browser.getPopupMenuFont())->getStyle(), "Book");
}

TEST (KivLookAndFeel, PopupBackgroundIsFlatAndCaretIsLight)
{
    KivLookAndFeel lookAndFeel;
    juce::Image image (juce::Image::ARGB, 20, 20, true);
    {
        juce::Graphics g (image);
        // The graphics object goes out of scope at the closing brace, which finishes drawing
        // before the pixels are read.
        lookAndFeel.drawPopupMenuBackground (g, 20, 20);
    }
    // Corners and centre are all the same opaque grey, so the background has no gradient or
    // border.
    for (auto [x, y] : { std::pair{ 0, 0 }, { 10, 10 }, { 19, 19 }, { 0, 19 } })
        EXPECT_EQ (image.getPixelAt (x, y).getARGB(), 0xff454545u);

    juce::Component owner;
    // The caller owns the returned caret, so the unique pointer deletes it.
    std::unique_ptr<juce::CaretComponent> caret (lookAndFeel.createCaretComponent (&owner));
    EXPECT_EQ (caret->findColour (juce::CaretComponent::caretColourId).getARGB(), 0xffaaaaaau);
}

TEST (KivLookAndFeel, ComboBoxPopupOptionsFollowTheBox)
{
    KivLookAndFeel lookAndFeel;
    juce::ComboBox box;
    box.addItem ("one", 1);
    box.addItem ("two", 7);
    box.setSelectedId (7, juce::dontSendNotification);
    box.setSize (120, 20);
    juce::Label label;
    label.setSize (100, 18);

    // The options take the box as target, its selected id 7, its 120 width as the minimum and the
    // label's 18 height as the item height, in one column.
    const auto options = lookAndFeel.getOptionsForComboBoxPopupMenu (box, label);
    EXPECT_EQ (options.getTargetComponent(), &box);
    EXPECT_EQ (options.getInitiallySelectedItemId(), 7);
    EXPECT_EQ (options.getMinimumWidth(), 120);
    EXPECT_EQ (options.getMaximumNumColumns(), 1);
    EXPECT_EQ (options.getStandardItemHeight(), 18);
}

namespace
{
/** Paints one browser header column; the background and text colours are made distinct. */
juce::Image paintHeaderColumn (int width, int height, int flags, const juce::String& name = "Name")
{
    KivBrowserLookAndFeel lookAndFeel;
    ScopedDefaultLookAndFeel scope (lookAndFeel);
    juce::TableHeaderComponent header;
    header.setColour (juce::TableHeaderComponent::backgroundColourId, juce::Colours::black);
    header.setColour (juce::TableHeaderComponent::textColourId, juce::Colours::white);

    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    // Column id 1, not hovered and not being dragged; `flags` carries the sort state.
    lookAndFeel.drawTableHeaderColumn (g, header, name, 1, width, height, false, false, flags);
    return image;
}

int brightPixels (const juce::Image& image, juce::Rectangle<int> area)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += image.getPixelAt (x, y).getBrightness() > 0.5f ? 1 : 0;
    return count;
}
} // namespace

TEST (KivBrowserLookAndFeel, NarrowColumnDrawsNoText)
{
    const auto image = paintHeaderColumn (30, 24, 0);
    // At width 30 the text area has zero width, so not one bright pixel appears and the centre
    // keeps the opaque black background.
    EXPECT_EQ (KivBrowserLookAndFeel::textAreaForColumn (30, 24), juce::Rectangle<int> (20, 0, 0, 24));
    EXPECT_EQ (brightPixels (image, image.getBounds()), 0);
    EXPECT_EQ (image.getPixelAt (15, 12).getARGB(), 0xff000000u);
}

TEST (KivBrowserLookAndFeel, SortArrowPointsUpForwardsAndDownBackwards)
{
    // Column 200 × 40: the arrow lives in the 20-wide strip left of x = 180, reduced by 2 each side.
    const juce::Rectangle<int> strip (162, 2, 16, 36);
    const struct
    {
        int flags;
        bool pointsUp;
    } cases[] = { { juce::TableHeaderComponent::sortedForwards, true }, { juce::TableHeaderComponent::sortedBackwards, false } };

    for (const auto& c : cases)
    {
        // An empty column name leaves only the arrow in the bright pixels.
        const auto image = paintHeaderColumn (200, 40, c.flags, {});
        // The 36-row strip is split at 18 rows into top and bottom halves; the assert below only
        // requires that some arrow was drawn.
        const auto top = brightPixels (image, strip.withHeight (18));
        const auto bottom = brightPixels (image, strip.withTrimmedTop (18));
        ASSERT_GT (top + bottom, 0);
        // The wide base of the triangle sits on the far side from its tip, in the header's text colour.
        const int baseRow = c.pointsUp ? 25 : 14;
        const int tipRow = c.pointsUp ? 14 : 25;
        // Rows 14 and 25 lie on opposite sides of the strip; the base row has more bright pixels
        // than the tip row.
        EXPECT_GT (brightPixels (image, { 162, baseRow, 16, 1 }), brightPixels (image, { 162, tipRow, 16, 1 }));
    }

    const auto unsorted = paintHeaderColumn (200, 40, 0, {});
    // No sort flag draws no arrow.
    EXPECT_EQ (brightPixels (unsorted, strip), 0);
}
