#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// One message manager for the whole run: parameter trees, timers and async updaters need it.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}
