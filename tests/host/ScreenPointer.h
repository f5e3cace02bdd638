#pragma once

#include <juce_graphics/juce_graphics.h>

/** The X server's own view of the screen, for tests of a plug-in window that lives in another copy of
    JUCE: the pointer is moved and clicked through the server's test extension, as a user's mouse
    would, and pixels are read back as the server shows them. Each call opens its own connection. */
namespace ScreenPointer
{
/** Moves the pointer to a screen point; false when no server or no test extension answers. */
bool moveTo (juce::Point<int> screenPoint);
/** Presses (down true) or releases the left button where the pointer is. */
bool leftButton (bool down);
/** The screen's pixels in an area; an invalid image when the server cannot be read. */
juce::Image grab (juce::Rectangle<int> screenArea);
} // namespace ScreenPointer
