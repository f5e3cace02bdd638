/*
 * Checks the meter's level curve and the tuning status text built from the MTS, file-name, master
 * and scale inputs.
 */
#include <gtest/gtest.h>

#include "ui/editor/PanelStatus.h"

TEST (PanelStatusTest, MeterCurve)
{
    // The expected levels follow 1 - (1 - peak)^3 with peak clamped to 0..1: 0.5 gives 1 - 0.125 =
    // 0.875, and 0.1 gives 1 - 0.729 = 0.271.
    const std::pair<float, float> cases[]{ { 0.0f, 0.0f }, { 0.5f, 0.875f }, { 1.0f, 1.0f }, { 0.1f, 0.271f }, { 0.9f, 0.999f }, { 2.0f, 1.0f }, { -1.0f, 0.0f } };
    for (auto [peak, level] : cases)
        EXPECT_NEAR (PanelStatus::meterLevel (peak), level, 1e-6f) << peak;
    EXPECT_EQ (PanelStatus::meterLevel (std::numeric_limits<float>::quiet_NaN()), 0.0f);
    // Infinity reads as 0, not as full scale the way 2.0 does.
    EXPECT_EQ (PanelStatus::meterLevel (std::numeric_limits<float>::infinity()), 0.0f);
}

TEST (PanelStatusTest, TuningTexts)
{
    struct Case
    {
        bool mts;
        const char* name;
        bool master;
        const char* scale;
        const char* text;
    };
    // Without MTS the text is the file name, or the disabled text when the name is empty. With
    // MTS, the scale follows the connected text only when master is set.
    const Case cases[]{
        { false, "", false, "", "Microtuning Disabled" },
        { false, "", true, "Ignored", "Microtuning Disabled" },
        { false, "bohlen.tun", false, "", "bohlen.tun" },
        { true, "bohlen.tun", true, "Foo", "MTS server connected: Foo" },
        { true, "", true, "", "MTS server connected: " },
        { true, "bohlen.tun", false, "Foo", "MTS server not connected!" },
    };
    for (auto& c : cases)
        EXPECT_EQ (PanelStatus::tuningText (c.mts, c.name, c.master, c.scale), juce::String (c.text));
}
