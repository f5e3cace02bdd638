#pragma once

#include <juce_graphics/juce_graphics.h>

/** Blurs one 8-bit channel in place with the published Stack Blur (vertical pass, then horizontal).
    The radius is limited to 2..254. */
void stackBlurSingleChannel (juce::Image::BitmapData& pixels, int radius);

/** Soft shadows behind or inside vector shapes, built as a value inside a paint routine. The mask
    covers only the visible part of the shadow, so a small repaint costs a small blur. */
class StackShadow
{
public:
    virtual ~StackShadow() = default;

    /** Outer shadow of the filled path. */
    virtual void drawForPath (juce::Graphics& g, const juce::Path& path) const;

    /** Soft band just inside the path's edge; nothing outside the path is touched. */
    virtual void drawInnerForPath (juce::Graphics& g, const juce::Path& path) const;

    /** Outer shadow of the path's outline stroked with that thickness. */
    virtual void drawForStrokedPath (juce::Graphics& g, const juce::Path& path, float strokeThickness) const;

    /** Blurs a single-channel image in place with this shadow's radius. */
    virtual void blurImage (juce::Image& image) const;

    /** The shadow's extent for a path under a clip; empty when nothing is to be drawn. */
    juce::Rectangle<int> shadowArea (const juce::Path& path, juce::Rectangle<int> clip) const;

    /** The radius the blur really uses. */
    static int effectiveRadius (int radius) noexcept;

    juce::Colour colour;
    juce::Point<int> offset;
    int radius = 0;
    int spread = 0;

private:
    juce::AffineTransform shapeTransform (const juce::Path& path, juce::Rectangle<int> area, float spreadSign) const;
    void drawMask (juce::Graphics& g, const juce::Image& mask, juce::Rectangle<int> area) const;
};
