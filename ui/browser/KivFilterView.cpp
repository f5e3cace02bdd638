/*
 * Puts one KivFilterViewList in a viewport that scrolls vertically only and passes scale and width
 * on to it; the view, not the viewport, owns the list.
 */
#include "ui/browser/KivFilterView.h"

KivFilterView::KivFilterView (juce::ChangeListener* listener, float scale)
    : filterList (std::make_unique<KivFilterViewList> (listener, scale))
{
    filterList->setVisible (true);
    viewport.setViewedComponent (filterList.get(), false);
    viewport.setScrollBarsShown (true, false, false, false);
    addAndMakeVisible (viewport);
    setScale (scale);
}

KivFilterView::~KivFilterView()
{
    // Detached before the reset, so the viewport never points at the deleted list.
    viewport.setViewedComponent (nullptr, false);
    filterList.reset();
}

void KivFilterView::setScale (float scale)
{
    viewport.setScrollBarThickness ((int) (20.0f * scale));
    filterList->scale = scale;
    for (auto* entry : filterList->entries)
        entry->setScale (scale);
    filterList->resized();
}

void KivFilterView::resized()
{
    viewport.setBounds (getLocalBounds());
    filterList->setTopLeftPosition (0, 0);
    // The width is only stored here; the list uses it on its next updateLayout.
    filterList->maxWidth = getWidth();
}
