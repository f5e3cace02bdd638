#pragma once

#include <functional>
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/browser/IKivLoadPresetBrowser.h"

class KivCore;

/** The bridge from the browser, the preset name field and the file dialogs into the processor,
    and the owner of the one file dialog it may have open. Message thread only.

    The dialogs' completions are plain functions so that they run without a native dialog; the
    questions and messages they need go through prompts that tests replace. */
class PresetBrowser final : public IKivLoadPresetBrowser
{
public:
    struct Prompts
    {
        /** Asks a yes/no question; the answer arrives later through the function given. */
        std::function<void (const juce::String& question, std::function<void (bool yes)> answer)> confirm;

        /** Tells the user why something did not happen. */
        std::function<void (const juce::String& message)> tell;
    };

    explicit PresetBrowser (KivCore& core);
    ~PresetBrowser();

    void loadPresetFile (juce::String path) override;
    void discardString (juce::String) override {}
    juce::String getCurrentPresetPath() override;
    juce::String getCurrentPresetName() override;
    void setCurrentPresetPath (juce::String path) override;
    void setCurrentPresetName (juce::String name) override;

    /** The three file dialogs; each replaces the one open before. */
    void presetSave (juce::Component* parent);
    void presetLoad (juce::Component* parent);
    void scalaTuningLoad (juce::Component* parent);

    /** Where the save dialog proposes to write. */
    juce::File initialSaveFile();

    /** The save dialog's completion: adds the preset extension when missing, asks before
        replacing a file the dialog did not warn about, writes, and takes the file as the current
        preset only when the write succeeded. Cancelled (empty) does nothing. */
    void completeSave (const juce::File& chosen);

    /** The load dialog's completion; false when nothing was loaded. */
    bool completeLoad (const juce::URL& chosen);

    /** Where the tuning-file dialog opens. */
    juce::File initialTuningLocation();

    /** The tuning-file dialog's completion; false when nothing was imported. */
    bool completeTuningLoad (const juce::URL& chosen);

    Prompts prompts;

    /** The one the operating system would show: for tests that check a dialog was opened. */
    juce::FileChooser* getOpenDialog() const noexcept { return fileChooser.get(); }

private:
    bool writePreset (const juce::File& target);

    KivCore& core;
    std::unique_ptr<juce::FileChooser> fileChooser;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBrowser)
};
