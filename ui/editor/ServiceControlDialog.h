#pragma once

#include <array>
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/editor/ServiceControlEntry.h"
#include "ui/toolkit/KivButton.h"
#include "ui/toolkit/KivKnobComponent.h"

class KivCore;
class VoiceTuningList;

/** The voice calibration dialog: one row per calibration set, RANDOM to scatter the sets by the
    AMOUNT knob's spread. While shown it re-reads the sets every 60 ms, so program loads and the
    playing highlight (read from the sets' atomic flags) appear without any call from the engine. */
class ServiceControlDialog : public juce::Component,
                             private juce::Timer
{
public:
    static constexpr int maxRows = 12;
    static constexpr int refreshMilliseconds = 60;
    static constexpr float defaultAmount = 0.2f;

    ServiceControlDialog (juce::Component& parent, KivCore& processor);
    ~ServiceControlDialog() override;

    /** Makes the dialog a child of the panel, showing the sets as they are now. */
    void show();
    /** Takes it off the panel. */
    void hide();
    bool isShownOnPanel() const noexcept { return getParentComponent() == &parent; }

    void refreshRows();

    /** Period of the refresh while shown (0 when the timer is not running). */
    int getRefreshInterval() const noexcept { return getTimerInterval(); }

    int getNumRows() const noexcept;
    ServiceControlEntry* getRow (int index) noexcept { return rows[(size_t) index].get(); }
    KivKnobComponent& getAmountKnob() noexcept { return *amountKnob; }
    KivButton& getRandomButton() noexcept { return *randomButton; }
    KivButton& getOkButton() noexcept { return *okButton; }
    juce::Label& getTitle() noexcept { return title; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void timerCallback() override;
    void randomize();
    VoiceTuningList& tunings() noexcept;

    std::array<std::unique_ptr<ServiceControlEntry>, maxRows> rows;
    std::unique_ptr<KivKnobComponent> amountKnob;
    std::unique_ptr<KivButton> randomButton;
    std::unique_ptr<KivButton> okButton;
    juce::Label title;
    KivCore& processor;
    juce::Component& parent;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ServiceControlDialog)
};
