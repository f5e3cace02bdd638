/*
 * Makes grainy grey noise textures in code instead of loading them from files. makeSpeckle fills
 * an image from a seeded random sequence, and speckleOverlay keeps one fixed-size speckle in
 * JUCE's image cache under a constant key.
 */
#include "ui/toolkit/KivTextures.h"

namespace KivTextures
{
juce::Image makeSpeckle (int width, int height, float coverage, juce::uint8 maxAlpha, juce::int64 seed)
{
    // Width and height are raised to at least 1, so the image is never empty. The image starts
    // cleared to transparent, so pixels that are skipped stay transparent.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, width), juce::jmax (1, height), true);
    // Random numbers are drawn in a fixed order from a fixed seed, so the same arguments always
    // give the same pixels.
    juce::Random random (seed);
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            if (random.nextFloat() >= coverage)
                continue;
            // Grains are split about evenly between dark grey (20..59) and light grey (150..249).
            const auto grey = (juce::uint8) (random.nextBool() ? 20 + random.nextInt (40) : 150 + random.nextInt (100));
            const auto alpha = (juce::uint8) random.nextInt ((int) maxAlpha + 1);
            pixels.setPixelColour (x, y, juce::Colour (grey, grey, grey, alpha));
        }
    return image;
}

juce::Image speckleOverlay()
{
    static constexpr juce::int64 cacheKey = 0x4b69765370656b31; // fixed per texture
    // If the cache has dropped the image, it is built again; the fixed seed makes the rebuilt
    // image identical.
    auto image = juce::ImageCache::getFromHashCode (cacheKey);
    if (! image.isValid())
    {
        image = makeSpeckle (398, 392, 0.45f, 200, 398392);
        juce::ImageCache::addImageToCache (image, cacheKey);
    }
    return image;
}
} // namespace KivTextures
