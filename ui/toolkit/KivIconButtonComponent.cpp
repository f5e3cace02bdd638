/*
 * Builds a three-state icon button from SVG text. Three separate drawables are made from the same
 * SVG, and each has black recoloured to its own colour. They are laid over the button as children
 * that ignore the mouse. updateIconState chooses which of them show from the toggle state, the
 * hover flag and enablement, and it is called from the mouse handlers and from buttonStateChanged.
 * The button's own plate starts transparent, so paintButton draws nothing unless a visible on
 * colour is set later.
 */
#include "ui/toolkit/KivIconButtonComponent.h"

#include "ui/toolkit/KivMomentaryPress.h"
#include "ui/toolkit/KivWidgetMaths.h"

namespace
{
// Falls back to an empty composite, so the three drawable pointers are never null and later code
// needs no checks.
std::unique_ptr<juce::Drawable> drawableFrom (const juce::XmlElement* svg)
{
    if (svg != nullptr && svg->hasTagName ("svg"))
        if (auto drawable = juce::Drawable::createFromSVG (*svg))
            return drawable;
    return std::make_unique<juce::DrawableComposite>();
}
} // namespace

KivIconButtonComponent::KivIconButtonComponent (const juce::String& svgText, juce::Colour onColourToUse, juce::Colour offColourToUse, bool isMomentary)
    : KivButton ({}, isMomentary),
      iconOffColour (offColourToUse),
      iconHoverColour (hoverColourFor (onColourToUse)),
      iconOnColour (onColourToUse)
{
    const auto svg = juce::XmlDocument::parse (svgText);
    // Parses the SVG once more only to record whether it worked, because drawableFrom hides a
    // failure behind the empty composite.
    iconParsed = svg != nullptr && svg->hasTagName ("svg") && juce::Drawable::createFromSVG (*svg) != nullptr;

    offDrawable = drawableFrom (svg.get());
    onDrawable = drawableFrom (svg.get());
    hoverDrawable = drawableFrom (svg.get());
    // They are added in this order, so the hover drawable is frontmost and covers the off drawable
    // beneath it.
    for (auto* d : { offDrawable.get(), onDrawable.get(), hoverDrawable.get() })
    {
        d->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (*d);
    }

    offDrawable->replaceColour (juce::Colours::black, iconOffColour);
    onDrawable->replaceColour (juce::Colours::black, iconOnColour);
    hoverDrawable->replaceColour (juce::Colours::black, iconHoverColour);

    KivButton::setOnColour (juce::Colour (0x00ffffff));
    updateIconState();
}

KivIconButtonComponent::~KivIconButtonComponent() = default;

juce::Colour KivIconButtonComponent::hoverColourFor (juce::Colour onColour) noexcept
{
    return KivWidgetMaths::lightened (onColour, 0.71428573f);
}

void KivIconButtonComponent::updateIconState()
{
    offDrawable->setVisible (false);
    onDrawable->setVisible (false);
    hoverDrawable->setVisible (false);

    const bool on = getToggleState();
    // Hover shows only over an off, enabled button; the on or off drawable is made visible in
    // every case.
    if (isHovering && isEnabled() && ! on)
    {
        // isEnabled covers the parents too: a disabled parent disables its children.
        hoverDrawable->setVisible (true);
    }

    (on ? onDrawable : offDrawable)->setVisible (true);
    repaint();
}

void KivIconButtonComponent::mouseEnter (const juce::MouseEvent& e)
{
    KivButton::mouseEnter (e);
    isHovering = true;
    updateIconState();
}

void KivIconButtonComponent::mouseExit (const juce::MouseEvent& e)
{
    KivButton::mouseExit (e);
    isHovering = false;
    updateIconState();
}

void KivIconButtonComponent::mouseDown (const juce::MouseEvent& e)
{
    // Hover is dropped on press and returns only on the next mouseEnter, so a pressed or
    // just-released button shows the plain on or off icon.
    isHovering = false;
    updateIconState();
    KivButton::mouseDown (e);
}

void KivIconButtonComponent::mouseUp (const juce::MouseEvent& e)
{
    updateIconState();
    KivButton::mouseUp (e);
}

void KivIconButtonComponent::resized()
{
    const auto area = getLocalBounds().toFloat();
    for (auto* d : { offDrawable.get(), onDrawable.get(), hoverDrawable.get() })
    {
        // Drawables with empty bounds, such as the fallback composite, are left as they are; the
        // rest are scaled and centred into the whole button.
        if (! d->getDrawableBounds().isEmpty())
            d->setTransformToFit (area, juce::RectanglePlacement::centred);
    }
}

void KivIconButtonComponent::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    auto colour = getOnColour();
    // A fully transparent on colour, which the constructor sets, means no plate is drawn at all.
    if (colour.getAlpha() == 0)
        return;

    if (highlighted && isEnabled())
        colour = KivWidgetMaths::lightened (colour, 0.9090909f);
    g.setColour (colour);
    g.fillRect (getLocalBounds());
}

void KivIconButtonComponent::buttonStateChanged()
{
    updateIconState();
}
