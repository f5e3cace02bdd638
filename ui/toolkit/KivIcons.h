#pragma once

#include <juce_graphics/juce_graphics.h>

/** The icons of the panel and the browser: SVG documents on a 24 x 24 view box, drawn for this
    plug-in, filled in plain black so the buttons can recolour them. */
namespace KivIcons
{
const char* file();
const char* save();
const char* undo();
const char* redo();
const char* star();
const char* search();
const char* copy();
const char* remove();

/** Colours of the four panel icons: dim at rest, bright while pressed, brighter still under the pointer. */
inline const juce::Colour panelOffColour{ 0xff797979 };
inline const juce::Colour panelOnColour{ 0xffaaaaaa };
} // namespace KivIcons
