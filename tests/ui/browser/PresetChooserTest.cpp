/*
 * Tests the preset chooser's menu, the commands behind its item IDs, and buildPresetMenu, which
 * turns a presets folder into nested submenus with one ID per preset file and an ID-to-path map.
 * walk flattens a PopupMenu into MenuRow records, skipping separators and recording submenu depth,
 * and find looks a row up by its text, so tests check IDs and ticks by label. ChooserFixture owns
 * a core and a chooser attached to a plain component that stands for the editor, and it replaces
 * openFolder so that showing the presets folder only records the folder. Each test rebuilds the
 * menu through rows() after running the command it checks.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <sys/stat.h>

#include "engine/SynthEngine.h"
#include "processor/KivCore.h"
#include "processor/ParameterIds.h"
#include "support/FileWriteFaults.h"
#include "ui/browser/BrowserTestSupport.h"
#include "ui/browser/OddPresetFilesTest.h"
#include "ui/browser/PresetChooser.h"

using BrowserTestSupport::PresetFolder;

namespace
{
// One flattened menu item: its ID, its label, its tick and enabled state, and how many submenus
// deep it sits.
struct MenuRow
{
    int id;
    juce::String text;
    bool ticked, enabled;
    int depth;
};

// Depth first: an item with a submenu is recorded before its own children, and the children get
// depth plus one.
void walk (const juce::PopupMenu& menu, std::vector<MenuRow>& rows, int depth = 0)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator)
            continue;
        rows.push_back ({ item.itemID, item.text, item.isTicked, item.isEnabled, depth });
        if (item.subMenu != nullptr)
            walk (*item.subMenu, rows, depth + 1);
    }
}

// Returns the first row in walk order whose text matches exactly, or nullptr when there is none.
const MenuRow* find (const std::vector<MenuRow>& rows, const juce::String& text)
{
    for (const auto& r : rows)
        if (r.text == text)
            return &r;
    return nullptr;
}

struct ChooserFixture : public ::testing::Test
{
    // Declared first, so it outlives the core and the chooser.
    TemporaryHome home;
    // Held by pointer so a test can destroy the core and build a fresh one in its place.
    std::unique_ptr<KivCore> core = std::make_unique<KivCore>();
    juce::Component editor;
    std::unique_ptr<PresetChooser> chooser;
    juce::Array<juce::File> opened;

    ChooserFixture()
    {
        // The editor component is the one restoreSize resizes; the first pointer argument is left
        // null.
        chooser = std::make_unique<PresetChooser> (*core, nullptr, &editor);
        // Records each folder it is asked to open and reports success without opening anything.
        chooser->openFolder = [this] (const juce::File& f)
        {
            opened.add (f);
            return true;
        };
    }

    std::vector<MenuRow> rows()
    {
        std::vector<MenuRow> r;
        walk (chooser->buildMainMenu(), r);
        return r;
    }
};
} // namespace

TEST (PresetMenuTree, IdsRunThroughFilesThenFoldersAndTicksFollowThePath)
{
    PresetFolder folder;
    // Six of these are presets, b.PLUMORA among them through an extension matched without regard
    // to case; note.txt is not.
    for (auto* f : { "c.plumora", "a.plumora", "b.PLUMORA", "Sub/e.plumora", "Sub/d.plumora", "A/B/x.plumora", "note.txt" })
        folder.add (f);
    folder.file ("Empty").createDirectory();

    // Builds the menu fresh for a given current path and returns its rows with the ID-to-path map;
    // the folder and item counters are discarded.
    const auto build = [&] (const juce::String& current)
    {
        juce::PopupMenu menu;
        std::map<int, juce::String> paths;
        int folders = 0, items = 0;
        buildPresetMenu (menu, paths, folder.root.getFullPathName(), "plumora", current, folders, items);
        std::vector<MenuRow> r;
        walk (menu, r);
        return std::make_pair (r, paths);
    };

    const auto [plain, paths] = build ({});
    ASSERT_EQ (paths.size(), 6u);
    // IDs start at 100 and run through each folder's files before its subfolders, each in name
    // order: a, b and c at the top take 100 to 102, A/B/x takes 103, and Sub/d and Sub/e take 104
    // and 105.
    EXPECT_EQ (find (plain, "a")->id, 100);
    EXPECT_EQ (find (plain, "b")->id, 101);
    EXPECT_EQ (find (plain, "c")->id, 102);
    EXPECT_EQ (find (plain, "x")->id, 103);
    EXPECT_EQ (find (plain, "d")->id, 104);
    EXPECT_EQ (find (plain, "e")->id, 105);
    EXPECT_EQ (paths.at (104), folder.file ("Sub/d.plumora").getFullPathName());
    EXPECT_EQ (find (plain, "note"), nullptr);
    // An empty folder still gets a row, though it holds nothing.
    ASSERT_NE (find (plain, "Empty"), nullptr);
    for (const auto& r : plain)
        EXPECT_FALSE (r.ticked) << r.text;

    const auto x = folder.file ("A/B/x.plumora").getFullPathName();
    // Ticking the current file x also ticks each folder on its path, and nothing beside it.
    const auto [ticked, unused] = build (x);
    EXPECT_TRUE (find (ticked, "A")->ticked && find (ticked, "B")->ticked && find (ticked, "x")->ticked);
    EXPECT_FALSE (find (ticked, "Sub")->ticked || find (ticked, "a")->ticked);

    // The same path in upper case still ticks the item, but neither folder on the path: the item
    // match ignores case, the folder match does not.
    const auto [recased, unused2] = build (x.toUpperCase());
    EXPECT_TRUE (find (recased, "x")->ticked);
    EXPECT_FALSE (find (recased, "A")->ticked || find (recased, "B")->ticked);
}

TEST (PresetMenuTree, NamesThatAreNotUtf8AndSpecialFilesGetNoItem)
{
    PresetFolder folder;
    folder.add ("Bank/Good.plumora");
    folder.add ("victim.plumora");
    const auto raw = [&] (const std::string& relative) { return folder.root.getFullPathName().toStdString() + "/" + relative; };
    // The same preset contents are written under both raw file names below.
    const auto bytes = OddPresetsPlace::document();
    // An overlong "/" that JUCE's lenient decoding would turn into a way up to victim.plumora.
    for (const auto& name : { raw ("Bank/..\xc0\xaf" "victim.plumora"), raw ("Bank/Caf\xe9.plumora") })
    {
        std::FILE* f = std::fopen (name.c_str(), "wb");
        ASSERT_NE (f, nullptr);
        std::fwrite (bytes.data(), 1, bytes.size(), f);
        std::fclose (f);
    }
    // A folder whose own name is not UTF-8; with no item for it, nothing inside it can be listed.
    ASSERT_EQ (::mkdir (raw ("Odd\xff").c_str(), 0755), 0);
    const auto replacementCharacter = juce::String::fromUTF8 ("Odd\xef\xbf\xbd/Fine.plumora"); // valid UTF-8: listed
    folder.add (replacementCharacter);
    // A FIFO with the preset extension is a special file, not a regular one, so it gets no item.
    ASSERT_EQ (::mkfifo (raw ("Bank/Pipe.plumora").c_str(), 0644), 0);

    juce::PopupMenu menu;
    std::map<int, juce::String> paths;
    int folders = 0, items = 0;
    buildPresetMenu (menu, paths, folder.root.getFullPathName(), "plumora", {}, folders, items);
    juce::StringArray listed;
    for (const auto& [id, path] : paths)
        listed.add (juce::File (path).getRelativePathFrom (folder.root));
    // Case-sensitive sort, so the comparison does not depend on the order the folder was read in.
    listed.sort (false);
    juce::StringArray expected;
    expected.addArray ({ juce::String ("Bank/Good.plumora"), replacementCharacter, juce::String ("victim.plumora") });
    // Only three items: the good file, the file under the valid replacement-character folder, and
    // victim.plumora listed once at its own path.
    EXPECT_EQ (listed, expected);
}

TEST_F (ChooserFixture, MenuHoldsTheCommandsWithTheirTicks)
{
    const auto r = rows();
    // Each command's label paired with the menu ID it must carry.
    const std::pair<const char*, int> expected[] = {
        { "Save Preset...", 1 },
        { "Save as Default Preset", 4 },
        { "Load Preset...", 2 },
        { "Load *.tun file...", 13 },
        { "MTS", 12 },
        { "Reset tuning", 14 },
        { "Lock tuning", 3 },
        { "Disable MIDI Prg Change", 9 },
        { "Disable MIDI output", 17 },
        { "Disable audio output", 18 },
        { "DIR-60 MIDI controller", 19 },
        { "Show Presets Folder...", 5 },
        { "Restore original plug-in size", 15 },
    };
    for (const auto& [text, id] : expected)
    {
        const auto* row = find (r, text);
        ASSERT_NE (row, nullptr) << text;
        EXPECT_EQ (row->id, id) << text;
    }
    // MTS sits one level down, inside a submenu.
    EXPECT_EQ (find (r, "MTS")->depth, 1);
    // In a fresh settings home, program change and MIDI output start disabled and DIR-60 starts
    // off.
    EXPECT_TRUE (find (r, "Disable MIDI Prg Change")->ticked);
    EXPECT_TRUE (find (r, "Disable MIDI output")->ticked);
    EXPECT_FALSE (find (r, "DIR-60 MIDI controller")->ticked);

    // The factory bank is listed below, its current preset ticked.
    EXPECT_NE (find (r, "Default"), nullptr);
    EXPECT_TRUE (find (r, "Default")->ticked);
}

TEST_F (ChooserFixture, SwitchesWriteTheirSettings)
{
    auto& settings = core->getProperties();
    // Program change is disabled by default, so the first toggle writes "false" and the second
    // writes "true".
    chooser->performMenuItem (PresetChooser::disableProgramChange);
    EXPECT_EQ (settings.getValue ("midiprogramchangedisabled", {}), "false");
    chooser->performMenuItem (PresetChooser::disableProgramChange);
    EXPECT_EQ (settings.getValue ("midiprogramchangedisabled", {}), "true");

    chooser->performMenuItem (PresetChooser::disableMidiOutput);
    // This setting is written as "0" or "1", not as "false" or "true" like program change.
    EXPECT_EQ (settings.getValue ("midioutputdisabled", {}), "0");
    chooser->performMenuItem (PresetChooser::dir60);
    EXPECT_EQ (settings.getValue ("dir60", {}), "1");
    EXPECT_TRUE (find (rows(), "DIR-60 MIDI controller")->ticked);
    chooser->performMenuItem (PresetChooser::dir60);
    EXPECT_EQ (settings.getValue ("dir60", {}), "0");

    editor.setSize (300, 200);
    // Restoring the size sets the editor to 1195 by 477, whatever its size was before.
    chooser->performMenuItem (PresetChooser::restoreSize);
    EXPECT_EQ (editor.getWidth(), 1195);
    EXPECT_EQ (editor.getHeight(), 477);

    chooser->performMenuItem (PresetChooser::showPresetsFolder);
    ASSERT_EQ (opened.size(), 1);
    // The openFolder hook receives the core's presets directory.
    EXPECT_EQ (opened[0], juce::File (core->getPresetsDirectory()));
}

TEST_F (ChooserFixture, TuningItemsResetAndLock)
{
    auto& table = core->getSynthEngine().getEngineState().tuningTable;
    chooser->performMenuItem (PresetChooser::lockTuning);
    EXPECT_TRUE (table.locked.load());
    table.pitches[60] = 61.5f;
    // Resetting sets note 60 back to 60.0 even while the table is locked, and the lock stays on.
    chooser->performMenuItem (PresetChooser::resetTuning);
    EXPECT_EQ (table.pitches[60].load(), 60.0f);
    EXPECT_TRUE (table.locked.load());
    EXPECT_TRUE (find (rows(), "Lock tuning")->ticked);
}

TEST_F (ChooserFixture, SavedDefaultIsTheOneThatLoadsAtStartUp)
{
    const juce::File root (core->getPresetsDirectory());
    // The default preset already exists, so saving as default replaces it.
    ASSERT_TRUE (root.getChildFile ("Default.plumora").existsAsFile());

    core->getParams().programName.set ("Before");
    core->getParams().getParameter (ParameterIds::dcolfovalue)->setValueNotifyingHost (0.123f);
    const auto savedValue = core->getParams().getParameterValue (ParameterIds::dcolfovalue);
    chooser->performMenuItem (PresetChooser::saveAsDefault);
    EXPECT_EQ (chooser->getPresetName(), "Before");

    // No second default appears, whatever the case of the bank's name for it.
    int defaults = 0;
    // Counting names without regard to case catches a second default that differs only in case.
    for (const auto& entry : juce::RangedDirectoryIterator (root, false, "*"))
        if (entry.getFile().getFileName().equalsIgnoreCase ("default.plumora"))
            ++defaults;
    EXPECT_EQ (defaults, 1);

    // The chooser holds the core, so it goes first; the new core then loads the saved default at
    // start-up.
    chooser.reset();
    core = std::make_unique<KivCore>();
    EXPECT_FLOAT_EQ (core->getParams().getParameterValue (ParameterIds::dcolfovalue), savedValue);
}

TEST_F (ChooserFixture, SaveAsDefaultOnAFullDiskKeepsTheOldDefaultAndSaysWhy)
{
    const auto target = juce::File (core->getPresetsDirectory()).getChildFile ("Default.plumora");
    juce::StringArray messages;
    // Messages the bridge would show are collected here; the action below returns them to the
    // helper.
    chooser->getPresetBrowser().prompts.tell = [&] (const juce::String& m) { messages.add (m); };
    BrowserTestSupport::expectAFullDiskSaveKeepsTheFile (target, target.getFullPathName(), [&]
                                                         {
                                                             chooser->performMenuItem (PresetChooser::saveAsDefault);
                                                             return messages;
                                                         });
    // The first message names the default preset as the file that was not saved.
    EXPECT_TRUE (messages[0].contains ("default preset")) << messages[0];
}

TEST_F (ChooserFixture, PresetRowsLoadThroughTheCheckedReaderAndDismissalChangesNothing)
{
    const juce::File root (core->getPresetsDirectory());
    chooser->setPresetName ("Shown");
    // ID 0 stands for a dismissed menu and leaves the shown name alone; a real ID with a null
    // chooser is also expected to do nothing.
    handleMenuResult (0, chooser.get());
    EXPECT_EQ (chooser->getPresetName(), "Shown");
    handleMenuResult (PresetChooser::lockTuning, nullptr);

    // Building the menu fills the chooser's ID-to-path map that getMenuPaths returns.
    rows();
    int pick = 0;
    for (const auto& [id, path] : chooser->getMenuPaths())
        if (path.endsWith ("Default Stereo.plumora"))
            pick = id;
    // Preset items take IDs from firstPresetId upward, so a smaller ID means the file was not
    // found in the menu.
    ASSERT_GE (pick, PresetChooser::firstPresetId);
    handleMenuResult (pick, chooser.get());
    EXPECT_EQ (chooser->getPresetName(), "Default Stereo");
    EXPECT_TRUE (core->getCurrentPresetPath().endsWith ("Default Stereo.plumora"));

    // An ID the menu never had leaves the current preset alone.
    handleMenuResult (99999, chooser.get());
    EXPECT_TRUE (core->getCurrentPresetPath().endsWith ("Default Stereo.plumora"));
}
