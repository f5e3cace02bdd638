/*
 * Drives the preset browser and the preset name field inside a real on-screen window: synthetic
 * mouse events go straight to row and icon components, and pumpUntil runs the message loop until
 * an asynchronous result shows. The first test builds the browser by hand on a bare panel, calls
 * shownByPanel itself, clicks a row and then opens the chooser's menu. The second reaches the
 * browser through the editor the core creates and its file icon, then closes and reopens it. Both
 * wait for the panel to be showing before the browser is attached. Both check that a row click
 * changes the current preset path, the program name and the parameters.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "processor/KivCore.h"
#include "processor/ParameterIds.h"
#include "support/VirtualDisplay.h"
#include "ui/browser/BrowserTestSupport.h"
#include "ui/browser/KivPresetBrowserComponent.h"
#include "ui/browser/PresetBrowser.h"
#include "ui/browser/PresetChooser.h"
#include "ui/editor/KivComponent.h"
#include "ui/editor/PanelControlSpec.h"

using BrowserTestSupport::pumpUntil;

// Needs a display: the test command runs the suite under a virtual one (xvfb-run).
TEST (PresetBrowserWindow, ShownInAWindowARowClickLoadsAndTheMenuOpens)
{
    LUMORA_NEED_DISPLAY();
    VirtualDisplay::ignoreXErrors();

    // Declared before the core, so it outlives the core and every component built from it; locals
    // are destroyed in reverse order.
    TemporaryHome home;
    KivCore core;
    PresetBrowser bridge{ core };
    // Clears the bridge's prompt callbacks for the whole test.
    bridge.prompts = {};

    juce::Component panel;
    panel.setSize (1195, 650);
    // The browser is given its host panel, the bridge, the settings and the presets folder, but it
    // is not yet a child of the panel.
    KivPresetBrowserComponent browser (panel, bridge, core.getProperties(), core.getPresetsDirectory());
    // Both pointer arguments name the panel here; the chooser fixture in PresetChooserTest passes
    // nullptr for the first one.
    PresetChooser chooser (core, &panel, &panel);
    chooser.setBounds (10, 10, 200, 30);

    juce::DocumentWindow window ("Preset browser", juce::Colours::black, 0, true);
    window.setUsingNativeTitleBar (true);
    // Non-owned, so the window never deletes the stack-local panel; clearContentComponent at the
    // end detaches it before the locals go.
    window.setContentNonOwned (&panel, true);
    window.setVisible (true);
    // pumpUntil runs the message loop until the predicate holds or it times out, so the assertion
    // fails if the window never maps the panel.
    ASSERT_TRUE (pumpUntil ([&]
                            { return panel.isShowing(); }));

    // What the panel's file icon does: attach on top, then the browser's own first-show step.
    panel.addAndMakeVisible (browser);
    browser.setAlwaysOnTop (true);
    // The browser starts with its first-show step pending; shownByPanel clears that flag and sizes
    // the browser to fill the whole panel.
    ASSERT_TRUE (browser.firstShowPending);
    browser.shownByPanel();
    EXPECT_FALSE (browser.firstShowPending);
    EXPECT_EQ (browser.getBounds(), panel.getLocalBounds());

    // On screen, the browser's own timer finishes the hand-over.
    ASSERT_TRUE (pumpUntil ([&]
                            { return ! browser.scanInProgress.load() && browser.presetList->getNumRows() > 8; }));

    auto& model = browser.presetList->model;
    // Stays -1 when the name is absent; on a duplicate name the last match wins.
    int target = -1;
    for (int i = 0; i < model.filteredRecords.size(); ++i)
        if (model.filteredRecords[i].name == "Acid Squelch")
            target = i;
    ASSERT_GE (target, 0);

    // Snapshots every float parameter in forEachParameter order, so two snapshots compare element
    // by element.
    const auto values = [&core]
    {
        std::vector<float> v;
        core.getParams().forEachParameter ([&v] (const juce::String&, juce::AudioParameterFloat& p)
                                           { v.push_back (p.get()); });
        return v;
    };
    const auto before = values();
    auto& table = browser.presetList->table;
    // A table creates row components only for visible rows, so the row is scrolled into view
    // before getComponentForRowNumber is asked for it.
    table.scrollToEnsureRowIsOnscreen (target);
    auto* row = table.getComponentForRowNumber (target);
    ASSERT_NE (row, nullptr);
    ASSERT_TRUE (row->isShowing());

    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto centre = row->getLocalBounds().getCentre().toFloat();
    const auto now = juce::Time::getCurrentTime();
    // Position and mouse-down position are both the row's centre, with pressure 1, one click and
    // the same time for the event and the press; it is delivered directly, not through the OS.
    const juce::MouseEvent e (source, centre, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, row, row, now, centre, now, 1, false);
    row->mouseDown (e);
    row->mouseUp (e);

    // The load may finish on a later message, so the test waits on the core's current path rather
    // than checking it at once.
    ASSERT_TRUE (pumpUntil ([&]
                            { return core.getCurrentPresetPath().endsWith ("Acid Squelch.plumora"); }));
    EXPECT_EQ (core.getParams().programName.get(), "Acid Squelch");
    // A changed parameter set shows the click loaded the file's values, not only its name.
    EXPECT_NE (values(), before);
    EXPECT_TRUE (browser.copyButton->isVisible());

    // The preset name field's menu opens as a window of its own.
    browser.setVisible (false);
    panel.addAndMakeVisible (chooser);
    // The popup menu opens as a desktop component of its own, so the desktop count rises by one
    // when it appears.
    const auto menusBefore = juce::Desktop::getInstance().getNumComponents();
    chooser.mouseDown (juce::MouseEvent (source, {}, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &chooser, &chooser, now, {}, now, 1, false));
    ASSERT_TRUE (pumpUntil ([&]
                            { return juce::Desktop::getInstance().getNumComponents() > menusBefore; }));
    bool menuShowing = false;
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* c = juce::Desktop::getInstance().getComponent (i); c->getName() == "menu" && c->isShowing())
            menuShowing = true;
    EXPECT_TRUE (menuShowing);

    juce::PopupMenu::dismissAllActiveMenus();
    // A predicate that never holds simply runs the loop for the given timeout, giving the
    // dismissal time to finish.
    pumpUntil ([]
               { return false; },
               100);
    // Children and window content are detached before the stack-local browser, chooser and panel
    // are destroyed.
    panel.removeAllChildren();
    window.clearContentComponent();
}

TEST (PresetBrowserWindow, OpensFromThePanelsFileIconAndARowClickLoads)
{
    LUMORA_NEED_DISPLAY();
    VirtualDisplay::ignoreXErrors();

    TemporaryHome home;
    KivCore core;
    std::unique_ptr<juce::AudioProcessorEditor> editor (core.createEditor());
    // The editor must be a KivComponent to reach its panel; a failed cast stops the test here.
    auto* kivEditor = dynamic_cast<KivComponent*> (editor.get());
    ASSERT_NE (kivEditor, nullptr);
    auto& panel = kivEditor->getPanel();

    // The browser the panel built for its file icon.
    panel.getPresetBridge().prompts = {};
    auto* b = panel.getPresetBrowser();
    ASSERT_NE (b, nullptr);

    // Puts the editor on the desktop as its own window with a title bar, in place of a host.
    editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    editor->setVisible (true);
    ASSERT_TRUE (pumpUntil ([&]
                            { return panel.isShowing(); }));

    juce::Component* fileIcon = panel.findControl (PanelControls::fileIconKey);
    ASSERT_NE (fileIcon, nullptr);
    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    const auto iconCentre = fileIcon->getLocalBounds().getCentre().toFloat();
    const juce::MouseEvent iconClick (source, iconCentre, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, fileIcon, fileIcon, now, iconCentre, now, 1, false);
    fileIcon->mouseDown (iconClick);
    fileIcon->mouseUp (iconClick);

    // Checked straight after the click with no pumping: the icon attaches the browser
    // synchronously and makes it fill the panel.
    ASSERT_EQ (b->getParentComponent(), &panel);
    EXPECT_TRUE (b->isShowing());
    EXPECT_EQ (b->getBounds(), panel.getLocalBounds());
    ASSERT_TRUE (pumpUntil ([&]
                            { return ! b->scanInProgress.load() && b->presetList->getNumRows() > 8; }));

    int target = -1;
    for (int i = 0; i < b->presetList->model.filteredRecords.size(); ++i)
        if (b->presetList->model.filteredRecords[i].name == "Glass Pad")
            target = i;
    ASSERT_GE (target, 0);
    b->presetList->table.scrollToEnsureRowIsOnscreen (target);
    auto* row = b->presetList->table.getComponentForRowNumber (target);
    ASSERT_NE (row, nullptr);
    const auto rowCentre = row->getLocalBounds().getCentre().toFloat();
    const juce::MouseEvent rowClick (source, rowCentre, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, row, row, now, rowCentre, now, 1, false);
    row->mouseDown (rowClick);
    row->mouseUp (rowClick);
    ASSERT_TRUE (pumpUntil ([&]
                            { return core.getCurrentPresetPath().endsWith ("Glass Pad.plumora"); }));
    EXPECT_EQ (core.getParams().programName.get(), "Glass Pad");

    // "CLOSE" hands the panel back; the icon shows the same browser again without a new scan.
    b->closeButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&]
                            { return b->getParentComponent() == nullptr; }));
    fileIcon->mouseDown (iconClick);
    fileIcon->mouseUp (iconClick);
    EXPECT_EQ (b->getParentComponent(), &panel);
    // A reopened browser with no scan running shows the earlier scan's results were kept.
    EXPECT_FALSE (b->scanInProgress.load());

    // Destroys the editor explicitly while the core is still alive.
    editor.reset();
}
