#pragma once

#include <cstdlib>

#include <dlfcn.h>

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

/** Tests that need a real window. The test command starts a virtual display (xvfb-run) and sets
    LUMORA_REQUIRE_DISPLAY, so there a missing display fails instead of skipping. */
#define LUMORA_NEED_DISPLAY()                                                     \
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())            \
    {                                                                             \
        if (std::getenv ("LUMORA_REQUIRE_DISPLAY") != nullptr)                    \
            FAIL() << "no display: run under xvfb-run -a";                        \
        GTEST_SKIP() << "no display (the test command runs this under xvfb-run)"; \
    }

namespace VirtualDisplay
{
/** JUCE installs its X error handlers only in a stand-alone application. A bare virtual display has
    no window manager, so some of its atoms do not exist and the first window draws an error that
    Xlib's default handler turns into an exit; errors are ignored instead, as those handlers do.
    Xlib's header is left out (its macros clash with GoogleTest): the handler goes into the copy of
    libX11 JUCE has already loaded. */
inline void ignoreXErrors()
{
    using Handler = int (*) (void*, void*);
    using SetHandler = Handler (*) (Handler);
    if (auto* library = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD))
        if (auto set = reinterpret_cast<SetHandler> (dlsym (library, "XSetErrorHandler")))
            set ([] (void*, void*)
                 { return 0; });
}
} // namespace VirtualDisplay
