/*
 * Builds every font from a typeface name, a bold flag and a height, and maps a font back to one of
 * three typefaces made from font data embedded in KivUiData. typefaceFor only ever picks among the
 * embedded faces: the title face, the bold face for the default name with a Bold style word, or
 * otherwise the regular face.
 */
#include "ui/toolkit/KivFonts.h"

#include "KivUiData.h"

const juce::String defaultTypefaceName{ "default" };
const juce::String titleTypefaceName{ "arialbolt" };

juce::Font makeFont (float height, bool bold, const juce::String& typefaceName)
{
    juce::Font font (typefaceName, bold ? "Bold" : "Regular", height);
    font.setHeight (height);
    font.setStyleFlags (bold ? juce::Font::bold : juce::Font::plain);
    return font;
}

namespace KivFonts
{
juce::Typeface::Ptr createRegular()
{
    return juce::Typeface::createSystemTypefaceFor (KivUiData::DejaVuSans_ttf, (size_t) KivUiData::DejaVuSans_ttfSize);
}

juce::Typeface::Ptr createBold()
{
    return juce::Typeface::createSystemTypefaceFor (KivUiData::DejaVuSansBold_ttf, (size_t) KivUiData::DejaVuSansBold_ttfSize);
}

juce::Typeface::Ptr createTitle()
{
    return juce::Typeface::createSystemTypefaceFor (KivUiData::LatoBlack_ttf, (size_t) KivUiData::LatoBlack_ttfSize);
}

juce::Typeface::Ptr typefaceFor (const juce::Font& font)
{
    const auto name = font.getTypefaceName();
    if (name == titleTypefaceName)
        return createTitle();

    // A bold request for any other name than "default" gets the regular face, as the panel expects.
    const auto styleWords = juce::StringArray::fromTokens (font.getTypefaceStyle(), " ", {});
    // Style names are split on spaces and matched without regard to case, so "Bold Italic" and
    // "bold" both count as bold.
    if (name == defaultTypefaceName && styleWords.contains ("Bold", true))
        return createBold();

    return createRegular();
}
} // namespace KivFonts
