/*
 * Draws soft shadows by rendering a shape into a single-channel mask that covers only the shadow's
 * visible area. The mask is blurred with Stack Blur and then painted as alpha in the shadow
 * colour. Each draw method asks shadowArea for the region, returns early when it is empty, and
 * fills or strokes the path into the mask, moved so the area's corner is the origin. blurImage
 * then runs stackBlurSingleChannel, which makes a vertical and then a horizontal pass of blurLine
 * using tables computed at compile time.
 */
#include "ui/toolkit/StackShadow.h"

#include <array>
#include <cstdint>
#include <vector>

namespace
{
// The published Stack Blur tables: for radius r, (sum × mul[r]) >> shr[r] divides by (r + 1)²,
// with mul[r] = ceil(2^shr[r] / (r + 1)²) and shr[r] the shift that puts mul[r] in (256, 512].
struct StackBlurTables
{
    std::array<std::uint16_t, 255> mul{};
    std::array<std::uint8_t, 255> shr{};

    constexpr StackBlurTables()
    {
        for (std::uint32_t r = 0; r < 255; ++r)
        {
            const std::uint64_t weight = (std::uint64_t) (r + 1) * (r + 1);
            std::uint32_t shift = 0;
            // Finds the smallest shift with 2^shift > 256 × weight. For r = 2 the weight is 9, the
            // shift is 12 (4096 > 2304) and mul is ceil(4096 / 9) = 456.
            while ((std::uint64_t{ 1 } << shift) <= weight * 256)
                ++shift;
            mul[r] = (std::uint16_t) (((std::uint64_t{ 1 } << shift) + weight - 1) / weight);
            shr[r] = (std::uint8_t) shift;
        }
    }
};

constexpr StackBlurTables tables;

// These asserts pin the first and last table entries, so any change to the generating loop fails
// at compile time.
static_assert (tables.mul[0] == 512 && tables.mul[1] == 512 && tables.mul[2] == 456 && tables.mul[3] == 512 && tables.mul[4] == 328);
static_assert (tables.shr[0] == 9 && tables.shr[1] == 11 && tables.shr[2] == 12 && tables.shr[3] == 13 && tables.shr[4] == 13);
static_assert (tables.mul[254] == 259 && tables.shr[254] == 24);

/** One line of the blur: count pixels, step bytes apart, blurred in place. */
void blurLine (std::uint8_t* line, int count, int step, int r, std::uint32_t* stack)
{
    if (count <= 0)
        return;

    const auto div = 2 * r + 1;
    const auto mul = tables.mul[(size_t) r];
    const auto shr = tables.shr[(size_t) r];
    const auto last = count - 1;

    std::uint32_t sum = 0, sumIn = 0, sumOut = 0;
    const std::uint32_t first = line[0];
    // The left edge is repeated r + 1 times, with weights 1..r+1 rising towards the centre.
    for (int i = 0; i <= r; ++i)
    {
        stack[i] = first;
        sum += first * (std::uint32_t) (i + 1);
        sumOut += first;
    }
    // Pixels right of the centre get weights r..1, and reads are clamped to the last pixel.
    // Together with the left side the weights total (r + 1)², which is what mul and shr divide by.
    for (int i = 1; i <= r; ++i)
    {
        const std::uint32_t p = line[(size_t) (juce::jmin (i, last) * step)];
        stack[i + r] = p;
        sum += p * (std::uint32_t) (r + 1 - i);
        sumIn += p;
    }

    int stackPointer = r;
    int readIndex = juce::jmin (r, last);
    // The edge pixel is kept apart: the write for the last pixel lands on it before the final read.
    const std::uint32_t lastPixel = line[(size_t) (last * step)];

    for (int x = 0; x < count; ++x)
    {
        // The write at x is safe in place, because every later read is at x + r + 1 or beyond.
        line[(size_t) (x * step)] = (std::uint8_t) (((std::uint64_t) sum * mul) >> shr);
        sum -= sumOut;

        // This slot holds the sample that leaves the window; its value moves out of the outgoing
        // sum, and the incoming pixel is stored there.
        auto stackStart = stackPointer + div - r;
        if (stackStart >= div)
            stackStart -= div;
        sumOut -= stack[stackStart];

        if (readIndex < last)
            ++readIndex;
        const std::uint32_t p = readIndex < last ? line[(size_t) (readIndex * step)] : lastPixel;
        stack[stackStart] = p;
        sumIn += p;
        sum += sumIn;

        // The stack pointer advances to the new centre, whose sample moves from the incoming half
        // to the outgoing half.
        if (++stackPointer >= div)
            stackPointer = 0;
        const auto leaving = stack[stackPointer];
        sumOut += leaving;
        sumIn -= leaving;
    }
}
} // namespace

int StackShadow::effectiveRadius (int radius) noexcept
{
    // Radii 0..2 become 2 and radii above 254 become 254, so every index stays within the
    // 255-entry tables and the 509-entry stack.
    const auto r = (unsigned int) radius;
    if (r > 254u)
        return 254;
    if (r < 3u)
        return 2;
    return (int) r;
}

void stackBlurSingleChannel (juce::Image::BitmapData& pixels, int radius)
{
    const auto r = StackShadow::effectiveRadius (radius);
    // One stack sized for the largest radius (2 × 254 + 1) is reused for every line of both
    // passes.
    std::array<std::uint32_t, 2 * 254 + 1> stack{};

    for (int x = 0; x < pixels.width; ++x)
        blurLine (pixels.getPixelPointer (x, 0), pixels.height, pixels.lineStride, r, stack.data());

    for (int y = 0; y < pixels.height; ++y)
        blurLine (pixels.getLinePointer (y), pixels.width, pixels.pixelStride, r, stack.data());
}

juce::Rectangle<int> StackShadow::shadowArea (const juce::Path& path, juce::Rectangle<int> clip) const
{
    // The margin leaves room for the blur to spread past the shape. For example, bounds (10, 10,
    // 20 × 20), offset (0, 4) and radius 6 give a margin of 7 and a reach of (3, 7, 34 × 34).
    const auto margin = juce::jmax (0, radius) + 1;
    const auto bounds = path.getBounds().getSmallestIntegerContainer();
    const auto shifted = bounds + offset;
    const juce::Rectangle<int> reach (shifted.getX() - margin, shifted.getY() - margin,
                                      juce::jmax (0, shifted.getWidth() + 2 * margin),
                                      juce::jmax (0, shifted.getHeight() + 2 * margin));
    // The clip is widened by the margin, so the blur near the clip edge still sees shape pixels
    // just outside it.
    const auto area = reach.getIntersection (clip.expanded (margin));
    // An area under 3 pixels in either direction counts as nothing to draw.
    if (area.isEmpty() || area.getWidth() < 3 || area.getHeight() < 3)
        return {};
    return area;
}

juce::AffineTransform StackShadow::shapeTransform (const juce::Path& path, juce::Rectangle<int> area, float spreadSign) const
{
    // Maps caller coordinates to mask coordinates, where the area's corner is (0, 0), and applies
    // the shadow offset.
    auto transform = juce::AffineTransform::translation ((float) (offset.x - area.getX()), (float) (offset.y - area.getY()));
    if (spread == 0)
        return transform;

    // A path without width or height cannot be grown by a factor; it keeps its size.
    const auto bounds = path.getBounds().getSmallestIntegerContainer();
    // Each side grows by about spread/2 pixels; for example, a width of 40 and a spread of 4 give
    // a factor of 1.1. A spreadSign of -1 shrinks the shape instead.
    const auto fx = bounds.getWidth() > 0 ? 1.0f + spreadSign * (float) spread / (float) bounds.getWidth() : 1.0f;
    const auto fy = bounds.getHeight() > 0 ? 1.0f + spreadSign * (float) spread / (float) bounds.getHeight() : 1.0f;
    // The pivot is the area's centre in the caller's coordinates, used unchanged in mask coordinates.
    const auto cx = (float) (area.getX() + area.getWidth() / 2);
    const auto cy = (float) (area.getY() + area.getHeight() / 2);
    return transform.scaled (fx, fy, cx, cy);
}

void StackShadow::drawMask (juce::Graphics& g, const juce::Image& mask, juce::Rectangle<int> area) const
{
    g.setColour (colour);
    // With fillAlphaChannelWithCurrentBrush set, the mask's single channel acts as alpha for the
    // shadow colour.
    g.drawImageAt (mask, area.getX(), area.getY(), true);
}

void StackShadow::drawForPath (juce::Graphics& g, const juce::Path& path) const
{
    const auto area = shadowArea (path, g.getClipBounds());
    if (area.isEmpty())
        return;

    juce::Image mask (juce::Image::SingleChannel, area.getWidth(), area.getHeight(), true);
    {
        juce::Graphics mg (mask);
        mg.setColour (juce::Colours::white);
        mg.fillPath (path, shapeTransform (path, area, 1.0f));
    }
    blurImage (mask);
    drawMask (g, mask, area);
}

void StackShadow::drawInnerForPath (juce::Graphics& g, const juce::Path& path) const
{
    const auto area = shadowArea (path, g.getClipBounds());
    if (area.isEmpty())
        return;

    juce::Image mask (juce::Image::SingleChannel, area.getWidth(), area.getHeight(), true);
    {
        juce::Graphics mg (mask);
        mg.setColour (juce::Colours::white);
        // The outline is stroked 2 × spread + 1 wide around a shape shrunk by the spread; after
        // blurring and clipping, only the band inside the edge remains.
        const juce::PathStrokeType stroke ((float) (2 * spread + 1), juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
        mg.strokePath (path, stroke, shapeTransform (path, area, -1.0f));
    }
    blurImage (mask);

    // The saved state restores the caller's clip after it has been narrowed to the path.
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (path);
    drawMask (g, mask, area);
}

void StackShadow::drawForStrokedPath (juce::Graphics& g, const juce::Path& path, float strokeThickness) const
{
    const auto area = shadowArea (path, g.getClipBounds());
    if (area.isEmpty())
        return;

    juce::Image mask (juce::Image::SingleChannel, area.getWidth(), area.getHeight(), true);
    {
        juce::Graphics mg (mask);
        mg.setColour (juce::Colours::white);
        const juce::PathStrokeType stroke (strokeThickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
        // A stroke gets only the offset and no spread scaling.
        mg.strokePath (path, stroke, juce::AffineTransform::translation ((float) (offset.x - area.getX()), (float) (offset.y - area.getY())));
    }
    blurImage (mask);
    drawMask (g, mask, area);
}

void StackShadow::blurImage (juce::Image& image) const
{
    // An invalid image has no pixel data to lock, so nothing is done.
    if (! image.isValid())
        return;
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
    stackBlurSingleChannel (pixels, radius);
}
