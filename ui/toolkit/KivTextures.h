#pragma once

#include <juce_graphics/juce_graphics.h>

/** Textures the user interface lays over its surfaces, generated here rather than stored. Each is
    made once and then kept in JUCE's image cache while in use. */
namespace KivTextures
{
/** A 398 × 392 speckle of light and dark grains, mostly transparent; the readout tiles it at 8 %. */
juce::Image speckleOverlay();

/** Deterministic speckle of any size: grains of grey with an alpha of at most maxAlpha, on about
    coverage (0..1) of the pixels, the rest transparent. */
juce::Image makeSpeckle (int width, int height, float coverage, juce::uint8 maxAlpha, juce::int64 seed);
} // namespace KivTextures
