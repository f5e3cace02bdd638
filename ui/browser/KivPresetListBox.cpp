/*
 * Acts as the table model for the preset list, reading the row count, cell text and stars from the
 * model's filtered records. Each change to those records is followed by updateContent or repaint
 * to show it: a scan delivery, a filter, a sort or a favourite toggle. The model's onRecordsReady
 * callback is set in the constructor and cleared in the destructor. A click on the star column
 * flips a favourite. A double click or a selection change broadcasts a change message, and the
 * double click sets closeAfterLoad first.
 */
#include "ui/browser/KivPresetListBox.h"

#include "ui/toolkit/KivFonts.h"
#include "ui/toolkit/KivIcons.h"

namespace
{
// Builds a star from the SVG data and turns its black parts into the given colour. When the data
// does not parse, the result is null, and paintCell checks for that before drawing.
std::unique_ptr<juce::Drawable> star (juce::Colour colour)
{
    const auto* svg = KivIcons::star();
    auto drawable = juce::Drawable::createFromImageData (svg, std::strlen (svg));
    if (drawable != nullptr)
        drawable->replaceColour (juce::Colours::black, colour);
    return drawable;
}
} // namespace

KivPresetListBox::KivPresetListBox (const juce::String& presetsFolder, float scale)
    : model (juce::File (presetsFolder)), table ({}, this), listFont (makeFont (14.0f, false, defaultTypefaceName)),
      listScale (scale), favouriteStar (star (juce::Colour (0xff0ba9e3))), plainStar (star (juce::Colour (0xff565656)))
{
    listFont.setHeight (19.0f * scale);
    table.setOutlineThickness (0);
    table.setMultipleSelectionEnabled (true);
    setupColumns();
    addAndMakeVisible (table);
    table.getViewport()->setScrollBarsShown (true, true);

    // Runs after the model takes over a finished scan, marking the list ready and refreshing the
    // rows from the new filtered records.
    model.onRecordsReady = [this]
    {
        recordsReady = true;
        table.updateContent();
        repaint();
    };
}

// Clears the callback so that a later delivery no longer reaches this component.
KivPresetListBox::~KivPresetListBox() { model.onRecordsReady = nullptr; }

void KivPresetListBox::setupColumns()
{
    const auto s = listScale;
    // Keeps rows at least 1 pixel high. For example, scale 0.02 gives 0.64, which casts to 0 and
    // is raised to 1.
    table.setRowHeight (std::max (1, (int) (32.0f * s)));
    auto& header = table.getHeader();
    header.removeAllColumns();
    const auto columnFlags = juce::TableHeaderComponent::defaultFlags;
    // Column ids 1 to 4 are the ones paintCell switches on and resized sizes.
    header.addColumn (" ", 1, (int) (40 * s), (int) (40 * s), (int) (70 * s), columnFlags);
    header.addColumn ("NAME", 2, (int) (400 * s), (int) (100 * s), (int) (1000 * s), columnFlags);
    header.addColumn ("TAGS", 3, (int) (120 * s), (int) (120 * s), (int) (500 * s), columnFlags);
    header.addColumn ("SOUNDBANK", 4, (int) (200 * s), (int) (50 * s), (int) (800 * s), columnFlags);
    table.getViewport()->setScrollBarThickness ((int) (20.0f * s));
    table.setHeaderHeight ((int) (50.0f * s));
}

void KivPresetListBox::setListScale (float scale)
{
    listScale = scale;
    listFont.setHeight (19.0f * scale);
    setupColumns();
    resized();
}

void KivPresetListBox::resized()
{
    table.setBounds (getLocalBounds());
    // Widths are shares of t, the wider of the component and 600 scaled pixels. At scale 1 and
    // width 800, t is 800, giving 40, 360, 200 and 400. Those add up to 1.25 × t, so the
    // horizontal scroll bar has room to scroll.
    const auto c = (int) (40.0f * listScale);
    const auto t = (int) std::max ((float) getWidth(), 600.0f * listScale);
    auto& header = table.getHeader();
    header.setColumnWidth (1, c);
    header.setColumnWidth (2, t / 2 - c);
    header.setColumnWidth (3, t / 4);
    header.setColumnWidth (4, t / 2);
    table.updateContent();
}

int KivPresetListBox::getNumRows() { return model.filteredRecords.size(); }

void KivPresetListBox::paintRowBackground (juce::Graphics& g, int row, int, int, bool selected)
{
    // Selection overrides the alternating shades, which are chosen by row parity.
    g.fillAll (selected ? juce::Colour (0xff3b3f40) : (row % 2 == 0 ? juce::Colour (0xff1f1f1f) : juce::Colour (0xff1a1a1a)));
}

void KivPresetListBox::paintCell (juce::Graphics& g, int row, int columnId, int width, int height, bool)
{
    // A row the model no longer has gives an empty record, so the cell paints blank text.
    const auto record = model.recordAt (row);
    g.setColour (findColour (juce::Label::textColourId));
    g.setFont (listFont);

    const juce::Rectangle<float> textArea (20.0f, 0.0f, (float) (width - 4), (float) height);
    switch (columnId)
    {
        case 1:
        {
            auto* drawable = record.isFavourite ? favouriteStar.get() : plainStar.get();
            if (drawable != nullptr)
                drawable->drawWithin (g, { 5.0f, 0.0f, (float) (width - 4), (float) height },
                                      juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yMid, record.isFavourite ? 1.0f : 0.8f);
            break;
        }
        case 2:
            g.drawText (record.name, textArea, juce::Justification::centredLeft, true);
            break;
        case 3:
            g.drawText (record.tags.joinIntoString (" "), textArea, juce::Justification::centredLeft, true);
            break;
        case 4:
            g.drawText (record.soundbankLabel, textArea, juce::Justification::centredLeft, true);
            break;
        default:
            break;
    }
}

void KivPresetListBox::cellClicked (int row, int columnId, const juce::MouseEvent&)
{
    if (columnId != 1)
        return;
    // The model writes the favourites file before changing the mark, so a failure leaves the star
    // as it was and only shows the message.
    const auto outcome = model.toggleFavourite (row);
    repaint();
    if (! outcome.ok && onProblem != nullptr)
        onProblem (outcome.message);
}

void KivPresetListBox::cellDoubleClicked (int, int, const juce::MouseEvent&)
{
    // Set before the broadcast so a listener handling the message can see that this load should
    // close the browser.
    closeAfterLoad = true;
    sendChangeMessage();
}

void KivPresetListBox::sortOrderChanged (int columnId, bool forwards)
{
    model.sort (columnId, forwards);
    table.updateContent();
    repaint();
}

void KivPresetListBox::selectedRowsChanged (int) { sendChangeMessage(); }

void KivPresetListBox::loadList()
{
    // Empties the records and the filter's selections, so the table shows no rows until rescan
    // delivers asynchronously through onRecordsReady.
    model.allRecords.clear();
    model.filteredRecords.clear();
    model.filter.selectedSoundbanks.clear();
    model.filter.selectedTags.clear();
    recordsReady = false;
    resized();
    model.rescan();
}

void KivPresetListBox::filterRecords (const juce::String& searchText)
{
    // Deselects first because row indexes refer to the filtered records, which change here.
    table.deselectAllRows();
    model.filter.searchText = searchText;
    model.applyFilter();
    resized();
    repaint();
}

// getLastRowSelected gives -1 when nothing is selected, and recordAt then returns an empty record.
PresetMetadata KivPresetListBox::lastSelectedRecord() const { return model.recordAt (table.getLastRowSelected()); }
