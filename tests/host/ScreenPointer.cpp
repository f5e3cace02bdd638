/*
 * Implements ScreenPointer over Xlib. Every call opens its own Connection to the default display,
 * which closes it again on destruction. Pointer moves and button presses go through the XTest
 * extension and are flushed with XSync before the connection closes. grab reads the root window's
 * pixels with XGetImage and repacks them into a JUCE RGB image using the image's channel masks.
 */
#include "host/ScreenPointer.h"

// Xlib comes last: its macros must not reach any other header.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace
{
// Owns one display connection for the length of a call; copying is deleted so that no display is
// closed twice.
struct Connection
{
    Connection() : display (XOpenDisplay (nullptr)) {}
    ~Connection()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }
    Connection (const Connection&) = delete;
    Connection& operator= (const Connection&) = delete;

    bool hasTestExtension() const
    {
        int eventBase = 0, errorBase = 0, major = 0, minor = 0;
        // A failed XOpenDisplay answers false here before XTestQueryExtension is reached.
        return display != nullptr && XTestQueryExtension (display, &eventBase, &errorBase, &major, &minor);
    }

    Display* display;
};

// Counts the shift that moves a channel mask's lowest set bit down to bit 0, e.g. 0xff0000 gives
// 16; a zero mask gives 0.
int lowestBit (unsigned long mask)
{
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0)
    {
        mask >>= 1;
        ++shift;
    }
    return shift;
}
} // namespace

bool ScreenPointer::moveTo (juce::Point<int> p)
{
    Connection c;
    if (! c.hasTestExtension())
        return false;
    // A screen of -1 tells XTest to use the screen the pointer is on.
    XTestFakeMotionEvent (c.display, -1, p.x, p.y, CurrentTime);
    // XSync waits until the server has handled the event, so it has taken effect before the
    // connection closes.
    XSync (c.display, False);
    return true;
}

bool ScreenPointer::leftButton (bool down)
{
    Connection c;
    if (! c.hasTestExtension())
        return false;
    XTestFakeButtonEvent (c.display, 1, down ? True : False, CurrentTime);
    XSync (c.display, False);
    return true;
}

juce::Image ScreenPointer::grab (juce::Rectangle<int> area)
{
    Connection c;
    if (c.display == nullptr || area.isEmpty())
        return {};
    auto* shot = XGetImage (c.display, DefaultRootWindow (c.display), area.getX(), area.getY(), (unsigned int) area.getWidth(),
                            (unsigned int) area.getHeight(), AllPlanes, ZPixmap);
    if (shot == nullptr)
        return {};

    juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
    // Each channel is (pixel & mask) >> shift, e.g. pixel 0x12ab34 with red mask 0xff0000 gives
    // red 0x12.
    const int shifts[] = { lowestBit (shot->red_mask), lowestBit (shot->green_mask), lowestBit (shot->blue_mask) };
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
        {
            const auto pixel = XGetPixel (shot, x, y);
            image.setPixelAt (x, y, juce::Colour ((juce::uint8) ((pixel & shot->red_mask) >> shifts[0]),
                                                  (juce::uint8) ((pixel & shot->green_mask) >> shifts[1]),
                                                  (juce::uint8) ((pixel & shot->blue_mask) >> shifts[2])));
        }
    // The XImage is freed once its pixels are copied; the returned JUCE image owns its own data.
    XDestroyImage (shot);
    return image;
}
