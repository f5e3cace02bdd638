/*
 * Runs an external snapshot tool as a child process to paint the editor into a PNG, then checks
 * the picture. The tests check its size and some pixel regions, check that a loaded preset changes
 * the readout but not the title, and check that bad arguments fail with messages naming them.
 * takeSnapshot builds the file name from the settings and starts the tool with an argument list.
 * It waits up to two minutes and loads the picture. On any failure it returns an invalid image, so
 * callers assert validity and print the tool's output. Region coordinates are given at scale 1 and
 * scaled to match.
 */
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
// A null preset means the tool loads none.
struct Snapshot
{
    float scale;
    bool keyboard;
    const char* preset;
};

// For example, scale 2 with the keyboard and no preset gives "editor-2.0-keyboard.png". The float
// is written with one decimal place.
juce::File snapshotFile (const Snapshot& s)
{
    return juce::File (LUMORA_SNAPSHOT_DIR)
        .getChildFile (juce::String ("editor-") + juce::String (s.scale, 1) + (s.keyboard ? "-keyboard" : "-nokeyboard")
                       + (s.preset != nullptr ? "-preset" : "") + ".png");
}

/** Runs the snapshot tool (no shell in between) and reads back its picture. */
juce::Image takeSnapshot (const Snapshot& s, juce::String& output)
{
    const auto file = snapshotFile (s);
    file.getParentDirectory().createDirectory(); // the tool makes no folder
    juce::StringArray command{ LUMORA_SNAPSHOT_PATH, file.getFullPathName(), "--scale", juce::String (s.scale),
                               "--keyboard", s.keyboard ? "shown" : "hidden" };
    if (s.preset != nullptr)
        command.addArray ({ "--preset", s.preset });

    juce::ChildProcess tool;
    // If the tool cannot start, an empty image comes back.
    if (! tool.start (command))
        return {};
    // Reads everything the tool prints before waiting, so its messages are kept for the failure
    // report.
    output = tool.readAllProcessOutput();
    // 120000 ms is two minutes. A timeout or a nonzero exit also gives an invalid image.
    if (! tool.waitForProcessToFinish (120000) || tool.getExitCode() != 0)
        return {};
    return juce::ImageFileFormat::loadFrom (file);
}

// Counts pixels brighter than 0.5 inside the area.
int brightPixels (const juce::Image& image, juce::Rectangle<int> area)
{
    int n = 0;
    // The area is clipped to the image first, so a scaled box that spills over the edge reads no
    // pixels outside it.
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += image.getPixelAt (x, y).getBrightness() > 0.5f ? 1 : 0;
    return n;
}

// This does not clip, so the area must lie inside both images.
int differingPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    return n;
}

// Scales the box and rounds outward to whole pixels. For example, {18, 0, 380, 25} at 0.5 becomes
// {9, 0, 190, 12.5}, which rounds out to a height of 13.
juce::Rectangle<int> scaled (juce::Rectangle<int> r, float s)
{
    return r.toFloat().transformedBy (juce::AffineTransform::scale (s)).getSmallestIntegerContainer();
}
} // namespace

TEST (EditorSnapshot, ToolPaintsTheEditorAtEveryScaleWithAndWithoutKeyboard)
{
    for (float scale : { 0.5f, 1.0f, 2.0f })
        for (bool keyboard : { false, true })
        {
            const Snapshot s{ scale, keyboard, nullptr };
            juce::String output;
            const auto image = takeSnapshot (s, output);
            ASSERT_TRUE (image.isValid()) << scale << " " << keyboard << "\n"
                                          << output;

            // The size is truncated toward zero, so width 1195 at scale 0.5 gives 597.
            EXPECT_EQ (image.getWidth(), (int) (1195.0f * scale)) << scale;
            EXPECT_EQ (image.getHeight(), (int) ((keyboard ? 650.0f : 477.0f) * scale)) << scale;

            // Not blank: the title is drawn, light on dark, inside its box; the strip between the top bar
            // and the section frames stays dark.
            const auto title = scaled ({ 18, 0, 380, 25 }, scale);
            const auto titlePixels = brightPixels (image, title);
            // The lower bound grows with scale², as the drawn area does. The upper bound of half
            // the box rules out a box filled with light.
            EXPECT_GT (titlePixels, (int) (400.0f * scale * scale)) << scale << " " << keyboard;
            EXPECT_LT (titlePixels, title.getWidth() * title.getHeight() / 2);
            // Any bright pixel in this strip fails the check.
            EXPECT_EQ (brightPixels (image, scaled ({ 400, 36, 700, 8 }, scale)), 0);

            // The readout's green plate stands out from the panel background.
            const auto readout = scaled (keyboard ? juce::Rectangle<int> (21, 229, 192, 80) : juce::Rectangle<int> (16, 415, 200, 22), scale);
            // The plate is sampled at its centre, 4 scaled pixels above its bottom edge, and
            // compared with a point on the panel.
            const auto plate = image.getPixelAt (readout.getCentreX(), readout.getBottom() - (int) (4.0f * scale));
            const auto panel = image.getPixelAt ((int) (600.0f * scale), (int) (150.0f * scale));
            EXPECT_GT (plate.getGreen(), panel.getGreen() + 40) << scale << " " << keyboard;
        }
}

TEST (EditorSnapshot, LoadedPresetReachesTheReadout)
{
    // Both shots use the same scale and keyboard, so the preset is the only difference.
    const Snapshot plain{ 1.0f, true, nullptr };
    const Snapshot withPreset{ 1.0f, true, LUMORA_SNAPSHOT_PRESET };
    juce::String output;
    const auto a = takeSnapshot (plain, output);
    const auto b = takeSnapshot (withPreset, output);
    // Region coordinates below are unscaled because both shots are at scale 1.
    ASSERT_TRUE (a.isValid() && b.isValid()) << output;

    // The readout's program line changes; the title does not.
    EXPECT_GT (differingPixels (a, b, { 21, 229, 192, 30 }), 20);
    EXPECT_EQ (differingPixels (a, b, { 18, 0, 380, 25 }), 0);
}

TEST (EditorSnapshot, ToolRefusesBadArgumentsNamingThem)
{
    const juce::TemporaryFile folder;
    const auto missing = folder.getFile().getChildFile ("missing");
    // Each case lists two strings that the tool's output must contain. The no-argument case names
    // "usage" in both slots.
    const struct
    {
        juce::StringArray command;
        const char* named[2]; // what the message must name
    } cases[] = {
        { { LUMORA_SNAPSHOT_PATH }, { "usage", "usage" } },
        { { LUMORA_SNAPSHOT_PATH, "x.png", "--scale", "9" }, { "--scale", "\"9\"" } },
        { { LUMORA_SNAPSHOT_PATH, "x.png", "--scale", "2abc" }, { "--scale", "\"2abc\"" } },
        { { LUMORA_SNAPSHOT_PATH, "x.png", "--keyboard", "yes" }, { "--keyboard", "\"yes\"" } },
        { { LUMORA_SNAPSHOT_PATH, "x.png", "--keyboard" }, { "--keyboard", "needs a value" } },
        { { LUMORA_SNAPSHOT_PATH, "x.png", "--zoom", "2" }, { "--zoom", "unknown option" } },
        { { LUMORA_SNAPSHOT_PATH, missing.getChildFile ("x.png").getFullPathName() }, { "cannot write", "does not exist" } },
        { { LUMORA_SNAPSHOT_PATH, "x.png", "--preset", "/nonexistent/file.plumora" }, { "not a preset file", "/nonexistent/file.plumora" } },
        { { LUMORA_SNAPSHOT_PATH, "x.png", "--preset", LUMORA_SNAPSHOT_PATH }, { "not a preset file", "lumora-snapshot" } },
    };
    // Every bad command must exit nonzero and name both strings.
    for (const auto& c : cases)
    {
        const auto label = c.command.joinIntoString (" ");
        juce::ChildProcess tool;
        ASSERT_TRUE (tool.start (c.command));
        const auto output = tool.readAllProcessOutput();
        ASSERT_TRUE (tool.waitForProcessToFinish (120000));
        // The exit code is compared as unsigned.
        EXPECT_NE (tool.getExitCode(), 0u) << label;
        for (const auto* named : c.named)
            EXPECT_TRUE (output.contains (named)) << label << ": " << output;
    }
    // The path under the temporary file's name has no parent folder, and the tool must not create
    // one.
    EXPECT_FALSE (missing.exists()) << "no folder is made";

    // Both help flags must print the usage text first and exit with 0.
    for (const auto* help : { "--help", "-h" })
    {
        juce::ChildProcess tool;
        ASSERT_TRUE (tool.start (juce::StringArray{ LUMORA_SNAPSHOT_PATH, help }));
        EXPECT_TRUE (tool.readAllProcessOutput().startsWith ("usage:")) << help;
        ASSERT_TRUE (tool.waitForProcessToFinish (120000));
        EXPECT_EQ (tool.getExitCode(), 0u) << help;
    }
}
