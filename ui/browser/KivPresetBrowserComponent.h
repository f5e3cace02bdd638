#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "state/PresetList.h"
#include "ui/browser/FolderOpener.h"
#include "ui/browser/KivDialogComponent.h"
#include "ui/browser/KivFileBrowserTextButtonComponent.h"
#include "ui/browser/KivFilterView.h"
#include "ui/browser/KivPresetListBox.h"
#include "ui/browser/PresetInfoComponent.h"
#include "ui/toolkit/KivBrowserLookAndFeel.h"
#include "ui/toolkit/KivIconButtonComponent.h"

class IKivLoadPresetBrowser;
class KivPropertiesBase;

/** The preset browser over the whole panel: the table on the right; on the left the name of the
    current preset, its information, the search box with the favourites star and the sound-bank
    and tag filters; zoom, reload, open-folder and close buttons under the table. */
class KivPresetBrowserComponent : public juce::Component,
                                  public juce::Button::Listener,
                                  public juce::ChangeListener,
                                  public juce::TextEditor::Listener,
                                  public juce::Timer
{
public:
    KivPresetBrowserComponent (juce::Component& parent, IKivLoadPresetBrowser& bridge, KivPropertiesBase& settings,
                               const juce::String& presetsRoot);
    ~KivPresetBrowserComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void textEditorTextChanged (juce::TextEditor& editor) override;
    void timerCallback() override;

    void setBrowserScale (float scale);
    float getBrowserScale() const noexcept { return browserScale; }

    void rescanPresets (bool keepFilters);

    /** What the panel's file icon does after attaching the browser: the first time lay out and
        scan, later only select the current preset's row. */
    void shownByPanel();

    /** What the timer does once the list has new records; without the showing check, for tests. */
    bool finishScan();

    void applyFilters();

    /** Makes the current preset's row, when it is shown, the only selected row, without scrolling. */
    void selectCurrentPreset();

    /** Shows a message over the browser with one "OK". */
    void showMessage (const juce::String& message);

    /** Starts the file manager on a folder: the folder opener below, as the preset menu does. */
    std::function<bool (const juce::File&)> openFolder;
    FolderOpener folderOpener;

    /** What the browser says under the list about what a scan left out, and why the favourites
        file was not read; empty for nothing. */
    static juce::String leftOutText (const PresetsLeftOut& leftOut, const juce::String& favouritesProblem = {});

    KivBrowserLookAndFeel browserLookAndFeel;
    int captionMargin = 20, soundbankListTop = 200, tagListTop = 440;
    bool firstShowPending = true;
    IKivLoadPresetBrowser& bridge;
    juce::Component& parentComponent;
    KivPropertiesBase& settings;
    std::unique_ptr<KivPresetListBox> presetList;
    std::unique_ptr<juce::TextEditor> searchEditor;
    std::unique_ptr<KivIconButtonComponent> favouritesButton;
    KivFileBrowserTextButtonComponent closeButton, openFolderButton, reloadButton, zoomInButton, zoomOutButton;
    const juce::String presetsRoot;
    std::unique_ptr<KivFilterView> soundbankFilter, tagFilter;
    std::unique_ptr<PresetInfoComponent> presetInfo;
    std::unique_ptr<juce::Drawable> searchIcon;
    std::unique_ptr<KivIconButtonComponent> copyButton, deleteButton, saveInfoButton;
    std::unique_ptr<KivDialogComponent> deleteDialog, messageDialog;
    juce::TextEditor presetNameEditor;
    juce::Font browserFont;
    float browserScale = 0.68f;
    bool favouritesOnly = false;
    bool nameEdited = false;
    int leftColumnWidth = 0;
    bool keepFiltersOnReload = false;
    std::atomic<bool> scanInProgress{ false };
    juce::Label leftOutNote;

private:
    void saveInfo();
    void askToDelete();
    void deleteConfirmed (const juce::String& path);
    void copyPreset();
    void rebuildFilterLists();
    void showMessageLater (const juce::String& message);
    void showLeftOut();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivPresetBrowserComponent)
};
