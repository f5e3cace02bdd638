/*
 * A painted key with a lamp above it. The toggle state lights the lamp and adds a red glow, the
 * colour variant picks the key colour, and an optional texture is tiled faintly over the key.
 * setTexture and setColourVariant store their value and repaint; hover and press states do not
 * change the drawing.
 */
#include "ui/toolkit/ImageToggleButton.h"

#include "ui/toolkit/KivWidgetMaths.h"

ImageToggleButton::ImageToggleButton() : juce::Button ("no name") {}

void ImageToggleButton::setTexture (const juce::Image& image)
{
    texture = image;
    repaint();
}

void ImageToggleButton::setColourVariant (int variant)
{
    colourVariant = variant;
    repaint();
}

juce::Colour ImageToggleButton::keyColourFor (int variant) noexcept
{
    // Variants 1 and 2 have their own colours; any other value, 0 included, gets the grey.
    switch (variant)
    {
        case 2: return juce::Colour (0xffa96c1c);
        case 1: return juce::Colour (0xffab8b09);
        default: return juce::Colour (0xff98999b);
    }
}

void ImageToggleButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto w = (float) getWidth();
    const auto cx = w * 0.5f;

    if (getToggleState())
    {
        juce::ColourGradient glow (juce::Colour (0x44ff0000), cx, 20.0f, juce::Colour (0x00330000), cx + 20.0f, 40.0f, true);
        glow.addColour (0.5, juce::Colour (0x22550000));
        g.setGradientFill (glow);
        g.fillEllipse (cx - 20.0f, 0.0f, 40.0f, 40.0f);
    }

    g.setColour (juce::Colour (0xff020202));
    g.fillEllipse (cx - 5.0f, 15.0f, 10.0f, 10.0f);

    const bool on = getToggleState();
    juce::ColourGradient lamp (juce::Colour (on ? 0xffaa0202 : 0xff440000), cx, 20.0f,
                               juce::Colour (on ? 0xff880202 : 0xff660000), cx + 5.0f, 25.0f, true);
    lamp.addColour (0.5, juce::Colour (on ? 0xff880100 : 0xff330000));
    g.setGradientFill (lamp);
    g.fillEllipse (cx - 4.0f, 16.0f, 8.0f, 8.0f);

    g.setColour (juce::Colour (0xff020202));
    // The key is square with side w - 8 from y = 28, so the whole key shows only when the height
    // is at least w + 20. For w = 40, the key spans y 28 to 60.
    g.fillRoundedRectangle (4.0f, 28.0f, w - 8.0f, w - 8.0f, 4.0f);

    const auto key = keyColourFor (colourVariant);
    g.setColour (KivWidgetMaths::lightened (key, 0.8333333f).withAlpha ((juce::uint8) 0xff));
    g.fillRoundedRectangle (5.0f, 29.0f, w - 10.0f, w - 10.0f, 3.0f);

    juce::ColourGradient face (key, 4.0f, 28.0f, key, w - 4.0f, w + 20.0f, false);
    // The face is the key colour at both corners, with a band 2% towards black between positions
    // 0.4 and 0.6.
    const auto shade = key.interpolatedWith (juce::Colours::black, 0.02f);
    face.addColour (0.4, shade);
    face.addColour (0.6, shade);
    g.setGradientFill (face);
    g.fillRoundedRectangle (7.0f, 31.0f, w - 14.0f, w - 14.0f, 2.0f);

    if (texture.isValid())
    {
        // Tiled from the component origin at 8% opacity over the whole key, rim included.
        g.setTiledImageFill (texture, 0, 0, 0.08f);
        g.fillRect (4.0f, 28.0f, w - 8.0f, w - 8.0f);
    }
}
