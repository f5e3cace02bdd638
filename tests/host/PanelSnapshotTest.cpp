#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

// Pictures of the whole front panel with a factory preset loaded, taken by the snapshot tool at the
// scales a reviewer is likely to use; checked for what every picture must show.
namespace
{
juce::Image runSnapshotTool (float scale, bool keyboard, juce::String& output)
{
    const auto file = juce::File (LUMORA_SNAPSHOT_DIR)
                          .getChildFile (juce::String ("panel-") + juce::String (scale, 2) + (keyboard ? "-keyboard" : "-nokeyboard")
                                         + "-preset.png");
    file.getParentDirectory().createDirectory(); // the tool makes no folder
    file.deleteFile();
    juce::ChildProcess tool;
    if (! tool.start (juce::StringArray{ LUMORA_SNAPSHOT_PATH, file.getFullPathName(), "--scale", juce::String (scale),
                                         "--keyboard", keyboard ? "shown" : "hidden", "--preset", LUMORA_SNAPSHOT_PRESET }))
        return {};
    output = tool.readAllProcessOutput();
    if (! tool.waitForProcessToFinish (120000) || tool.getExitCode() != 0)
        return {};
    return juce::ImageFileFormat::loadFrom (file);
}

juce::Colour at (const juce::Image& image, float scale, int x, int y)
{
    return image.getPixelAt ((int) ((float) x * scale), (int) ((float) y * scale));
}
} // namespace

TEST (PanelSnapshot, WholePanelWithAFactoryPresetAtThreeScales)
{
    for (float scale : { 0.75f, 1.0f, 1.5f })
        for (bool keyboard : { true, false })
        {
            SCOPED_TRACE (juce::String (scale) + (keyboard ? " keyboard" : " no keyboard"));
            juce::String output;
            const auto image = runSnapshotTool (scale, keyboard, output);
            ASSERT_TRUE (image.isValid()) << output;
            EXPECT_EQ (image.getWidth(), (int) (1195.0f * scale));
            EXPECT_EQ (image.getHeight(), (int) ((keyboard ? 650.0f : 477.0f) * scale));

            // Section title bars in their colours: DCO red, CONTROL blue, MASTER light.
            const auto dco = at (image, scale, 30, 50);
            EXPECT_GT (dco.getRed(), dco.getBlue() + 30);
            const auto control = at (image, scale, 590, 233);
            EXPECT_GT (control.getBlue(), control.getRed() + 40);
            const auto master = at (image, scale, 30, keyboard ? 444 : 233);
            EXPECT_GT (master.getBrightness(), 0.5f);

            // The readout's green plate, in its place for the arrangement.
            const auto plate = keyboard ? at (image, scale, 117, 300) : at (image, scale, 116, 432);
            EXPECT_GT (plate.getGreen(), plate.getBlue() + 30);

            // As a user sees it a second after opening, with MPE off: the light MIDI keys, not the dark
            // MPE ones (the lowest white key below the black keys, in a strip at (220, 480, 965, 160)).
            if (keyboard)
                EXPECT_GT (at (image, scale, 342, 600).getBrightness(), 0.55f);
        }
}
