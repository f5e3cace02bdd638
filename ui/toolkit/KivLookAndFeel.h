#pragma once

#include "ui/toolkit/KivLookAndFeelBase.h"

/** The editor's look-and-feel. As the process default it resolves every font of the plug-in to one
    of the embedded faces. */
class KivLookAndFeel : public KivLookAndFeelBase
{
public:
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;
};
