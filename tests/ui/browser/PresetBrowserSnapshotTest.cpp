#include <gtest/gtest.h>

#include "processor/KivCore.h"
#include "ui/browser/BrowserTestSupport.h"
#include "ui/browser/KivPresetBrowserComponent.h"
#include "ui/browser/PresetBrowser.h"

using BrowserTestSupport::pumpUntil;

namespace
{
/** The browser over a panel-sized parent, on a processor with the factory bank unpacked. */
struct FactoryBrowser
{
    TemporaryHome home;
    KivCore core;
    PresetBrowser bridge{ core };
    juce::Component panel;
    std::unique_ptr<KivPresetBrowserComponent> browser;

    FactoryBrowser()
    {
        panel.setSize (1195, 650);
        browser = std::make_unique<KivPresetBrowserComponent> (panel, bridge, core.getProperties(), core.getPresetsDirectory());
        panel.addAndMakeVisible (*browser);
        browser->resized();
        browser->rescanPresets (false);
    }

    bool waitForRecords()
    {
        return pumpUntil ([&]
                          { return browser->presetList->recordsReady; })
            && browser->finishScan();
    }

    juce::Image snapshot (const juce::String& name)
    {
        juce::Image image (juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true);
        {
            juce::Graphics g (image);
            panel.paintEntireComponent (g, true);
        }
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile ("preset-browser-" + name + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat png;
        EXPECT_TRUE (out.openedOk() && png.writeImageToStream (image, out));
        return image;
    }

    int rows() const { return browser->presetList->getNumRows(); }
};

/** How many pixels of a region differ from the browser's background. */
int inkIn (const juce::Image& image, juce::Rectangle<int> area)
{
    int ink = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getBrightness() > 0.5f)
                ++ink;
    return ink;
}
} // namespace

TEST (PresetBrowserSnapshot, FactoryBankThenTagFilterThenSearch)
{
    FactoryBrowser fb;
    ASSERT_TRUE (fb.waitForRecords());
    ASSERT_GE (fb.rows(), 8);
    pumpUntil ([]
               { return false; },
               50); // the selected current preset's information follows
    const auto allRows = fb.rows();

    auto& table = fb.browser->presetList->table;
    const auto tableArea = fb.browser->presetList->getBounds().withTrimmedTop (table.getHeaderHeight());
    const auto full = fb.snapshot ("factory");
    EXPECT_GT (inkIn (full, tableArea), 1000);

    // A current preset's row is selected after the scan.
    EXPECT_EQ (table.getNumSelectedRows(), 1);

    FilterComponent* pad = nullptr;
    for (auto* e : fb.browser->tagFilter->getList().entries)
        if (e->value == "Pad")
            pad = e;
    ASSERT_NE (pad, nullptr);
    pad->mouseUp ({ juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, pad, pad, juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 1, false });
    pumpUntil ([]
               { return false; },
               50);
    const auto tagged = fb.rows();
    EXPECT_GT (tagged, 0);
    EXPECT_LT (tagged, allRows);
    for (const auto& r : fb.browser->presetList->model.filteredRecords)
        EXPECT_TRUE (r.tags.contains ("Pad", true)) << r.name;
    const auto filtered = fb.snapshot ("tag-filter");
    EXPECT_LT (inkIn (filtered, tableArea), inkIn (full, tableArea));

    fb.browser->searchEditor->setText ("warm", true);
    pumpUntil ([]
               { return false; },
               50);
    EXPECT_GE (fb.rows(), 1);
    EXPECT_LT (fb.rows(), tagged);
    for (const auto& r : fb.browser->presetList->model.filteredRecords)
        EXPECT_TRUE (r.name.containsIgnoreCase ("warm")) << r.name;
    fb.snapshot ("search");
}
