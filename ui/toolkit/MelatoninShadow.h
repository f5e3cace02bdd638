#pragma once

#include <initializer_list>
#include <vector>

#include <juce_graphics/juce_graphics.h>

/** A drop shadow of one or more stacked layers, each blurred on its own, drawn under a path while
    painting. Only the shadow is drawn, never the path itself. */
class MelatoninShadow
{
public:
    struct Layer
    {
        juce::Colour colour;
        int radius = 0;
        juce::Point<int> offset;
        int spread = 0;
    };

    MelatoninShadow() = default;
    MelatoninShadow (std::initializer_list<Layer> layersToUse) : layers (layersToUse) {}

    void render (juce::Graphics& g, const juce::Path& path) const;

    const std::vector<Layer>& getLayers() const noexcept { return layers; }

private:
    std::vector<Layer> layers;
};
