/*
 * Drives KivPresetBrowserComponent without a window against a throw-away presets folder, a fake
 * bridge in place of the processor, and settings in a temporary home. SetUp fills the folder; open
 * then builds the browser on a panel, lays it out and runs a scan to the end (recordsReady, then
 * finishScan). Tests act through synthetic mouse presses, triggered buttons, set text and row
 * selection, pumping the message loop after each so asynchronous listeners run. Results are read
 * from the bridge's loads and current path, the table's filtered records, the bytes on disk and
 * the dialogs the browser raises.
 */
#include <gtest/gtest.h>

#include <map>

#include "state/KivProperties.h"
#include "ui/browser/BrowserTestSupport.h"
#include "ui/browser/FakePresetBridge.h"
#include "ui/browser/KivPresetBrowserComponent.h"
#include "ui/browser/PresetFavourites.h"
#include "ui/browser/PresetFileReader.h"

using BrowserTestSupport::PresetFolder;
using BrowserTestSupport::pumpUntil;

namespace
{
/** Settings in a home of their own, a panel-sized parent, a presets folder and the browser on it. */
struct BrowserFixture : public ::testing::Test
{
    TemporaryHome home;
    // Declared after home, so it is built once HOME already points at the temporary folder;
    // members are built in declaration order.
    KivPropertiesBase settings{ "plumora", nullptr, 0, "Kiv-Lumora", home.moduleFolder() };
    PresetFolder folder;
    FakePresetBridge bridge;
    juce::Component panel;
    // Held by pointer so open can build it late and a test can destroy it in the middle of a scan.
    std::unique_ptr<KivPresetBrowserComponent> browser;

    void SetUp() override
    {
        // One preset at the root and two banks, Factory and Mine; the scan test expects tags Bass,
        // Pad and Warm, so the subfolder names count as tags alongside Warm Pad's tags attribute.
        folder.add ("Init.plumora");
        folder.add ("Factory/Bass/Sub.plumora", "author=\"Ann\"");
        folder.add ("Factory/Pad/Glass Pad.plumora");
        folder.add ("Factory/Pad/Warm Pad.plumora", "tags=\"Pad Warm\"");
        folder.add ("Mine/Lead 2.plumora");
        folder.add ("Mine/Lead 10.plumora");
        // The browser sizes itself to this parent.
        panel.setSize (1195, 650);
    }

    void open()
    {
        // Order matters: the browser is added to the panel and laid out before the scan starts.
        browser = std::make_unique<KivPresetBrowserComponent> (panel, bridge, settings, folder.root.getFullPathName());
        panel.addAndMakeVisible (*browser);
        browser->resized();
        browser->rescanPresets (false);
        // The records arrive asynchronously, so the loop is pumped for up to 10 s; because ASSERT
        // in a void helper leaves only the helper, a failure here lets the calling test go on.
        ASSERT_TRUE (pumpUntil ([&]
                                { return browser->presetList->recordsReady; }));
        // The records are only taken in, and the busy state ended, by finishScan.
        ASSERT_TRUE (browser->finishScan());
    }

    juce::StringArray shownNames() const
    {
        juce::StringArray names;
        // filteredRecords holds what the table shows after filters and search.
        for (const auto& r : browser->presetList->model.filteredRecords)
            names.add (r.name);
        return names;
    }

    FilterComponent* entry (KivFilterView& view, const juce::String& value)
    {
        // Matched on the full value rather than the shown text, which may be shortened.
        for (auto* e : view.getList().entries)
            if (e->value == value)
                return e;
        // Callers dereference the result at once, so a value that is not listed crashes the test.
        return nullptr;
    }

    /** A press and release: icon and answer buttons act on the press, filter entries on the release. */
    void click (juce::Component& c)
    {
        const auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto centre = c.getLocalBounds().getCentre().toFloat();
        // One click at the centre, in the component's own coordinates, marked as not dragged.
        const juce::MouseEvent e (source, centre, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, juce::Time::getCurrentTime(), centre,
                                  juce::Time::getCurrentTime(), 1, false);
        c.mouseDown (e);
        c.mouseUp (e);
    }

    /** A plain JUCE button does not take mouse events while nothing is on screen: click it by command. */
    void press (juce::Button& b)
    {
        // triggerClick posts its click; the condition never holds, so the loop simply runs 20 ms
        // and handles it.
        b.triggerClick();
        pumpUntil ([]
                   { return false; },
                   20);
    }

    /** Typing: the editor tells its listeners on the message loop. */
    void type (juce::TextEditor& editor, const juce::String& text)
    {
        // Sending the change message makes the browser see this as an edit, unlike setText with
        // false.
        editor.setText (text, true);
        pumpUntil ([]
                   { return false; },
                   30);
    }

    void selectRow (int row)
    {
        // Selecting a row makes the browser load that preset through the bridge, which the loop
        // pump lets happen.
        browser->presetList->table.selectRow (row);
        pumpUntil ([]
                   { return false; },
                   30);
    }
};
} // namespace

TEST_F (BrowserFixture, ScanFillsTheTableAndFilterLists)
{
    open();
    // Factory's presets come first, then Init at the root, then Mine; "Lead 2" before "Lead 10"
    // shows numbers are ordered by value, where plain text order would put "Lead 10" first.
    EXPECT_EQ (shownNames(), juce::StringArray ({ "Sub", "Glass Pad", "Warm Pad", "Init", "Lead 2", "Lead 10" }));
    EXPECT_FALSE (browser->scanInProgress.load());

    juce::StringArray banks, tags;
    for (auto* e : browser->soundbankFilter->getList().entries)
        banks.add (e->value);
    for (auto* e : browser->tagFilter->getList().entries)
        tags.add (e->value);
    // Banks come from the top-level folders; Init, at the root, adds none.
    EXPECT_EQ (banks, juce::StringArray ({ "Factory", "Mine" }));
    EXPECT_EQ (tags, juce::StringArray ({ "Bass", "Pad", "Warm" }));
}

TEST_F (BrowserFixture, FiltersAndSearchNarrowTheRows)
{
    open();
    // Filter entries act on the release, and the table refills on the loop.
    click (*entry (*browser->tagFilter, "Pad"));
    pumpUntil ([]
               { return false; },
               30);
    EXPECT_EQ (shownNames(), juce::StringArray ({ "Glass Pad", "Warm Pad" }));

    type (*browser->searchEditor, "warm");
    EXPECT_EQ (shownNames(), juce::StringArray ({ "Warm Pad" }));
    // Narrowing the rows leaves none selected.
    EXPECT_EQ (browser->presetList->table.getNumSelectedRows(), 0);

    type (*browser->searchEditor, {});
    // A second click on "Pad" clears that tag, so only the Mine bank filter remains.
    click (*entry (*browser->tagFilter, "Pad"));
    click (*entry (*browser->soundbankFilter, "Mine"));
    pumpUntil ([]
               { return false; },
               30);
    EXPECT_EQ (shownNames(), juce::StringArray ({ "Lead 2", "Lead 10" }));
}

TEST_F (BrowserFixture, SelectingARowLoadsItAndRevealsTheIcons)
{
    open();
    // The row icons stay hidden until a row is selected.
    EXPECT_FALSE (browser->copyButton->isVisible());
    selectRow (0);
    ASSERT_EQ (bridge.loads.size(), 1);
    EXPECT_TRUE (bridge.loads[0].endsWith ("Sub.plumora"));
    EXPECT_EQ (browser->presetNameEditor.getText(), "Sub");
    EXPECT_EQ (browser->presetInfo->authorEditor.getText(), "Ann");
    EXPECT_TRUE (browser->copyButton->isVisible() && browser->deleteButton->isVisible() && browser->saveInfoButton->isVisible());
    // The information save icon is dimmed to half until a field is edited, then fully opaque.
    EXPECT_NEAR (browser->saveInfoButton->getAlpha(), 0.5f, 0.01f);

    type (browser->presetInfo->descriptionEditor, "deep");
    // Each field keeps its own edited flag.
    EXPECT_TRUE (browser->presetInfo->descriptionEdited);
    EXPECT_FALSE (browser->presetInfo->authorEdited);
    EXPECT_NEAR (browser->saveInfoButton->getAlpha(), 1.0f, 0.01f);
}

TEST_F (BrowserFixture, NameFieldRenamesOnlyWhenEditedAndRefusesUnsafeNames)
{
    open();
    selectRow (0);
    const auto sub = folder.file ("Factory/Bass/Sub.plumora");

    // The name shown differs from the file's (a host renamed the program), but nobody typed.
    bridge.currentName = "Something Else";
    // Sent without a change message, so the name differs but counts as untyped and the save must
    // not rename.
    browser->presetNameEditor.setText ("Something Else", false);
    click (*browser->saveInfoButton);
    EXPECT_TRUE (sub.existsAsFile());

    // A name leading out of the presets folder must be refused with a message, leaving Sub in
    // place and nothing written outside the root.
    type (browser->presetNameEditor, "../../escaped");
    click (*browser->saveInfoButton);
    pumpUntil ([&]
               { return browser->messageDialog != nullptr; },
               1000);
    ASSERT_NE (browser->messageDialog, nullptr);
    EXPECT_TRUE (sub.existsAsFile());
    EXPECT_FALSE (folder.root.getParentDirectory().getChildFile ("escaped.plumora").exists());

    type (browser->presetNameEditor, "Sub Two");
    click (*browser->saveInfoButton);
    // The renamed file stays in Sub's folder, and the bridge and the table's first record take the
    // new path and name.
    const auto renamed = folder.file ("Factory/Bass/Sub Two.plumora");
    EXPECT_TRUE (renamed.existsAsFile());
    EXPECT_FALSE (sub.exists());
    EXPECT_EQ (bridge.currentPath, renamed.getFullPathName());
    EXPECT_EQ (bridge.currentName, "Sub Two");
    EXPECT_EQ (browser->presetList->model.recordAt (0).name, "Sub Two");
}

TEST_F (BrowserFixture, TypedOrPastedTextTakesOnlyWhatADocumentCanHold)
{
    open();
    selectRow (0);
    const auto ch = [] (juce::juce_wchar c)
    { return juce::String::charToString (c); };

    juce::String everyForbiddenControl;
    // Every C0 control from 1 to 0x1f except tab, line feed and carriage return: 28 characters.
    for (juce::juce_wchar c = 1; c < 0x20; ++c)
        if (c != '\t' && c != '\n' && c != '\r')
            everyForbiddenControl += ch (c);

    // Per case, the text given and what a single-line and a multi-line field must hold: controls,
    // U+FFFE and U+FFFF are dropped; in single-line fields tabs and line breaks become one space,
    // in multi-line ones CR LF and lone CR become LF; DEL, U+0085, U+2028, é and the emoji are
    // kept.
    const struct
    {
        juce::String given, singleLine, multiLine;
    } cases[] = {
        { "Ann" + ch (0x0b) + "Smith", "AnnSmith", "AnnSmith" },
        { "Fat Bass " + ch (0x1b) + "v2", "Fat Bass v2", "Fat Bass v2" },
        { "a" + everyForbiddenControl + "b", "ab", "ab" },
        { "a" + ch (0xfffe) + ch (0xffff) + "b", "ab", "ab" },
        { "a\tb", "a b", "a\tb" },
        { "a\nb", "a b", "a\nb" },
        { "a\r\nb", "a b", "a\nb" },
        { "a\rb", "a b", "a\nb" },
        { "x" + ch (0x7f) + ch (0x85) + ch (0x2028) + ch (0xe9) + ch (0x1f600), "x" + ch (0x7f) + ch (0x85) + ch (0x2028) + ch (0xe9) + ch (0x1f600),
          "x" + ch (0x7f) + ch (0x85) + ch (0x2028) + ch (0xe9) + ch (0x1f600) },
    };

    auto& info = *browser->presetInfo;
    const struct
    {
        const char* name;
        juce::TextEditor& field;
        bool multiLine;
    } fields[] = {
        { "author", info.authorEditor, false },
        { "sound bank", info.soundbankEditor, false },
        { "tags", info.tagsEditor, false },
        { "description", info.descriptionEditor, true },
        { "preset name", browser->presetNameEditor, false },
        { "search", *browser->searchEditor, false },
    };

    for (const auto& f : fields)
    {
        // The description is the only multi-line field; a wrong table here would test the wrong
        // expectations.
        ASSERT_EQ (f.field.isMultiLine(), f.multiLine) << f.name;
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (f.name) + ": " + c.given.replace ("\n", "\\n").replace ("\r", "\\r"));
            const auto& expected = f.multiLine ? c.multiLine : c.singleLine;

            // Pasted: the clipboard's text arrives in one piece.
            f.field.setText ({}, false);
            f.field.insertTextAtCaret (c.given);
            EXPECT_EQ (f.field.getText(), expected);

            // Typed or composed: one character at a time (a carriage return then stands alone).
            if (! c.given.contains ("\r"))
            {
                f.field.setText ({}, false);
                // getAndAdvance steps by code point, so U+1F600 goes in as one character.
                for (auto p = c.given.getCharPointer(); ! p.isEmpty();)
                    f.field.insertTextAtCaret (ch (p.getAndAdvance()));
                EXPECT_EQ (f.field.getText(), expected);
            }
        }
    }
}

TEST_F (BrowserFixture, PastedInformationAndNameAreSavedAsAPresetThePlugInReads)
{
    open();
    selectRow (0);
    const auto ch = [] (juce::juce_wchar c)
    { return juce::String::charToString (c); };
    auto& info = *browser->presetInfo;

    // A word processor's line break in the author, an escape in the name.
    info.authorEditor.selectAll();
    // Inserting over a full selection replaces the field's text, as a paste does.
    info.authorEditor.insertTextAtCaret ("Ann" + ch (0x0b) + "Smith");
    browser->presetNameEditor.selectAll();
    browser->presetNameEditor.insertTextAtCaret ("Fat Bass " + ch (0x1b) + "v2");
    pumpUntil ([]
               { return false; },
               30);
    click (*browser->saveInfoButton);
    // The escape is removed from the name before it becomes the file name, giving "Fat Bass v2".
    const auto saved = PresetFileReader::read (folder.file ("Factory/Bass/Fat Bass v2.plumora"));
    ASSERT_TRUE (saved.ok()) << saved.error;
    EXPECT_EQ (saved.document->getStringAttribute ("author"), "AnnSmith");
}

TEST_F (BrowserFixture, DeleteMovesThePresetNamedInTheQuestion)
{
    open();
    selectRow (0);
    click (*browser->deleteButton);
    // Delete asks first, quoting the preset's name.
    ASSERT_NE (browser->deleteDialog, nullptr);
    EXPECT_TRUE (browser->deleteDialog->getMessage().contains ("\"Sub\""));

    // The selection moves before the answer: the preset named in the question goes, and only it.
    auto expected = folder.listing();
    expected.removeString ("Factory/Bass/Sub.plumora");
    expected.add ("Factory/Bass/Sub.plumora.plumora.deleted");
    expected.sort (false);
    // Row 3 is Init; selecting it loads Init, yet the answer must still act on Sub, the preset the
    // question named.
    selectRow (3);
    ASSERT_TRUE (bridge.currentPath.endsWith ("Init.plumora"));
    // Answer 1 confirms here; answer 0 cancels, as the copy test shows.
    click (*browser->deleteDialog->getAnswerButton (1));

    EXPECT_FALSE (folder.file ("Factory/Bass/Sub.plumora").exists());
    EXPECT_TRUE (folder.file ("Factory/Bass/Sub.plumora.plumora.deleted").existsAsFile());
    EXPECT_TRUE (folder.file ("Init.plumora").existsAsFile());
    EXPECT_EQ (folder.listing(), expected);
    // After the delete the current preset is Glass Pad, which moves up into Sub's row, although
    // Init had been current.
    EXPECT_TRUE (bridge.currentPath.endsWith ("Glass Pad.plumora"));
}

TEST_F (BrowserFixture, CopyLoadsTheCopyAndCancelChangesNothing)
{
    open();
    selectRow (3);
    click (*browser->copyButton);
    // The copy is written beside Init with the suffix "_000" and becomes current.
    EXPECT_TRUE (folder.file ("Init_000.plumora").existsAsFile());
    EXPECT_EQ (bridge.currentPath, folder.file ("Init_000.plumora").getFullPathName());

    // The copy starts a rescan, which must be taken in before the listing is compared.
    ASSERT_TRUE (pumpUntil ([&]
                            { return browser->presetList->recordsReady; }));
    browser->finishScan();
    const auto before = folder.listing();
    selectRow (0);
    click (*browser->deleteButton);
    click (*browser->deleteDialog->getAnswerButton (0));
    EXPECT_EQ (folder.listing(), before);
}

TEST_F (BrowserFixture, ZoomIsStoredLimitedAndFollowedByEveryChild)
{
    struct Case
    {
        const char* stored;
        float zoom;
    };
    // Each stored text paired with the zoom the constructor must settle on: absent or unreadable
    // text gives 0.68, "5" is lowered to 1.5, and "0.2" and "-1" are raised to 0.41.
    const Case cases[] = { { nullptr, 0.68f }, { "5", 1.5f }, { "0.2", 0.41f }, { "abc", 0.68f }, { "nan", 0.68f }, { "1e400", 0.68f }, { "0.5x", 0.68f }, { "-1", 0.41f }, { "10", 0.68f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored != nullptr ? c.stored : "absent");
        if (c.stored != nullptr)
            settings.setValue ("BrowserScale", c.stored);
        else
            settings.getUserSettings().removeValue ("BrowserScale");
        KivPresetBrowserComponent b (panel, bridge, settings, folder.root.getFullPathName());
        EXPECT_FLOAT_EQ (b.getBrowserScale(), c.zoom);
        // The constructor writes the settled zoom back over what was stored.
        EXPECT_FLOAT_EQ ((float) settings.getValue ("BrowserScale", {}).getDoubleValue(), c.zoom);
    }

    settings.getUserSettings().removeValue ("BrowserScale");
    open();
    for (int i = 0; i < 3; ++i)
        press (browser->zoomInButton);
    // Each step multiplies by 1.05: 0.68 × 1.05³ = 0.68 × 1.157625 = 0.787185, stored with six
    // decimals.
    EXPECT_EQ (settings.getValue ("BrowserScale", {}), "0.787185");
    EXPECT_FLOAT_EQ (browser->presetList->listScale, browser->getBrowserScale());
    EXPECT_FLOAT_EQ (browser->presetInfo->infoScale, browser->getBrowserScale());

    browser->setBrowserScale (1.0f);
    // With the 1195-wide panel, the left column is 573 at zoom 1 and 562 at 0.68.
    EXPECT_EQ (browser->leftColumnWidth, 573);
    browser->setBrowserScale (0.68f);
    EXPECT_EQ (browser->leftColumnWidth, 562);
    // Forty steps down would take 0.68 far below the floor, so the zoom stops at 0.41.
    for (int i = 0; i < 40; ++i)
        press (browser->zoomOutButton);
    EXPECT_FLOAT_EQ (browser->getBrowserScale(), 0.41f);
}

TEST_F (BrowserFixture, ButtonsWaitForTheScanButZoomDoesNot)
{
    open();
    // Off screen the timer would end the busy state at once; here the scan's own hand-over does.
    browser->stopTimer();
    browser->rescanPresets (false);
    const auto scale = browser->getBrowserScale();
    // Close is ignored while the scan runs, so the browser stays on the panel; zoom still acts.
    press (browser->closeButton);
    EXPECT_EQ (browser->getParentComponent(), &panel);
    press (browser->zoomInButton);
    EXPECT_GT (browser->getBrowserScale(), scale);
    ASSERT_TRUE (pumpUntil ([&]
                            { return browser->presetList->recordsReady; }));
    browser->finishScan();
    // Once the scan is taken in, close takes the browser off the panel.
    press (browser->closeButton);
    EXPECT_EQ (browser->getParentComponent(), nullptr);
}

TEST_F (BrowserFixture, ClosedOrDestroyedMidScanWithoutFaultOrStaleRecords)
{
    // 1500 presets with long descriptions across nine folders make the scan last long enough to
    // interrupt; with SetUp's six that is 1506.
    for (int i = 0; i < 1500; ++i)
        folder.add ("Big/Set" + juce::String (i % 9) + "/P" + juce::String (i) + ".plumora", "description=\"" + juce::String::repeatedString ("d", 300) + "\"");

    open();
    ASSERT_EQ (browser->presetList->model.allRecords.size(), 1506);

    // Rescan while a scan runs, then close: the busy state lasts while hidden, as the records wait.
    browser->rescanPresets (false);
    folder.add ("zz late.plumora");
    // The second rescan must pick up the late file, so its records, 1507 with "zz late" last, are
    // the ones delivered.
    browser->rescanPresets (false);
    panel.removeChildComponent (browser.get());
    ASSERT_TRUE (pumpUntil ([&]
                            { return browser->presetList->recordsReady; },
                            60000));
    // A timer tick while hidden must leave the busy state in place.
    browser->timerCallback();
    EXPECT_TRUE (browser->scanInProgress.load());

    // Reopened, the newest records are handled and the busy state ends.
    panel.addAndMakeVisible (*browser);
    ASSERT_TRUE (browser->finishScan());
    EXPECT_FALSE (browser->scanInProgress.load());
    EXPECT_EQ (browser->presetList->model.allRecords.size(), 1507);
    EXPECT_EQ (browser->presetList->model.allRecords.getLast().name, "zz late");

    // Destroyed mid-scan: no fault (under AddressSanitizer too) and nothing delivered afterwards.
    browser->rescanPresets (false);
    // The short sleep lets the scan get under way; the pump after the reset gives any delivery
    // still queued the chance to run.
    juce::Thread::sleep (5);
    browser.reset();
    pumpUntil ([]
               { return false; },
               50);
}

TEST_F (BrowserFixture, CoversItsParentAndKeepsTheLeftColumnProportional)
{
    open();
    browser->setBrowserScale (1.0f);
    browser->setTopLeftPosition (7, 9);
    browser->resized();
    // Laid out again, the browser fills its parent whatever position it was moved to.
    EXPECT_EQ (browser->getBounds(), panel.getLocalBounds());

    panel.setSize (600, 400);
    browser->resized();
    EXPECT_EQ (browser->getBounds(), panel.getLocalBounds());
    // At 600 by 400 and zoom 1 the left column is 360, and the list fills the remaining 240 across
    // and the top 360.
    EXPECT_EQ (browser->leftColumnWidth, 360);
    EXPECT_EQ (browser->presetList->getBounds(), juce::Rectangle<int> (360, 0, 240, 360));
    EXPECT_EQ (browser->closeButton.getRight(), 600);
}

TEST_F (BrowserFixture, ColumnsAndInformationFollowTheWidth)
{
    open();
    browser->setBrowserScale (1.0f);
    auto& list = *browser->presetList;
    list.setSize (400, 300);
    auto& header = list.table.getHeader();
    // The column widths expected at zoom 1 for a 400-wide list.
    EXPECT_EQ (header.getColumnWidth (1), 40);
    EXPECT_EQ (header.getColumnWidth (2), 260);
    EXPECT_EQ (header.getColumnWidth (3), 150);
    EXPECT_EQ (header.getColumnWidth (4), 300);

    auto& info = *browser->presetInfo;
    // The information layout changes between 351 and 350 wide: author and sound bank share a line
    // at 351 and stack below the tags at 350.
    info.setSize (351, 100);
    EXPECT_EQ (info.authorEditor.getY(), info.soundbankEditor.getY());
    info.setSize (350, 100);
    EXPECT_GT (info.authorEditor.getY(), info.tagsEditor.getY());
    EXPECT_GT (info.descriptionEditor.getY(), info.authorEditor.getY());
}

TEST_F (BrowserFixture, DoubleClickLoadsAndClosesAndAMissingFileDoesNeither)
{
    open();
    auto& list = *browser->presetList;
    // Two clicks mark the event as a double-click.
    const juce::MouseEvent doubleClick (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &list,
                                        &list, juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 2, false);
    browser->presetList->table.selectRow (4);
    // Row 4 is "Lead 2"; the double-click loads it and takes the browser off the panel, on the
    // loop.
    list.cellDoubleClicked (4, 2, doubleClick);
    ASSERT_TRUE (pumpUntil ([&]
                            { return browser->getParentComponent() == nullptr; },
                            2000));
    EXPECT_TRUE (bridge.currentPath.endsWith ("Lead 2.plumora"));

    panel.addAndMakeVisible (*browser);
    // The file is deleted after the scan, so row 5 still lists it when it is double-clicked.
    folder.file ("Mine/Lead 10.plumora").deleteFile();
    const auto loads = bridge.loads.size();
    browser->presetList->table.selectRow (5);
    list.cellDoubleClicked (5, 2, doubleClick);
    pumpUntil ([]
               { return false; },
               50);
    EXPECT_EQ (bridge.loads.size(), loads);
    EXPECT_EQ (browser->getParentComponent(), &panel);
}

namespace
{
/** The bytes of every file below a folder, by relative path. */
std::map<juce::String, juce::MemoryBlock> contents (const PresetFolder& folder)
{
    std::map<juce::String, juce::MemoryBlock> all;
    for (const auto& name : folder.listing())
        folder.file (name).loadFileAsData (all[name]);
    return all;
}

/** A PATH whose first folder holds the given programs, for the life of the object. */
class ProgramsOnPath
{
public:
    explicit ProgramsOnPath (const juce::File& folder) : previous (juce::SystemStats::getEnvironmentVariable ("PATH", {}))
    {
        // Puts the folder first, so a program there is found before the system's own of the same
        // name; the destructor restores the old PATH.
        setenv ("PATH", (folder.getFullPathName() + ":" + previous).toRawUTF8(), 1);
    }
    ~ProgramsOnPath() { setenv ("PATH", previous.toRawUTF8(), 1); }

private:
    const juce::String previous;
};
} // namespace

TEST_F (BrowserFixture, OpenFolderShowsThePresetsFolderInTheFileManager)
{
    // The desktop's opener, as the product finds it on the PATH, replaced by one that tells what it got.
    const auto bin = home.scratch ("bin");
    ASSERT_TRUE (bin.createDirectory());
    const auto record = home.scratch ("opened.txt");
    // Named xdg-open so the browser finds this recorder on the PATH instead of the desktop's
    // opener.
    ASSERT_TRUE (BrowserTestSupport::writeRecordingOpener (bin.getChildFile ("xdg-open"), record));
    const ProgramsOnPath path (bin);

    open();
    press (browser->openFolderButton);
    ASSERT_TRUE (pumpUntil ([&]
                            { return record.existsAsFile() && record.getSize() > 0; }));
    // One argument, the presets root, passed through unchanged.
    EXPECT_EQ (record.loadFileAsString(), "1|" + folder.root.getFullPathName());
    pumpUntil ([]
               { return false; },
               50);
    // A successful open raises no message.
    EXPECT_EQ (browser->messageDialog, nullptr);

    // A folder that is gone is told, not passed over in silence.
    ASSERT_TRUE (folder.root.deleteRecursively());
    record.deleteFile();
    pumpUntil ([]
               { return false; },
               250); // the button's flash ends
    press (browser->openFolderButton);
    ASSERT_TRUE (pumpUntil ([&]
                            { return browser->messageDialog != nullptr; },
                            1000));
    EXPECT_EQ (browser->messageDialog->getMessage(), "The presets folder \"" + folder.root.getFullPathName() + "\" could not be opened.");
    EXPECT_FALSE (record.exists());
}

TEST_F (BrowserFixture, ReopenedOnTheNextPresetOnlyItsRowIsSelected)
{
    // A seventh preset, which sorts after "Lead 10" at row 6.
    folder.add ("Mine/Lead 20.plumora");
    // Shown by the panel's file icon, as every time below: the first time lays out and scans.
    browser = std::make_unique<KivPresetBrowserComponent> (panel, bridge, settings, folder.root.getFullPathName());
    panel.addAndMakeVisible (*browser);
    // shownByPanel stands for the panel's file icon: the first time it lays out and starts the
    // scan.
    browser->shownByPanel();
    ASSERT_TRUE (pumpUntil ([&]
                            { return browser->presetList->recordsReady; }));
    ASSERT_TRUE (browser->finishScan());
    auto& table = browser->presetList->table;
    selectRow (5);
    ASSERT_TRUE (bridge.currentPath.endsWith ("Lead 10.plumora"));
    press (browser->closeButton);
    ASSERT_EQ (browser->getParentComponent(), nullptr);

    // Stepped to the next preset while the browser was closed, then reopened by the file icon.
    const auto next = browser->presetList->model.recordAt (6).path;
    ASSERT_TRUE (next.endsWith ("Lead 20.plumora"));
    // Stepping while closed changes only the bridge's current path; the browser must catch up when
    // shown again.
    bridge.loadPresetFile (next);
    panel.addAndMakeVisible (*browser);
    browser->shownByPanel();
    pumpUntil ([]
               { return false; },
               30);
    // Row 5, selected before closing, must no longer be selected.
    EXPECT_EQ (table.getNumSelectedRows(), 1);
    EXPECT_TRUE (table.isRowSelected (6));

    // The information save writes only the current preset.
    const auto before = contents (folder);
    type (browser->presetInfo->descriptionEditor, "only this");
    click (*browser->saveInfoButton);
    auto after = contents (folder);
    EXPECT_EQ (juce::parseXML (juce::File (next))->getStringAttribute ("description"), "only this");
    // Apart from the current preset, every file must keep every byte.
    after.erase ("Mine/Lead 20.plumora");
    auto unchanged = before;
    unchanged.erase ("Mine/Lead 20.plumora");
    EXPECT_EQ (after, unchanged);
}

TEST_F (BrowserFixture, AScanStartedWhileHiddenKeepsTheButtonsWaitingAndTheFavouritesAsTheyAre)
{
    // Written raw with a byte that is not valid UTF-8 and without the terminating zero; the test
    // checks the file is never rewritten while the scan is pending.
    const char favourites[] = "Factory Bass Sub\r\nCaf\xe9 Old One\r\nMine  Lead 2";
    folder.file ("favorite.txt").replaceWithData (favourites, sizeof (favourites) - 1);
    open();
    ASSERT_TRUE (browser->presetList->model.recordAt (0).isFavourite);
    selectRow (0);

    // Minimised (not showing), the browser starts a scan and its timer ticks.
    const auto before = contents (folder);
    panel.removeChildComponent (browser.get());
    browser->rescanPresets (false);
    // Hidden, a timer tick must not end the busy state.
    browser->timerCallback();
    EXPECT_TRUE (browser->scanInProgress.load());

    // Shown again before the records arrive: the save icon waits for them.
    panel.addAndMakeVisible (*browser);
    // The save is ignored while the scan is pending, so no file changes.
    click (*browser->saveInfoButton);
    EXPECT_EQ (contents (folder), before);

    // Arrived but not yet taken in, the records can be picked and edited: the save still waits.
    ASSERT_TRUE (pumpUntil ([&]
                            { return browser->presetList->recordsReady; }));
    selectRow (0);
    type (browser->presetInfo->descriptionEditor, "edited before the scan ended");
    ASSERT_TRUE (browser->presetInfo->descriptionEdited);
    // Records delivered but not yet taken in still count as the scan running, so even an edited
    // save is ignored.
    click (*browser->saveInfoButton);
    EXPECT_EQ (contents (folder), before);

    ASSERT_TRUE (browser->finishScan());
    // Taking the records in keeps Sub's favourite mark and changes no file.
    EXPECT_TRUE (browser->presetList->model.recordAt (0).isFavourite);
    EXPECT_EQ (contents (folder), before);
}

TEST_F (BrowserFixture, AStarClickTheFavouritesFileRefusesIsToldAndChangesNothing)
{
    // One favourite line plus maxBytes more characters makes the file larger than the limit.
    folder.addText ("favorite.txt", "Factory Bass Sub\r\n" + juce::String::repeatedString ("x", (int) PresetFavourites::maxBytes));
    open();
    const auto before = contents (folder);
    auto& table = browser->presetList->table;
    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent star (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &table, &table, now,
                                 {}, now, 1, false);
    // Column 1 of row 0 is the star of Sub.
    browser->presetList->cellClicked (0, 1, star);
    ASSERT_TRUE (pumpUntil ([&]
                            { return browser->messageDialog != nullptr; },
                            1000));
    EXPECT_TRUE (browser->messageDialog->getMessage().contains (PresetFavourites::fileName)) << browser->messageDialog->getMessage();
    // Sub is not marked, and the refused click must not write the favourites file or any other
    // file.
    EXPECT_FALSE (browser->presetList->model.recordAt (0).isFavourite);
    EXPECT_EQ (contents (folder), before);
}
