/*
 * Tests the stack blur in StackShadow on single-channel images, StackShadow's outer and inner
 * shadows painted into 200 by 200 ARGB images, and the layering in MelatoninShadow. The helpers
 * fill images from a function and read single pixels. They also blur an image in place at a given
 * radius, paint a shadow under an optional clip, and count painted pixels. The blur tests check
 * radius limits, that a constant image stays constant, and that a single pixel spreads
 * symmetrically. The shadow tests check offset, clipping and containment.
 */
#include <gtest/gtest.h>

#include "ui/toolkit/MelatoninShadow.h"
#include "ui/toolkit/StackShadow.h"

namespace
{
// Each pixel is set from value(x, y), cast to uint8.
juce::Image singleChannel (int w, int h, std::function<int (int, int)> value)
{
    juce::Image image (juce::Image::SingleChannel, w, h, true);
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            *pixels.getPixelPointer (x, y) = (juce::uint8) value (x, y);
    return image;
}

int at (const juce::Image& image, int x, int y)
{
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    return *pixels.getPixelPointer (x, y);
}

// The StackShadow's blur works on the image it is given, and that same image is returned.
juce::Image blurred (juce::Image image, int radius)
{
    StackShadow shadow;
    shadow.radius = radius;
    shadow.blurImage (image);
    return image;
}

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (at (a, x, y) != at (b, x, y))
                return false;
    return true;
}

// A single full pixel at the centre of 41 by 41, which leaves room for a radius of 10 plus a
// margin of 2 on every side.
juce::Image dot()
{
    return singleChannel (41, 41, [] (int x, int y)
                          { return x == 20 && y == 20 ? 255 : 0; });
}
juce::Image noise()
{
    // Fixed seed, so every call yields the same pixels. The radius comparisons rely on this to
    // compare blurs of separately made images.
    juce::Random random (7);
    return singleChannel (37, 23, [&] (int, int)
                          { return random.nextInt (256); });
}

int alphaAt (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y).getAlpha(); }

// A transparent 200 by 200 image. An empty clip means no clip is applied.
juce::Image paintShadow (const StackShadow& shadow, const juce::Path& path, bool inner, juce::Rectangle<int> clip = {})
{
    juce::Image image (juce::Image::ARGB, 200, 200, true);
    juce::Graphics g (image);
    if (! clip.isEmpty())
        g.reduceClipRegion (clip);
    if (inner)
        shadow.drawInnerForPath (g, path);
    else
        shadow.drawForPath (g, path);
    return image;
}

int paintedPixels (const juce::Image& image)
{
    int n = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            n += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
    return n;
}
} // namespace

// The radius is clamped to 2..254. Radii 0 and 1 match 2 but 3 does not, and 300 and -1 match 254
// but 253 does not.
TEST (StackBlur, SmallAndHugeRadiiAreLimited)
{
    const auto reference = blurred (noise(), 2);
    for (int r : { 0, 1 })
        EXPECT_TRUE (samePixels (blurred (noise(), r), reference)) << r;
    EXPECT_FALSE (samePixels (blurred (noise(), 3), reference));

    // Taken as unsigned, so a negative radius counts as a huge one.
    const auto largest = blurred (noise(), 254);
    for (int r : { 300, -1 })
        EXPECT_TRUE (samePixels (blurred (noise(), r), largest)) << r;
    EXPECT_FALSE (samePixels (blurred (noise(), 253), largest));
}

// Each output is a weighted average of equal inputs, including at the edges and when the radius
// exceeds the 13 by 9 image.
TEST (StackBlur, ConstantImageStaysConstant)
{
    for (int value : { 0, 1, 100, 255 })
        for (int r : { 2, 9, 60 })
        {
            const auto image = blurred (singleChannel (13, 9, [=] (int, int)
                                                       { return value; }),
                                        r);
            for (auto [x, y] : { std::pair{ 0, 0 }, { 6, 4 }, { 12, 8 } })
                EXPECT_EQ (at (image, x, y), value) << "value " << value << " radius " << r;
        }
}

// The dot must mirror left to right and top to bottom, fall off from the centre, and stay within
// the radius. The diagonal pixel must be lit, and the total brightness must stay between 0 and
// 255.
TEST (StackBlur, SinglePixelSpreadsSymmetrically)
{
    for (int r : { 3, 6, 10 })
    {
        const auto image = blurred (dot(), r);
        int total = 0;
        for (int dy = -r - 2; dy <= r + 2; ++dy)
            for (int dx = -r - 2; dx <= r + 2; ++dx)
            {
                const auto v = at (image, 20 + dx, 20 + dy);
                total += v;
                EXPECT_EQ (v, at (image, 20 - dx, 20 + dy)) << r << " " << dx << "," << dy;
                EXPECT_EQ (v, at (image, 20 + dx, 20 - dy)) << r << " " << dx << "," << dy;
                if (std::abs (dx) > r || std::abs (dy) > r)
                {
                    EXPECT_EQ (v, 0) << "outside the reach of radius " << r;
                }
            }
        EXPECT_GT (at (image, 20, 20), at (image, 21, 20));
        EXPECT_GT (at (image, 21, 21), 0) << r;
        // The blur divides with rounding down, so the total can only shrink.
        EXPECT_LE (total, 255);
        EXPECT_GT (total, 0);
    }
}

// The square covers rows 50..149 before the offset and 53..152 after it. At the middle of the
// moved shape the alpha equals the colour's 0x66.
TEST (StackShadow, OuterShadowIsTheBlurredShapeMovedByTheOffset)
{
    StackShadow shadow;
    shadow.colour = juce::Colour (0x66000000);
    shadow.offset = { 0, 3 };
    shadow.radius = 10;

    juce::Path square;
    square.addRectangle (50.0f, 50.0f, 100.0f, 100.0f);
    const auto image = paintShadow (shadow, square, false);

    EXPECT_NEAR (alphaAt (image, 100, 103), 0x66, 1);
    // Symmetric about the moved shape (rows 53..152), so deeper below the square than above it.
    for (int d = 1; d <= 10; ++d)
    {
        EXPECT_NEAR (alphaAt (image, 100, 53 - d), alphaAt (image, 100, 152 + d), 1) << d;
        EXPECT_NEAR (alphaAt (image, 50 - d, 103), alphaAt (image, 149 + d, 103), 1) << d;
    }
    // Row 45 is 8 rows above the moved top and row 155 only 3 below the moved bottom, so the lower
    // one is darker.
    EXPECT_LT (alphaAt (image, 100, 45), alphaAt (image, 100, 155));
    // 12 rows beyond the moved shape lies outside the radius of 10, so those pixels stay
    // untouched.
    EXPECT_EQ (alphaAt (image, 100, 53 - 12), 0);
    EXPECT_EQ (alphaAt (image, 100, 152 + 12), 0);
}

// A shape entirely outside the clip yields an empty area and paints nothing. With radius 0 the
// reach is still 1, so a clip (60, 10, 1, 48) grows to (59, 9, 3, 50), while a clip of width 0
// stays empty.
TEST (StackShadow, NothingIsDrawnForAreasOutsideTheClipOrTooThin)
{
    StackShadow shadow;
    shadow.colour = juce::Colours::black;
    shadow.radius = 4;

    juce::Path far;
    far.addRectangle (150.0f, 150.0f, 20.0f, 20.0f);
    EXPECT_TRUE (shadow.shadowArea (far, { 0, 0, 100, 100 }).isEmpty());
    EXPECT_EQ (paintedPixels (paintShadow (shadow, far, false, { 0, 0, 100, 100 })), 0);

    // Clip 1 pixel wide plus the reach of 1 on both sides: a 3-wide area is the smallest drawn.
    shadow.radius = 0;
    juce::Path wide;
    wide.addRectangle (0.0f, 0.0f, 200.0f, 200.0f);
    EXPECT_TRUE (shadow.shadowArea (wide, { 60, 10, 0, 48 }).isEmpty());
    EXPECT_EQ (shadow.shadowArea (wide, { 60, 10, 1, 48 }), juce::Rectangle<int> (59, 9, 3, 50));
}

// The plate spans x 20..139 and y 30..79. For every offset, including one larger than the plate,
// no pixel outside it may be painted.
TEST (StackShadow, InnerShadowStaysInsideThePath)
{
    juce::Path plate;
    plate.addRoundedRectangle (20.0f, 30.0f, 120.0f, 50.0f, 1.0f);

    for (auto offset : { juce::Point<int>{ 0, 0 }, { 8, 8 }, { -30, 5 }, { 0, -60 } })
    {
        StackShadow shadow;
        shadow.colour = juce::Colours::black;
        shadow.offset = offset;
        shadow.radius = 16;
        shadow.spread = 6;
        const auto image = paintShadow (shadow, plate, true);

        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x)
                if (x < 20 || x >= 140 || y < 30 || y >= 80)
                {
                    ASSERT_EQ (alphaAt (image, x, y), 0) << "offset " << offset.toString() << " at " << x << "," << y;
                }

        // With no offset the inner shadow is dark along the left and top edges and lighter in the
        // middle.
        if (offset.isOrigin())
        {
            EXPECT_GT (alphaAt (image, 22, 55), 64);
            EXPECT_GT (alphaAt (image, 80, 32), 64);
            EXPECT_LT (alphaAt (image, 80, 55), alphaAt (image, 80, 33));
        }
    }
}

TEST (MelatoninShadow, LayersStack)
{
    juce::Path circle;
    circle.addEllipse (70.0f, 70.0f, 60.0f, 60.0f);

    // Each braced entry is one layer. Two adds a smaller, closer layer to the same first layer.
    const MelatoninShadow one{ { juce::Colour (0x46000000), 16, { 0, 18 }, 0 } };
    const MelatoninShadow two{ { juce::Colour (0x46000000), 16, { 0, 18 }, 0 }, { juce::Colour (0x46000000), 6, { 0, 6 }, 0 } };

    juce::Image a (juce::Image::ARGB, 200, 200, true), b (juce::Image::ARGB, 200, 200, true);
    {
        juce::Graphics g (a);
        one.render (g, circle);
    }
    {
        juce::Graphics g (b);
        two.render (g, circle);
    }
    EXPECT_GT (alphaAt (a, 100, 125), 0);
    // At (100, 125), inside the circle's lower part, the second layer adds alpha to the first.
    EXPECT_GT (alphaAt (b, 100, 125), alphaAt (a, 100, 125));
    // Only shadow: the path itself is not filled.
    EXPECT_LT (alphaAt (b, 100, 100), 0xff);
}
