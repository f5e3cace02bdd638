/*
 * Every font request is resolved through KivFonts::typefaceFor instead of the default typeface
 * lookup.
 */
#include "ui/toolkit/KivLookAndFeel.h"

#include "ui/toolkit/KivFonts.h"

juce::Typeface::Ptr KivLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    return KivFonts::typefaceFor (font);
}
