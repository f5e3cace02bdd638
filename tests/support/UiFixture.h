#pragma once

#include <memory>
#include <optional>

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "processor/KivCore.h"
#include "support/TemporaryHome.h"
#include "ui/toolkit/KivLookAndFeel.h"

/** Makes a look-and-feel the process default for a scope, with a clean typeface cache on both ends,
    so fonts resolve as they do inside the editor and no lookup leaks into another test. */
class ScopedDefaultLookAndFeel
{
public:
    explicit ScopedDefaultLookAndFeel (juce::LookAndFeel& lookAndFeel)
    {
        juce::Typeface::clearTypefaceCache();
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    }

    ~ScopedDefaultLookAndFeel()
    {
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        juce::Typeface::clearTypefaceCache();
    }

    JUCE_DECLARE_NON_COPYABLE (ScopedDefaultLookAndFeel)
};

/** Headless UI tests. JUCE's GUI is initialised once for the whole run (tests/main.cpp); each test
    gets a real processor in a throw-away home folder and the editor's look-and-feel as default.
    Components are painted into images and driven with synthetic mouse events. */
class UiFixture : public testing::Test
{
protected:
    UiFixture() = default;

    KivCore& processor() { return *core; }

    /** Paints a component and its children, as the screen would show them, into a new image. */
    static juce::Image paint (juce::Component& component, float scale = 1.0f)
    {
        const auto w = juce::jmax (1, juce::roundToInt ((float) component.getWidth() * scale));
        const auto h = juce::jmax (1, juce::roundToInt ((float) component.getHeight() * scale));
        juce::Image image (juce::Image::ARGB, w, h, true);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        component.paintEntireComponent (g, true);
        return image;
    }

    /** A mouse event at a point in the component's own coordinates. */
    static juce::MouseEvent mouseAt (juce::Component& component, juce::Point<float> position,
                                     juce::ModifierKeys modifiers = {}, int clicks = 1,
                                     std::optional<juce::Point<float>> downPosition = {})
    {
        const auto now = juce::Time::getCurrentTime();
        const auto down = downPosition.value_or (position);
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, modifiers,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &component, &component, now, down, now, clicks, down != position);
    }

    static juce::Point<float> centreOf (juce::Component& component) { return component.getLocalBounds().getCentre().toFloat(); }

    static void mouseEnter (juce::Component& component) { component.mouseEnter (mouseAt (component, centreOf (component))); }
    static void mouseMove (juce::Component& component, juce::Point<float> p) { component.mouseMove (mouseAt (component, p)); }

    /** Presses and releases at the component's centre, as a click does (works on visible, enabled
        buttons without a window). */
    static void click (juce::Component& component)
    {
        const auto p = centreOf (component);
        component.mouseDown (mouseAt (component, p, juce::ModifierKeys::leftButtonModifier));
        component.mouseUp (mouseAt (component, p));
    }

    /** Presses at from, drags to to in steps, releases there. */
    static void drag (juce::Component& component, juce::Point<float> from, juce::Point<float> to, int steps = 8)
    {
        const auto button = juce::ModifierKeys::leftButtonModifier;
        component.mouseDown (mouseAt (component, from, button));
        for (int i = 1; i <= steps; ++i)
            component.mouseDrag (mouseAt (component, from + (to - from) * ((float) i / (float) steps), button, 1, from));
        component.mouseUp (mouseAt (component, to, {}, 1, from));
    }

    TemporaryHome home;
    std::unique_ptr<KivCore> core = std::make_unique<KivCore>();
    KivLookAndFeel lookAndFeel;
    ScopedDefaultLookAndFeel defaultLookAndFeel{ lookAndFeel };
};
