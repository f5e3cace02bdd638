/*
 * Renders the preset browser over a processor with the factory bank into PNG snapshots, and checks
 * what the list and the pictures show after a scan, a tag filter and a search, and when files had
 * to be left out. FactoryBrowser builds the home, processor, bridge and a panel-sized parent in
 * member order and starts a scan. waitForRecords pumps messages until the list has its records,
 * then lets the browser finish the scan. inkIn counts bright pixels in a region, so tests can
 * compare how much is drawn without pixel-exact reference images.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>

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
    // Declared first so the temporary home exists before KivCore is built, since members are
    // constructed in declaration order.
    TemporaryHome home;
    KivCore core;
    // Comes after core because it is built from it.
    PresetBrowser bridge{ core };
    juce::Component panel;
    std::unique_ptr<KivPresetBrowserComponent> browser;

    FactoryBrowser()
    {
        panel.setSize (1195, 650);
        // The browser is created only after the panel has its size, and resized then lays it out
        // before the first paint.
        browser = std::make_unique<KivPresetBrowserComponent> (panel, bridge, core.getProperties(), core.getPresetsDirectory());
        panel.addAndMakeVisible (*browser);
        browser->resized();
        browser->rescanPresets (false);
    }

    bool waitForRecords()
    {
        // Both steps must succeed: the records arriving and finishScan taking them over.
        return pumpUntil ([&]
                          { return browser->presetList->recordsReady; })
            && browser->finishScan();
    }

    juce::Image snapshot (const juce::String& name)
    {
        // The image starts cleared (last argument true), so areas the panel leaves unpainted stay
        // transparent.
        juce::Image image (juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true);
        {
            // The Graphics is scoped so it is gone before the image is encoded.
            juce::Graphics g (image);
            panel.paintEntireComponent (g, true);
        }
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile ("preset-browser-" + name + ".png");
        // FileOutputStream appends to an existing file, so the old snapshot is removed first.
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
    // The header is trimmed off, so only the rows are measured.
    const auto tableArea = fb.browser->presetList->getBounds().withTrimmedTop (table.getHeaderHeight());
    const auto full = fb.snapshot ("factory");
    // More than 1000 bright pixels shows that rows were actually drawn.
    EXPECT_GT (inkIn (full, tableArea), 1000);

    // A current preset's row is selected after the scan.
    EXPECT_EQ (table.getNumSelectedRows(), 1);

    FilterComponent* pad = nullptr;
    for (auto* e : fb.browser->tagFilter->getList().entries)
        if (e->value == "Pad")
            pad = e;
    ASSERT_NE (pad, nullptr);
    // A synthetic mouse-up with a click count of 1 on the Pad entry acts as a click on that tag.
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
    // Fewer rows should leave fewer bright pixels in the table.
    EXPECT_LT (inkIn (filtered, tableArea), inkIn (full, tableArea));

    // Sending the change notification makes the search apply as if typed; it narrows the
    // tag-filtered rows further.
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

TEST (PresetBrowserSnapshot, FilesLeftOutAreToldUnderTheList)
{
    FactoryBrowser fb;
    ASSERT_TRUE (fb.waitForRecords());
    const auto rows = fb.rows();
    const auto fullList = fb.browser->presetList->getBounds();
    EXPECT_FALSE (fb.browser->leftOutNote.isVisible());

    // A name from another machine's character set, and a pipe named like a preset.
    const auto root = juce::File (fb.core.getPresetsDirectory()).getFullPathName().toStdString();
    // The lone byte 0xE9 is not valid UTF-8 on its own.
    const auto latin1 = root + "/Caf\xe9.plumora";
    const auto pipe = root + "/Pipe.plumora";
    ASSERT_TRUE (juce::File (juce::String (root)).isDirectory());
    {
        juce::FileOutputStream out (juce::File (juce::String (root)).getChildFile ("plain.tmp"));
    }
    // std::rename takes the raw bytes, so the name reaches the disk exactly as written.
    ASSERT_EQ (std::rename ((root + "/plain.tmp").c_str(), latin1.c_str()), 0);
    // A FIFO carries the preset extension but is not a regular file.
    ASSERT_EQ (::mkfifo (pipe.c_str(), 0644), 0);

    fb.browser->rescanPresets (false);
    ASSERT_TRUE (fb.waitForRecords());
    // Neither file joins the list, so the row count is unchanged.
    EXPECT_EQ (fb.rows(), rows);

    const auto& note = fb.browser->leftOutNote;
    const auto& leftOut = fb.browser->presetList->model.leftOut;
    EXPECT_EQ (leftOut.namesNotUtf8, 1);
    EXPECT_EQ (leftOut.notRegularFiles, 1);
    EXPECT_EQ (note.getText(), KivPresetBrowserComponent::leftOutText (leftOut));
    EXPECT_TRUE (note.isVisible());
    // The note sits directly under the shortened list and ends no lower than one pixel below the
    // reload button's top.
    EXPECT_EQ (note.getY(), fb.browser->presetList->getBottom());
    EXPECT_LE (note.getBottom(), fb.browser->reloadButton.getY() + 1);
    EXPECT_LT (fb.browser->presetList->getHeight(), fullList.getHeight());
    const auto image = fb.snapshot ("left-out");
    // More than 50 bright pixels inside the note shows that its text was drawn.
    EXPECT_GT (inkIn (image, note.getBounds()), 50);

    // Once the folder is mended, the note goes and the list takes its room back.
    std::remove (latin1.c_str());
    std::remove (pipe.c_str());
    fb.browser->rescanPresets (false);
    ASSERT_TRUE (fb.waitForRecords());
    EXPECT_FALSE (note.isVisible());
    EXPECT_EQ (fb.browser->presetList->getBounds(), fullList);
}

TEST (PresetBrowserSnapshot, LeftOutTextNamesEachReason)
{
    const struct
    {
        int notUtf8, notRegular;
        const char* text;
    } cases[] = {
        { 0, 0, "" },
        { 1, 0, "1 preset file was left out: 1 with a name that is not UTF-8." },
        { 0, 1, "1 preset file was left out: 1 that is not a regular file." },
        { 1, 1, "2 preset files were left out: 1 with a name that is not UTF-8, 1 that is not a regular file." },
        { 3, 2, "5 preset files were left out: 3 with names that are not UTF-8, 2 that are not regular files." },
    };
    // Each count picks singular or plural wording, only reasons with a non-zero count are named,
    // and with both at zero the text is empty.
    for (const auto& c : cases)
    {
        PresetsLeftOut leftOut;
        leftOut.namesNotUtf8 = c.notUtf8;
        leftOut.notRegularFiles = c.notRegular;
        EXPECT_EQ (KivPresetBrowserComponent::leftOutText (leftOut), c.text);
    }
}
