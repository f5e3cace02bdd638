/*
 * Lays out one component sheet with every toolkit widget in several states in captioned rows.
 * Presses, hovers and held notes are applied first, and the presses and notes are undone only
 * after painting. The sheet is painted at scale 1 and 2. For each scale the test checks that every
 * widget changed some pixel of its area from the background, then writes the image as a PNG in the
 * working directory. The sheet owns every widget. Add places widgets left to right and wraps rows,
 * and newRow forces a break between groups.
 */
#include <cstdlib>
#include <functional>

#include <gtest/gtest.h>

#include "processor/ParameterIds.h"
#include "support/RecordingDisplay.h"
#include "support/UiFixture.h"
#include "ui/toolkit/FilmStripKnob.h"
#include "ui/toolkit/ImageSlider.h"
#include "ui/toolkit/ImageToggleButton.h"
#include "ui/toolkit/KivArrowButton.h"
#include "ui/toolkit/KivButton.h"
#include "ui/toolkit/KivComboBox.h"
#include "ui/toolkit/KivFonts.h"
#include "ui/toolkit/KivIconButtonComponent.h"
#include "ui/toolkit/KivIcons.h"
#include "ui/toolkit/KivKeyboardComponent.h"
#include "ui/toolkit/KivKnobComponent.h"
#include "ui/toolkit/KivMeterComponent.h"
#include "ui/toolkit/KivModulationSlider.h"
#include "ui/toolkit/KivTextButtonComponent.h"
#include "ui/toolkit/KivTextures.h"
#include "ui/toolkit/PresetComponent.h"

namespace
{
/** Every widget class in its states, laid out in captioned rows on one sheet. */
class ContactSheet : public juce::Component
{
public:
    // Sheet width in pixels; add wraps when a widget would come within 10 pixels of this edge.
    static constexpr int width = 1000;

    // The caption box sits 2 pixels below the widget, is 14 pixels tall and 6 pixels wider on each
    // side. Each slot is at least 60 wide so neighbouring captions do not overlap, and the row
    // height leaves 20 pixels under the tallest widget for captions.
    template <typename Widget>
    Widget& add (std::unique_ptr<Widget> widget, int w, int h, const juce::String& caption)
    {
        if (x + w > width - 10)
            newRow();
        widget->setBounds (x, y, w, h);
        captions.push_back ({ caption, juce::Rectangle<int> (x - 6, y + h + 2, w + 12, 14) });
        x += juce::jmax (w, 60) + 16;
        rowHeight = juce::jmax (rowHeight, h + 20);
        // The reference is taken before the unique_ptr is moved into owned, and stays valid
        // because the sheet keeps the widget.
        auto& ref = *widget;
        addAndMakeVisible (ref);
        owned.push_back (std::move (widget));
        return ref;
    }

    void newRow()
    {
        x = 10;
        // Advances past the tallest widget of the finished row plus a 10-pixel gap.
        y += rowHeight + 10;
        rowHeight = 0;
    }

    int usedHeight() const { return y + rowHeight + 10; }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff1a1a1b)); }

    // Drawn after the children, so the captions stay visible over any widget that paints beyond
    // its bounds.
    void paintOverChildren (juce::Graphics& g) override
    {
        g.setColour (juce::Colour (0xffaaaaaa));
        g.setFont (makeFont (10.0f, false, defaultTypefaceName));
        for (const auto& [text, area] : captions)
            g.drawText (text, area, juce::Justification::centredTop, true);
    }

    // Public so the test can check each widget's bounds in the painted image.
    std::vector<std::unique_ptr<juce::Component>> owned;

private:
    std::vector<std::pair<juce::String, juce::Rectangle<int>>> captions;
    int x = 10, y = 10, rowHeight = 0;
};

class WidgetContactSheet : public UiFixture
{
};
} // namespace

TEST_F (WidgetContactSheet, EveryWidgetInItsStatesAtScaleOneAndTwo)
{
    // Outlive the sheet: the keyboard strips hold on to them.
    RecordingDisplay display;
    // Both are created before the sheet, so they are destroyed after it.
    auto mpeCore = std::make_unique<KivCore>();

    ContactSheet sheet;
    // Releases deferred until after both paints, so the pressed looks get drawn.
    std::vector<std::function<void()>> afterPaint;
    const auto down = juce::ModifierKeys::leftButtonModifier;

    for (double v : { 0.0, 0.25, 0.5, 1.0 })
    {
        auto knob = std::make_unique<KivKnobComponent>();
        knob->setRange (0.0, 1.0);
        knob->setValue (v);
        sheet.add (std::move (knob), 56, 56, "knob " + juce::String (v));
    }
    {
        auto knob = std::make_unique<KivKnobComponent>();
        knob->setEnabled (false);
        sheet.add (std::move (knob), 56, 56, "knob disabled");
    }
    for (auto [steps, v] : { std::pair{ 3, 0.0 }, std::pair{ 3, 0.5 }, std::pair{ 3, 1.0 }, std::pair{ 2, 0.0 }, std::pair{ 2, 1.0 } })
    {
        auto s = std::make_unique<FilmStripKnob>();
        s->numSteps = steps;
        s->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        s->setRange (0.0, 1.0, 0.001);
        s->setValue (v);
        sheet.add (std::move (s), 40, 40, juce::String (steps) + "-step " + juce::String (v));
    }
    sheet.newRow();
    for (double v : { 0.0, 0.5, 1.0 })
    {
        auto f = std::make_unique<ImageSlider>();
        f->setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        f->setRange (0.0, 1.0);
        f->travel = 83.0f;
        f->setValue (v);
        sheet.add (std::move (f), 60, 113, "fader " + juce::String (v));
    }
    for (auto [look, v] : { std::pair{ false, 0.0 }, std::pair{ false, 0.5 }, std::pair{ false, 1.0 }, std::pair{ true, 0.5 }, std::pair{ true, 0.8 } })
    {
        auto wheel = std::make_unique<KivModulationSlider>();
        wheel->accentColour = juce::Colour (0xff777777);
        wheel->backgroundColour = juce::Colour (0xff222222);
        wheel->mpeLook = look;
        wheel->setValue (v);
        sheet.add (std::move (wheel), 37, 113, juce::String (look ? "MPE " : "wheel ") + juce::String (v));
    }
    // Each toggle is a colour variant (0, 1 or 2) paired with an on or off state.
    for (auto [variant, on] : { std::pair{ 0, false }, std::pair{ 0, true }, std::pair{ 1, false }, std::pair{ 1, true }, std::pair{ 2, true } })
    {
        auto t = std::make_unique<ImageToggleButton>();
        t->setColourVariant (variant);
        t->setTexture (KivTextures::speckleOverlay());
        t->setToggleState (on, juce::dontSendNotification);
        sheet.add (std::move (t), 42, 62, "toggle " + juce::String (variant) + (on ? " on" : " off"));
    }
    sheet.newRow();

    for (auto [state, caption] : { std::pair{ 0, "off" }, std::pair{ 1, "on" }, std::pair{ 2, "pressed" }, std::pair{ 3, "disabled" } })
    {
        auto b = std::make_unique<KivTextButtonComponent> ("MIDI CLK", state == 2);
        b->setToggleState (state == 1, juce::dontSendNotification);
        b->setEnabled (state != 3);
        auto& ref = sheet.add (std::move (b), 70, 22, juce::String ("text ") + caption);
        if (state == 2)
        {
            // The press stays held through painting. The lambda captures a reference that stays
            // valid because the sheet owns the button until the end of the test.
            ref.mouseDown (UiFixture::mouseAt (ref, { 5, 5 }, down));
            afterPaint.push_back ([&ref]
                                  { ref.mouseUp (UiFixture::mouseAt (ref, { 5, 5 })); });
        }
    }
    sheet.add (std::make_unique<KivTextButtonComponent> ("A CAPTION FAR TOO LONG", false), 70, 22, "text ellipsis");
    for (auto [on, caption] : { std::pair{ false, "off" }, std::pair{ true, "on" } })
    {
        auto b = std::make_unique<KivButton> ("RANDOM", false);
        b->setToggleState (on, juce::dontSendNotification);
        sheet.add (std::move (b), 70, 30, juce::String ("button ") + caption);
    }
    sheet.add (std::make_unique<KivButton> ("A caption that wraps onto two lines", false), 90, 30, "button long");
    sheet.newRow();

    struct Icon
    {
        const char* svg;
        const char* name;
        bool browser;
    };
    for (const auto& icon : { Icon{ KivIcons::file(), "file", false }, Icon{ KivIcons::save(), "save", false }, Icon{ KivIcons::undo(), "undo", false },
                              Icon{ KivIcons::redo(), "redo", false }, Icon{ KivIcons::star(), "star", true }, Icon{ KivIcons::search(), "search", true },
                              Icon{ KivIcons::copy(), "copy", true }, Icon{ KivIcons::remove(), "delete", true } })
    {
        // State 0 is plain, 1 is hovered, 2 is on (held down for panel icons, toggled for browser
        // icons) and 3 is disabled with the pointer over it.
        for (int state = 0; state < 4; ++state)
        {
            const auto on = icon.browser ? juce::Colour (0xff0ba9e3) : KivIcons::panelOnColour;
            const auto off = icon.browser ? juce::Colour (0xff3d3d3d) : KivIcons::panelOffColour;
            auto b = std::make_unique<KivIconButtonComponent> (icon.svg, on, off, ! icon.browser);
            // The caption suffix is picked by state from the same order.
            auto& ref = sheet.add (std::move (b), 24, 24, juce::String (icon.name) + juce::StringArray ({ "", " hover", " on", " x" })[state]);
            if (state == 1)
                UiFixture::mouseEnter (ref);
            if (state == 2)
            {
                ref.mouseDown (UiFixture::mouseAt (ref, { 5, 5 }, down));
                // Browser icons show their on state through the toggle, so their press is never
                // released. Panel icons are held and released after painting.
                if (icon.browser)
                    ref.setToggleState (true, juce::dontSendNotification);
                else
                    afterPaint.push_back ([&ref]
                                          { ref.mouseUp (UiFixture::mouseAt (ref, { 5, 5 })); });
            }
            if (state == 3)
            {
                ref.setEnabled (false);
                UiFixture::mouseEnter (ref);
            }
        }
    }
    sheet.newRow();

    for (auto [left, pressed] : { std::pair{ true, false }, std::pair{ true, true }, std::pair{ false, false } })
    {
        auto a = std::make_unique<KivArrowButton>();
        a->setupArrow (left);
        auto& ref = sheet.add (std::move (a), 26, 26, juce::String (left ? "left" : "right") + (pressed ? " held" : ""));
        if (pressed)
        {
            ref.mouseDown (UiFixture::mouseAt (ref, { 5, 5 }, down));
            afterPaint.push_back ([&ref]
                                  { ref.mouseUp (UiFixture::mouseAt (ref, { 5, 5 })); });
        }
    }
    for (auto [l, r] : { std::pair{ 0.0f, 0.0f }, std::pair{ 0.7f, 0.4f }, std::pair{ 1.0f, 1.0f } })
    {
        auto m = std::make_unique<KivMeterComponent>();
        m->leftLevel = l;
        m->rightLevel = r;
        sheet.add (std::move (m), 100, 10, "meter " + juce::String (l) + "/" + juce::String (r));
    }
    for (int selected : { 0, 2 })
    {
        auto box = std::make_unique<KivComboBox>();
        box->baseColour = juce::Colour (0xff1c1c1e);
        box->textColour = juce::Colour (0xffaaaaaa);
        box->setColour (juce::ComboBox::textColourId, juce::Colours::transparentBlack);
        box->addItemList ({ "SINE", "TRI", "SAW" }, 1);
        box->setSelectedId (selected, juce::dontSendNotification);
        sheet.add (std::move (box), 70, 18, selected == 0 ? "combo empty" : "combo TRI");
    }
    // Built on the fixture's processor, with the name field filled in directly.
    auto& presetBox = sheet.add (std::make_unique<PresetComponent> (processor(), nullptr, nullptr), 260, 26, "preset box");
    presetBox.getNameField().setPresetName ("Init Program");
    sheet.newRow();

    auto& mainCore = processor();
    auto& midiStrip = sheet.add (std::make_unique<KivKeyboardComponent> (&display, *mainCore.getParams().treeStateNoHost, mainCore.getKeyboardState(), mainCore.getMpeKeyboardInput()),
                                 965, 160, "keyboard strip, MIDI, C3 and D#3 held");
    midiStrip.getModulationWheel().setVisible (true);
    midiStrip.backgroundColour = juce::Colour (0xff222222);
    midiStrip.updateKeyboardColours();
    // Layout and one timer tick are run by hand, so the strip is drawn in its settled state
    // without waiting for the message loop.
    midiStrip.resized();
    midiStrip.timerCallback();
    // Notes 48 and 51 on channel 1, which the caption names C3 and D#3.
    mainCore.getKeyboardState().noteOn (1, 48, 1.0f);
    mainCore.getKeyboardState().noteOn (1, 51, 1.0f);
    sheet.newRow();

    // A second processor in MPE mode for the MPE look.
    mpeCore->getParams().getParameter (ParameterIds::mpeEnabled)->setValueNotifyingHost (1.0f);
    {
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;
        mpeCore->setRateAndBufferSizeDetails (48000.0, 64);
        mpeCore->processBlock (buffer, midi);
    }
    auto& mpeStrip = sheet.add (std::make_unique<KivKeyboardComponent> (&display, *mpeCore->getParams().treeStateNoHost, mpeCore->getKeyboardState(), mpeCore->getMpeKeyboardInput()),
                                965, 160, "keyboard strip, MPE look, one note held");
    mpeStrip.getModulationWheel().setVisible (true);
    mpeStrip.backgroundColour = juce::Colour (0xff222222);
    mpeStrip.updateKeyboardColours();
    mpeStrip.resized();
    mpeStrip.timerCallback();
    // Headless, the keyboard cannot find a key under a synthetic pointer; the note goes straight to the
    // instrument it plays, which the keyboard draws from.
    auto& mpeInput = mpeCore->getMpeKeyboardInput();
    // Channel 2, note 55, velocity 100 with pressure 90, fed to the MPE input rather than through
    // a mouse press.
    mpeInput.noteOn (2, 55, juce::MPEValue::from7BitInt (100));
    mpeInput.pressure (2, juce::MPEValue::from7BitInt (90));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100); // the note circle appears on the keyboard's next frame
    afterPaint.push_back ([&mpeInput]
                          { mpeInput.noteOff (2, 55, juce::MPEValue::from7BitInt (0)); });

    // The height fits every row placed so far, so the last row is included.
    sheet.setSize (ContactSheet::width, sheet.usedHeight());

    const auto folder = juce::File::getCurrentWorkingDirectory();
    for (float scale : { 1.0f, 2.0f })
    {
        const auto image = paint (sheet, scale);
        // Every widget drew something of its own in its place: some pixel of its area differs from the sheet.
        const auto background = juce::Colour (0xff1a1a1b);
        for (auto& widget : sheet.owned)
        {
            // The widget's bounds are scaled, rounded outward to whole pixels and clipped to the
            // image, so at scale 2 the check covers the doubled area.
            const auto area = (widget->getBounds().toFloat() * scale).getSmallestIntegerContainer().getIntersection (image.getBounds());
            bool drawn = false;
            for (int y = area.getY(); y < area.getBottom() && ! drawn; ++y)
                for (int x = area.getX(); x < area.getRight() && ! drawn; ++x)
                {
                    const auto c = image.getPixelAt (x, y);
                    // A pixel counts as drawn when any channel differs from the background by more
                    // than 8. The search stops at the first such pixel.
                    drawn = std::abs (c.getRed() - background.getRed()) > 8 || std::abs (c.getGreen() - background.getGreen()) > 8
                            || std::abs (c.getBlue() - background.getBlue()) > 8;
                }
            EXPECT_TRUE (drawn) << "widget at " << widget->getBounds().toString() << " at scale " << scale;
        }
        const auto file = folder.getChildFile (juce::String ("widget-contact-sheet-") + juce::String ((int) scale) + "x.png");
        // Deleted first because a FileOutputStream opened on an existing file writes at its end,
        // which would leave a stale image ahead of the new one.
        file.deleteFile();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        juce::PNGImageFormat png;
        ASSERT_TRUE (png.writeImageToStream (image, out));
    }

    // Releases the held buttons and ends the MPE note now that both scales are painted.
    for (auto& release : afterPaint)
        release();
    // Channel 0 turns off notes on every channel, which clears the two notes held on the main
    // processor.
    mainCore.getKeyboardState().allNotesOff (0);
}
