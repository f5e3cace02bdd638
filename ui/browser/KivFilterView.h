#pragma once

#include "ui/browser/KivFilterViewList.h"

/** A filter list in a viewport that scrolls up and down only. */
class KivFilterView : public juce::Component
{
public:
    KivFilterView (juce::ChangeListener* listener, float scale);
    ~KivFilterView() override;

    void setScale (float scale);
    void resized() override;

    KivFilterViewList& getList() noexcept { return *filterList; }

private:
    juce::Viewport viewport;
    std::unique_ptr<KivFilterViewList> filterList;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivFilterView)
};
