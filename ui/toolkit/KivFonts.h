#pragma once

#include <juce_graphics/juce_graphics.h>

/** Typeface name of ordinary captions, values, buttons and menus: regular or bold DejaVu Sans. */
extern const juce::String defaultTypefaceName;

/** Typeface name of the panel title: the embedded heavy face, bold or not. */
extern const juce::String titleTypefaceName;

/** Every font of the user interface is made here; heights are limited by juce::Font (0.1..10000). */
juce::Font makeFont (float height, bool bold, const juce::String& typefaceName);

/** The three embedded faces. Each call builds a new typeface; JUCE's typeface cache keeps them. */
namespace KivFonts
{
juce::Typeface::Ptr createRegular();
juce::Typeface::Ptr createBold();
juce::Typeface::Ptr createTitle();

/** Which embedded face a font is drawn with: never a system font. */
juce::Typeface::Ptr typefaceFor (const juce::Font& font);
} // namespace KivFonts
