#pragma once

#include <juce_graphics/juce_graphics.h>

/** The two base colours every look-and-feel of the plug-in offers. */
class IKivLookAndFeel
{
public:
    virtual juce::Colour getLightColour() = 0;
    virtual juce::Colour getDarkColour() = 0;

protected:
    ~IKivLookAndFeel() = default;
};
