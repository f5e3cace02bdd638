/*
 * Draws each layer as its own StackShadow in list order, so later layers are painted over earlier
 * ones.
 */
#include "ui/toolkit/MelatoninShadow.h"

#include "ui/toolkit/StackShadow.h"

void MelatoninShadow::render (juce::Graphics& g, const juce::Path& path) const
{
    for (const auto& layer : layers)
    {
        StackShadow shadow;
        shadow.colour = layer.colour;
        shadow.offset = layer.offset;
        shadow.radius = layer.radius;
        shadow.spread = layer.spread;
        shadow.drawForPath (g, path);
    }
}
