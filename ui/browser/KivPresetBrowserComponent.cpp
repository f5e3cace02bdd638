/*
 * Builds the preset browser and lays it out from one scale factor, which is saved in the settings
 * under BrowserScale. A 200 ms timer polls the preset list for finished scan records. finishScan
 * then rebuilds or keeps the filter lists, applies the favourites, sound-bank, tag and search
 * filters, and updates the left-out note. scanInProgress is set by rescanPresets and cleared only
 * by finishScan, and buttonClicked ignores every button while it is set. Filter entries and the
 * list both broadcast to this component, and changeListenerCallback tells them apart by source.
 */
#include "ui/browser/KivPresetBrowserComponent.h"

#include <cmath>

#include "state/KivPropertiesBase.h"
#include "state/StrictNumber.h"
#include "ui/browser/IKivLoadPresetBrowser.h"
#include "ui/toolkit/KivFonts.h"
#include "ui/toolkit/KivIcons.h"
#include "ui/toolkit/TypedTextFilter.h"

namespace
{
const juce::String browserScaleKey{ "BrowserScale" };
// setBrowserScale keeps every scale inside smallestScale to largestScale and turns a NaN request
// into smallestScale.
constexpr float smallestScale = 0.41f, largestScale = 1.5f, defaultScale = 0.68f;

// Colours of the browser's own look-and-feel, each JUCE colour id paired with a packed ARGB value.
void setBrowserColours (juce::LookAndFeel& lf)
{
    const std::pair<int, juce::uint32> colours[] = {
        { juce::TableHeaderComponent::highlightColourId, 0xff242424 },
        { juce::TableHeaderComponent::textColourId, 0xffcccccc },
        { juce::TableHeaderComponent::outlineColourId, 0x00aaaaaa },
        { juce::TableHeaderComponent::backgroundColourId, 0xff181818 },
        { juce::ListBox::outlineColourId, 0x00aaaaaa },
        { juce::ListBox::backgroundColourId, 0x00ff1212 },
        { juce::ListBox::textColourId, 0xffcccccc },
        { juce::PopupMenu::highlightedBackgroundColourId, 0xff465e6d },
        { juce::PopupMenu::textColourId, 0xffcccccc },
        { juce::PopupMenu::backgroundColourId, 0xff181818 },
        { juce::ScrollBar::backgroundColourId, 0xff434343 },
        { juce::ScrollBar::thumbColourId, 0xff242424 },
        { juce::ScrollBar::trackColourId, 0xff121212 },
        { juce::Label::textColourId, 0xffcccccc },
        { juce::TextEditor::backgroundColourId, 0x00000000 },
        { juce::TextEditor::textColourId, 0xffcccccc },
        { juce::TextEditor::highlightColourId, 0xff303030 },
        { juce::TextEditor::highlightedTextColourId, 0xffcccccc },
        { juce::TextEditor::focusedOutlineColourId, 0x22aaaaaa },
    };
    for (const auto& [id, argb] : colours)
        lf.setColour (id, juce::Colour (argb));
}

// Builds an icon button from SVG text with its on and off colours; momentary is passed through
// unchanged.
std::unique_ptr<KivIconButtonComponent> iconButton (const char* svg, juce::uint32 on, juce::uint32 off, bool momentary)
{
    return std::make_unique<KivIconButtonComponent> (juce::String::fromUTF8 (svg), juce::Colour (on), juce::Colour (off), momentary);
}

// std::nearbyint follows the current rounding mode, by default to nearest with halves to even, so
// 2.5 gives 2 and 3.5 gives 4.
int nearest (float v) { return (int) std::nearbyint (v); }
} // namespace

KivPresetBrowserComponent::KivPresetBrowserComponent (juce::Component& parent, IKivLoadPresetBrowser& bridgeToUse,
                                                      KivPropertiesBase& settingsToUse, const juce::String& root)
    : bridge (bridgeToUse), parentComponent (parent), settings (settingsToUse), presetsRoot (root),
      browserFont (makeFont (14.0f, false, defaultTypefaceName))
{
    setBrowserColours (browserLookAndFeel);
    setLookAndFeel (&browserLookAndFeel);
    setOpaque (true);

    // Close, open folder and reload go to buttonClicked; the two zoom buttons get their own
    // onClick instead.
    const std::pair<KivFileBrowserTextButtonComponent*, const char*> textButtons[] = {
        { &zoomInButton, "+" }, { &zoomOutButton, "-" }, { &closeButton, "CLOSE" }, { &openFolderButton, "OPEN FOLDER..." }, { &reloadButton, "RELOAD" }
    };
    for (auto [button, caption] : textButtons)
    {
        button->text = caption;
        button->flashOnClick = true;
        // browserScale is still 0.68 here; setBrowserScale updates every button once the stored
        // zoom is read.
        button->scale = browserScale;
        // Clicking never toggles the state here, and both the zoom handlers and buttonClicked act
        // only when getToggleState() is true at the click.
        button->setClickingTogglesState (false);
        button->setToggleable (true);
        button->setWantsKeyboardFocus (false);
        button->setToggleState (false, juce::dontSendNotification);
        // Each zoom in multiplies by 1.05 and each zoom out by 0.95, so 0.68 becomes 0.714 or
        // 0.646; setBrowserScale clamps the result.
        if (button == &zoomInButton)
            button->onClick = [this]
            { if (zoomInButton.getToggleState()) setBrowserScale (browserScale * 1.05f); };
        else if (button == &zoomOutButton)
            button->onClick = [this]
            { if (zoomOutButton.getToggleState()) setBrowserScale (browserScale * 0.95f); };
        else
            button->addListener (this);
        addAndMakeVisible (button);
    }

    // The search editor, list, information block and both filters must exist before
    // setBrowserScale runs below, because it uses each of them.
    searchEditor = std::make_unique<juce::TextEditor>();
    searchEditor->addListener (this);
    searchEditor->setTextToShowWhenEmpty ("Search...", juce::Colour (0x80aaaaaa));
    searchEditor->setFont (browserFont);
    searchEditor->setJustification (juce::Justification::centredLeft);
    searchEditor->setBorder ({});
    TypedTextFilter::attachTo (*searchEditor);
    addAndMakeVisible (*searchEditor);

    favouritesButton = iconButton (KivIcons::star(), 0xff0ba9e3, 0xff3d3d3d, false);
    favouritesButton->addListener (this);
    addAndMakeVisible (*favouritesButton);

    presetList = std::make_unique<KivPresetListBox> (presetsRoot, browserScale);
    addAndMakeVisible (*presetList);
    // Selection changes in the table reach changeListenerCallback with the list as source.
    presetList->addChangeListener (this);

    const auto* searchSvg = KivIcons::search();
    // The length is the SVG text without its terminating NUL; a failed parse leaves searchIcon
    // null, which resized checks.
    searchIcon = juce::Drawable::createFromImageData (searchSvg, std::strlen (searchSvg));
    if (searchIcon != nullptr)
    {
        // Black in the icon is redrawn in the label text colour.
        searchIcon->replaceColour (juce::Colours::black, browserLookAndFeel.findColour (juce::Label::textColourId));
        addAndMakeVisible (*searchIcon);
    }

    // This component is the change listener of every filter entry, so toggling one reaches
    // changeListenerCallback with a source other than the list, which applies the filters.
    soundbankFilter = std::make_unique<KivFilterView> (this, browserScale);
    tagFilter = std::make_unique<KivFilterView> (this, browserScale);
    addAndMakeVisible (*soundbankFilter);
    addAndMakeVisible (*tagFilter);

    // Sized to 0.6 of the table header height; resized sets the same font again after each layout.
    presetNameEditor.setFont (browserFont.withHeight (0.6f * (float) presetList->table.getHeaderHeight()));
    presetNameEditor.setJustification (juce::Justification::centred);
    presetNameEditor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00121212));
    presetNameEditor.setColour (juce::TextEditor::outlineColourId, juce::Colour (0x00121212));
    presetNameEditor.setBorder ({});
    presetNameEditor.addListener (this);
    TypedTextFilter::attachTo (presetNameEditor);
    addAndMakeVisible (presetNameEditor);

    // The copy, delete and save icons start hidden and are shown once a preset is picked in the
    // table.
    copyButton = iconButton (KivIcons::copy(), 0xffaaaaaa, 0xff888888, true);
    deleteButton = iconButton (KivIcons::remove(), 0xffaaaaaa, 0xff888888, true);
    saveInfoButton = iconButton (KivIcons::save(), 0xffaaaaaa, 0xff888888, true);
    for (auto* button : { copyButton.get(), deleteButton.get(), saveInfoButton.get() })
    {
        button->addListener (this);
        addChildComponent (button);
    }
    // Half transparent until the name editor is typed in, when textEditorTextChanged makes it
    // opaque.
    saveInfoButton->setAlpha (0.5f);

    // The information block is given the list, the font, the scale and the save icon;
    // setBrowserScale later updates its scale and font.
    presetInfo = std::make_unique<PresetInfoComponent> (*presetList, browserFont, browserScale, *saveInfoButton, *this);
    addAndMakeVisible (*presetInfo);

    // The default "99" stands for a zoom never stored; a stored text that is no number is treated
    // the same, and a number is limited as a zoom click would be.
    const auto stored = StrictNumber::wholeDouble (settings.getValue (browserScaleKey, "99").toStdString());
    // For example, a stored 0.9 is used as it is, a stored 5 is clamped to 1.5, and the 99 default
    // keeps 0.68; setBrowserScale also writes the result back to the settings.
    setBrowserScale (stored.has_value() && *stored < 10.0 ? (float) *stored : browserScale);

    // List problems are shown through the asynchronous path, never straight from the list's call.
    presetList->onProblem = [this] (const juce::String& message)
    { showMessageLater (message); };

    leftOutNote.setJustificationType (juce::Justification::centredLeft);
    leftOutNote.setColour (juce::Label::textColourId, juce::Colour (0xffcccccc));
    // The left-out note stays hidden until showLeftOut has a non-empty text for it.
    addChildComponent (leftOutNote);

    // Public and replaceable; a null function makes the open-folder button show an error message.
    openFolder = [this] (const juce::File& folder)
    { return folderOpener.open (folder); };
    // The timer runs for the life of the browser; timerCallback does nothing until the list
    // reports records.
    startTimer (200);
    firstShowPending = true;
}

KivPresetBrowserComponent::~KivPresetBrowserComponent()
{
    // Stopped first so no finishScan runs while members are torn down.
    stopTimer();
    presetList->removeAllChangeListeners();
    // Both dialogs were given this component when made, and go before the rest.
    deleteDialog.reset();
    messageDialog.reset();
    // The information block hooks the save icon, which is declared after it and would go first.
    presetInfo.reset();
    // Cleared so this component no longer uses browserLookAndFeel while its members are destroyed.
    setLookAndFeel (nullptr);
}

void KivPresetBrowserComponent::setBrowserScale (float requested)
{
    // A request of 1.6 becomes 1.5, 0.3 becomes 0.41 and NaN becomes 0.41.
    const auto s = std::isnan (requested) ? smallestScale : juce::jlimit (smallestScale, largestScale, requested);
    browserScale = s;
    // At 0.68 the font is 12.92 high; applyFontToAllText also restyles text already typed, which
    // setFont alone does not.
    browserFont.setHeight (19.0f * s);
    searchEditor->setFont (browserFont);
    searchEditor->applyFontToAllText (browserFont);

    for (auto* button : { &zoomInButton, &zoomOutButton, &closeButton, &openFolderButton, &reloadButton })
    {
        button->scale = s;
        button->repaint();
    }

    presetList->setListScale (s);
    presetInfo->setInfoScale (s, browserFont);
    soundbankFilter->setScale (s);
    tagFilter->setScale (s);

    // Every change is stored, so the next browser opens at this zoom.
    settings.setValue (browserScaleKey, juce::String ((double) s));
    // The left column, captions and bottom bar all depend on the scale, so the whole layout is
    // redone.
    resized();
    repaint();
}

void KivPresetBrowserComponent::resized()
{
    // The browser always covers its parent; a new size lays everything out again from there.
    if (getBounds() != parentComponent.getLocalBounds() && parentComponent.getWidth() > 0)
    {
        // Only a move needs the layout below; JUCE calls resized itself on a size change.
        const auto sizeChanges = getLocalBounds() != parentComponent.getLocalBounds();
        setBounds (parentComponent.getLocalBounds());
        if (sizeChanges)
            return; // setBounds has laid everything out for the new size
    }

    const auto s = browserScale;
    const auto w = getWidth(), h = getHeight();
    const auto header = presetList->table.getHeaderHeight();
    // m is the margin and b the height of the bottom buttons: at scale 0.68, m = 13 and b = 27.
    const auto m = (int) (20.0f * s), b = (int) (40.0f * s);
    captionMargin = m;
    // For w = 1000 at scale 0.68: max(244.8, 6.8 + 454.5 + 13) gives L = 474; below about 495
    // pixels wide the 360*s minimum wins.
    const auto L = (int) std::max (360.0f * s, 10.0f * s + (float) w * 0.45454544f + (float) m);
    leftColumnWidth = L;

    // Placed with a provisional height of 10 to fix its position and width; the real height is
    // then read from the description editor's bottom plus 20*s.
    presetInfo->setBounds (m, m / 2 + header, L - 2 * m, 10);
    presetInfo->setSize (L - 2 * m, (int) (20.0f * s + (float) presetInfo->descriptionEditor.getBottom()));

    const auto searchX = (int) (64.0f * s);
    // With L = 474 at 0.68 the box starts at 43 and is (int) (474 - 50.32 - 43) = 380 wide,
    // leaving room for the star on its right.
    searchEditor->setBounds (searchX, m / 2 + presetInfo->getBottom(), (int) ((float) L - 74.0f * s - (float) searchX), (int) (36.0f * s));

    // The gap of 40*s + m above the list holds the SOUNDBANKS caption, which paint draws 32*s
    // above this top.
    soundbankListTop = (int) (40.0f * s + (float) m + (float) searchEditor->getBottom());
    // The space under the search box is split into two equal halves, and the tag list starts
    // halfway.
    const auto half = (h - soundbankListTop) / 2;
    tagListTop = soundbankListTop + half;
    soundbankFilter->setBounds (m, soundbankListTop, L - m, half - 2 * m);
    tagFilter->setBounds (m, tagListTop, L - m, (int) ((float) h - (float) tagListTop - 8.0f * s));

    // Files the scan left out are told in a line under the list, which then gives up that room; a
    // note too long for one line gets more lines (up to three) rather than being cut off.
    const auto noteFont = browserFont.withHeight (17.0f * s);
    auto noteHeight = 0;
    if (leftOutNote.isVisible())
    {
        const auto border = leftOutNote.getBorderSize();
        // At least 1, so a narrow right column never divides by zero or by a negative width.
        const auto textWidth = (float) std::max (1, w - L - m - border.getLeftAndRight());
        // The factor 1.1 makes the estimate round up sooner; for example, a 900-pixel text in 500
        // pixels gives ceil(1.98) = 2 lines.
        const auto lines = juce::jlimit (1, 3, (int) std::ceil (1.1f * noteFont.getStringWidthFloat (leftOutNote.getText()) / textWidth));
        // At scale 0.68 with two lines: 20 + 1 * ceil(11.56) = 32 pixels.
        noteHeight = (int) (30.0f * s) + (lines - 1) * (int) std::ceil (noteFont.getHeight());
    }
    presetList->setBounds (L, 0, w - L, h - b - noteHeight);
    leftOutNote.setFont (noteFont);
    leftOutNote.setBounds (L + m / 2, presetList->getBottom(), w - L - m, noteHeight);

    zoomOutButton.setBounds (L, h - b - 1, b, b);
    zoomInButton.setBounds (zoomOutButton.getRight() + 1, h - b - 1, b, b);
    // The three wide buttons share what remains after the zoom squares and the 1-pixel gaps: w =
    // 1000, L = 474 and b = 27 give t = 470 / 3 = 156.
    const auto t = (w - (2 * b + L) - 2) / 3;
    reloadButton.setBounds (zoomInButton.getRight() + 1, h - b - 1, t, b);
    openFolderButton.setBounds (reloadButton.getRight() + 1, h - b - 1, t, b);
    closeButton.setBounds (openFolderButton.getRight() + 1, h - b - 1, t, b);

    favouritesButton->setBounds (searchEditor->getRight() + m, searchEditor->getY(), (int) (34.0f * s), (int) (34.0f * s));

    if (searchIcon != nullptr)
    {
        searchIcon->setBounds (6, 0, 12, 12);
        // Scales the icon's drawing into a 38*s square level with the search box.
        searchIcon->setTransformToFit ({ 12.0f, (float) searchEditor->getY(), 38.0f * s, 38.0f * s }, juce::RectanglePlacement::centred);
    }

    const auto x0 = (float) L - 96.0f * s;
    saveInfoButton->setBounds (nearest (x0), nearest (10.0f * s), nearest (30.0f * s), nearest (30.0f * s));
    // Icon size is 30*s less 4, never negative: 16 at scale 0.68.
    const auto e = nearest (std::max (0.0f, 30.0f * s - 4.0f));
    copyButton->setBounds (nearest (x0 + 2.0f + (float) saveInfoButton->getWidth() + 6.0f * s), nearest (10.0f * s + 2.0f), e, e);
    // The delete icon grows by 2 on every side, so it is e + 4 square.
    deleteButton->setBounds (juce::Rectangle<int> (copyButton->getX() + (int) ((float) copyButton->getWidth() + 6.0f * s), copyButton->getY(), e, e)
                                 .expanded (2));

    // Both the text already in the name editor and new typing get this font.
    const auto nameFont = browserFont.withHeight (0.6f * (float) header);
    presetNameEditor.applyFontToAllText (nameFont);
    presetNameEditor.setFont (nameFont);
    presetNameEditor.setJustification (juce::Justification::centredLeft);
    presetNameEditor.setBounds ((int) (18.0f * s), 0, L, (int) ((float) header - 2.0f * s));

    // Called for the relayout it ends with, now that each filter view has stored its new width;
    // the names are not needed here.
    soundbankFilter->getList().getSelectedNames();
    tagFilter->getList().getSelectedNames();

    // An open dialog keeps covering the whole browser.
    if (deleteDialog != nullptr)
        deleteDialog->setBounds (getLocalBounds());
    if (messageDialog != nullptr)
        messageDialog->setBounds (getLocalBounds());
}

void KivPresetBrowserComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff181818));
    const auto header = presetList->table.getHeaderHeight();
    const auto L = leftColumnWidth, m = captionMargin;
    const auto s = browserScale;

    // The dark panels use leftColumnWidth and captionMargin from the last resized; before any
    // layout they are 0 wide.
    g.setColour (juce::Colour (0xff202020));
    g.fillRect (0, header, L, presetInfo->getHeight());
    g.fillRect (0, searchEditor->getY() - (int) ((float) m * 0.5f), L, searchEditor->getHeight() + m);

    g.setColour (browserLookAndFeel.findColour (juce::Label::textColourId));
    g.setFont (browserFont.withHeight (0.6f * (float) header));
    // Captions sit 32*s above each list's top, inside the gap resized leaves for them.
    g.drawText ("SOUNDBANKS:", m, (int) ((float) soundbankListTop - 32.0f * s), getWidth(), (int) (30.0f * s), juce::Justification::centredLeft, true);
    g.drawText ("TAGS:", m, (int) ((float) tagListTop - 32.0f * s), getWidth(), (int) (30.0f * s), juce::Justification::centredLeft, true);
}

void KivPresetBrowserComponent::timerCallback()
{
    // Hidden, the scan's records wait; the busy state stays until they are handled, or the buttons
    // would act on the emptied list as soon as the browser shows again.
    if (isShowing())
        finishScan();
}

bool KivPresetBrowserComponent::finishScan()
{
    // recordsReady is consumed here, so each scan's records are handled once.
    if (! presetList->recordsReady)
        return false;
    presetList->recordsReady = false;

    // A full rebuild starts from cleared filter lists; the search text stays and applies too.
    if (! keepFiltersOnReload)
        rebuildFilterLists();
    // Filters apply after the lists are rebuilt, so the selections read are those of the new
    // entries.
    applyFilters();
    // showLeftOut relays out only when the note's text or visibility changes.
    showLeftOut();

    // Cleared last, so buttons stay blocked until the filtered list is in place.
    scanInProgress = false;
    return true;
}

juce::String KivPresetBrowserComponent::leftOutText (const PresetsLeftOut& leftOut, const juce::String& favouritesProblem)
{
    // A count of 1 gives the singular form, and any other count, zero included, gives the plural.
    const auto counted = [] (int n, const char* one, const char* many)
    { return juce::String (n) + " " + (n == 1 ? one : many); };

    juce::StringArray sentences;
    // For example, presetFiles() 3 with namesNotUtf8 1 and notRegularFiles 2 gives "3 preset files
    // were left out: 1 with a name that is not UTF-8, 2 that are not regular files."
    if (const auto count = leftOut.presetFiles(); count > 0)
    {
        juce::StringArray reasons;
        if (const auto n = leftOut.namesNotUtf8; n > 0)
            reasons.add (counted (n, "with a name that is not UTF-8", "with names that are not UTF-8"));
        if (const auto n = leftOut.notRegularFiles; n > 0)
            reasons.add (counted (n, "that is not a regular file", "that are not regular files"));
        sentences.add (counted (count, "preset file was", "preset files were") + " left out: " + reasons.joinIntoString (", ") + ".");
    }

    // Entries that could not be looked at may have been presets or whole folders of them.
    juce::StringArray missed;
    if (const auto n = leftOut.danglingLinks; n > 0)
        missed.add (counted (n, "link that leads nowhere", "links that lead nowhere"));
    if (const auto n = leftOut.linkLoops; n > 0)
        missed.add (counted (n, "link that loops", "links that loop"));
    if (const auto n = leftOut.unreadableFolders; n > 0)
        missed.add (counted (n, "folder that cannot be read", "folders that cannot be read"));
    if (const auto n = leftOut.pathsTooLong; n > 0)
        missed.add (counted (n, "file or folder whose path is too long", "files or folders whose paths are too long"));
    if (! missed.isEmpty())
        sentences.add (juce::String (sentences.isEmpty() ? "Not read: " : "Also not read: ") + missed.joinIntoString (", ") + ".");

    if (favouritesProblem.isNotEmpty())
        sentences.add (favouritesProblem);
    // Empty when there is nothing to report, which hides the note.
    return sentences.joinIntoString (" ");
}

void KivPresetBrowserComponent::showLeftOut()
{
    const auto text = leftOutText (presetList->model.leftOut, presetList->model.favouritesProblem);
    // Skips the relayout when the scan changed nothing shown.
    if (text == leftOutNote.getText() && leftOutNote.isVisible() == text.isNotEmpty())
        return;
    leftOutNote.setText (text, juce::dontSendNotification);
    leftOutNote.setVisible (text.isNotEmpty());
    // The list's height depends on the note's height, so the layout is redone.
    resized();
}

void KivPresetBrowserComponent::rebuildFilterLists()
{
    juce::StringArray bankNames, bankLabels;
    // Sound banks come as name and label pairs: the names are the filter values and the labels the
    // shown texts.
    for (const auto& [name, label] : PresetFilter::soundbankEntries (presetList->model.allRecords))
    {
        bankNames.add (name);
        bankLabels.add (label);
    }
    soundbankFilter->getList().setItems (bankNames, bankLabels);

    const auto tags = PresetFilter::tagEntries (presetList->model.allRecords);
    // Tags show their own value as their text.
    tagFilter->getList().setItems (tags, tags);
}

void KivPresetBrowserComponent::selectCurrentPreset()
{
    // Only the current preset's row: a row left selected from before would be written too by the
    // information save. When the current preset is not shown, the selection stays as it is.
    const auto row = presetList->model.rowOfPath (bridge.getCurrentPresetPath());
    if (row >= 0)
        presetList->table.selectRow (row, true, true);
}

void KivPresetBrowserComponent::shownByPanel()
{
    // The first show lays out before scanning, so the filter views already have their widths when
    // entries arrive.
    if (firstShowPending)
    {
        firstShowPending = false;
        resized();
        rescanPresets (false);
        return;
    }
    selectCurrentPreset();
}

void KivPresetBrowserComponent::rescanPresets (bool keepFilters)
{
    // Set before loadList, so buttons are ignored until finishScan handles the new records.
    scanInProgress = true;
    keepFiltersOnReload = keepFilters;
    presetInfo->clearInfo();

    // A full rescan also turns off the favourites filter and empties both lists, so after
    // finishScan no sound bank or tag is selected; with keepFilters, the entries and their
    // selections stay.
    if (! keepFilters)
    {
        favouritesOnly = false;
        presetList->model.filter.favouritesOnly = false;
        favouritesButton->setToggleState (false, juce::dontSendNotification);
        soundbankFilter->getList().setItems ({}, {});
        tagFilter->getList().setItems ({}, {});
    }
    // The records arrive later through recordsReady, which timerCallback polls.
    presetList->loadList();
}

void KivPresetBrowserComponent::applyFilters()
{
    auto& filter = presetList->model.filter;
    filter.favouritesOnly = favouritesOnly;
    // getSelectedNames also lays each filter list out again.
    filter.selectedSoundbanks = soundbankFilter->getList().getSelectedNames();
    filter.selectedTags = tagFilter->getList().getSelectedNames();
    // The search text is applied with the new filter settings, and then the current preset's row
    // is selected again.
    presetList->filterRecords (searchEditor->getText());
    selectCurrentPreset();
}

void KivPresetBrowserComponent::textEditorTextChanged (juce::TextEditor& editor)
{
    if (&editor == searchEditor.get())
    {
        // Typing in the search box filters at once with the filter settings already in the model.
        presetList->filterRecords (searchEditor->getText());
    }
    else if (&editor == &presetNameEditor)
    {
        // Marks the name as edited, so saveInfo renames, and shows the save icon at full strength.
        nameEdited = true;
        saveInfoButton->setAlpha (1.0f);
    }
}

void KivPresetBrowserComponent::buttonClicked (juce::Button* button)
{
    // Every button, favourites included, is ignored during a scan.
    if (scanInProgress)
        return;

    // Handled before the toggle check, because turning the star off must also apply the filters.
    if (button == favouritesButton.get())
    {
        favouritesOnly = favouritesButton->getToggleState();
        applyFilters();
        return;
    }

    // The other buttons act only with their toggle state on at the click.
    if (! button->getToggleState())
        return;

    // Close takes the browser off its parent without deleting it.
    if (button == &closeButton)
        parentComponent.removeChildComponent (this);
    else if (button == &reloadButton)
        rescanPresets (false);
    else if (button == saveInfoButton.get())
        saveInfo();
    else if (button == deleteButton.get())
        askToDelete();
    else if (button == copyButton.get())
        copyPreset();
    else if (button == &openFolderButton)
    {
        // A null opener and one that fails both give the same message.
        if (openFolder == nullptr || ! openFolder (juce::File (presetsRoot)))
            showMessageLater ("The presets folder \"" + presetsRoot + "\" could not be opened.");
    }
}

void KivPresetBrowserComponent::saveInfo()
{
    const auto record = presetList->lastSelectedRecord();

    // Renames only when the name was typed in, a row is selected and the trimmed text differs; for
    // example, " Pad " against "Pad" is no rename.
    if (nameEdited && record.path.isNotEmpty() && presetNameEditor.getText().trim() != record.name.trim())
    {
        const auto outcome = presetList->model.rename (record.path, presetNameEditor.getText());
        // A failed rename stops here, before any information is written.
        if (! outcome.ok)
        {
            showMessageLater (outcome.message);
            return;
        }
        // A successful rename may still come with a message, which is shown too.
        if (outcome.message.isNotEmpty())
            showMessageLater (outcome.message);
        presetList->repaint();
        // If the renamed file is the current preset, the bridge gets the new path and name.
        if (bridge.getCurrentPresetPath() == record.path)
        {
            bridge.setCurrentPresetPath (outcome.file.getFullPathName());
            bridge.setCurrentPresetName (outcome.file.getFileNameWithoutExtension());
        }
    }
    nameEdited = false;

    juce::StringArray paths;
    // The information edits go to every selected row, not only the last one.
    const auto selection = presetList->table.getSelectedRows();
    for (int i = 0; i < selection.size(); ++i)
        paths.add (presetList->model.recordAt (selection[i]).path);

    const auto problems = presetList->model.writeInfo (paths, presetInfo->getEdits());
    presetInfo->showPresetInfo();
    presetList->repaint();

    // The last selected preset is loaded again and its name refreshed from the bridge.
    bridge.loadPresetFile (presetList->lastSelectedRecord().path);
    presetNameEditor.setText (bridge.getCurrentPresetName(), false);

    // Each problem becomes one line of the message.
    if (! problems.isEmpty())
        showMessageLater (problems.joinIntoString ("\n"));
}

void KivPresetBrowserComponent::askToDelete()
{
    // The question and the answer concern the same file, whatever row is selected by then.
    const auto record = presetList->lastSelectedRecord();
    const auto path = record.path;
    deleteDialog = std::make_unique<KivDialogComponent> (*this, "Delete the Preset \"" + record.name + "\" ?", (int) (600.0f * browserScale),
                                                         (int) (300.0f * browserScale), browserFont.getHeight(),
                                                         juce::StringArray ("CANCEL", "YES"));
    // Only an answer of 1 or more deletes; a lower answer does nothing.
    deleteDialog->onResult = [this, path] (int answer)
    {
        if (answer >= 1)
            deleteConfirmed (path);
    };
}

void KivPresetBrowserComponent::deleteConfirmed (const juce::String& path)
{
    // An empty path does nothing.
    if (path.isEmpty())
        return;

    const auto row = presetList->model.rowOfPath (path);
    // The neighbour is worked out before the move, while the row still exists; a path not among
    // the shown rows falls back to the last selected row.
    const auto neighbour = presetList->model.neighbourAfterDelete (row >= 0 ? row : presetList->table.getLastRowSelected());

    const auto outcome = presetList->model.moveToDeleted (path);
    if (! outcome.ok)
    {
        showMessageLater (outcome.message);
        return;
    }

    // A negative neighbour means there is none, so nothing is selected or loaded.
    if (neighbour >= 0)
    {
        presetList->table.selectRow (neighbour, true, true);
        bridge.loadPresetFile (presetList->model.recordAt (neighbour).path);
    }
    // Rescans with the filters kept, so the list drops the deleted file without losing the filter
    // selections.
    rescanPresets (true);
}

void KivPresetBrowserComponent::copyPreset()
{
    const auto outcome = presetList->model.copy (presetList->lastSelectedRecord().path);
    if (! outcome.ok)
    {
        showMessageLater (outcome.message);
        return;
    }
    // The list is rescanned with filters kept, and then the copy is loaded by its new path.
    rescanPresets (true);
    bridge.loadPresetFile (outcome.file.getFullPathName());
}

void KivPresetBrowserComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Broadcasts while the list is hidden are dropped.
    if (! presetList->isVisible())
        return;

    // Any source but the list is a filter entry, whose toggle reapplies the filters.
    if (source != presetList.get())
    {
        applyFilters();
        return;
    }

    const auto record = presetList->lastSelectedRecord();
    if (record.path.isNotEmpty())
    {
        // A relative or missing path returns here, before the close-after-load check.
        if (! juce::File::isAbsolutePath (record.path) || ! juce::File (record.path).existsAsFile())
            return;

        // Loads only when the selection is not already the current preset, so selecting it again
        // does not reload it.
        if (bridge.getCurrentPresetPath() != record.path)
            bridge.loadPresetFile (record.path);

        presetInfo->showPresetInfo();
        presetNameEditor.setText (bridge.getCurrentPresetName(), false);
        nameEdited = false;
        saveInfoButton->setVisible (true);
        deleteButton->setVisible (true);
        copyButton->setVisible (true);
    }

    // closeAfterLoad is consumed once and then removes the browser from its parent.
    if (presetList->closeAfterLoad)
    {
        presetList->closeAfterLoad = false;
        parentComponent.removeChildComponent (this);
    }
}

void KivPresetBrowserComponent::showMessage (const juce::String& message)
{
    // A new message replaces any earlier message dialog, destroying it.
    messageDialog = std::make_unique<KivDialogComponent> (*this, message, (int) (600.0f * browserScale), (int) (300.0f * browserScale),
                                                          browserFont.getHeight(), juce::StringArray ("OK"));
}

void KivPresetBrowserComponent::showMessageLater (const juce::String& message)
{
    // Never from inside another dialog's answer: that dialog may still be on the call stack.
    juce::Component::SafePointer<KivPresetBrowserComponent> self (this);
    // The SafePointer turns null if the browser is deleted before the call runs, and the message
    // is then dropped.
    juce::MessageManager::callAsync ([self, message]
                                     {
                                         if (self != nullptr)
                                             self->showMessage (message); });
}
