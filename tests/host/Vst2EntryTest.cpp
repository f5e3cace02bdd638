/*
 * Checks the built VST2 both raw and through PluginHost. The raw test opens the library with
 * dlopen, calls VSTPluginMain with a minimal host callback, and then queries the AEffect through
 * its dispatcher. A further test checks the byte sizes of two speaker records from the VST2
 * interface header.
 */
#include <dlfcn.h>

#include <gtest/gtest.h>

#include "hosting/PluginHost.h"
#include <pluginterfaces/vst2.x/aeffectx.h>

namespace
{
// Answers only the version query, with 2400, and returns 0 for every other opcode.
VstIntPtr hostCallback (AEffect*, int opcode, int, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}
} // namespace

TEST (BuiltVst2, EntryPointReturnsAnInstrumentWithSeventyFourParameters)
{
    // RTLD_LOCAL keeps the library's symbols out of the global namespace of the test process.
    void* library = dlopen (LUMORA_VST2_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (library, nullptr) << dlerror();

    using EntryPoint = AEffect* (*) (audioMasterCallback);
    auto entry = reinterpret_cast<EntryPoint> (dlsym (library, "VSTPluginMain"));
    ASSERT_NE (entry, nullptr);

    AEffect* effect = entry (hostCallback);
    ASSERT_NE (effect, nullptr);
    EXPECT_EQ (effect->magic, kEffectMagic);
    EXPECT_EQ (effect->numParams, 74);
    EXPECT_EQ (effect->numInputs, 0);
    EXPECT_EQ (effect->numOutputs, 2);

    // Automatability is queried for every parameter before effOpen is sent.
    for (int i = 0; i < effect->numParams; ++i)
        EXPECT_EQ (effect->dispatcher (effect, effCanBeAutomated, i, 0, nullptr, 0.0f), 1) << i;

    effect->dispatcher (effect, effOpen, 0, 0, nullptr, 0.0f);

    char name[64] = {};
    // Index 73 is the last of the 74 parameters.
    effect->dispatcher (effect, effGetParamName, 73, 0, name, 0.0f);
    EXPECT_STREQ (name, "Mod Wheel LFO");

    char vendor[64] = {};
    effect->dispatcher (effect, effGetVendorString, 0, 0, vendor, 0.0f);
    EXPECT_STREQ (vendor, "Halcyra");

    effect->dispatcher (effect, effClose, 0, 0, nullptr, 0.0f);
}

TEST (Vst2Interface, SpeakerRecordsHaveTheSizesHostsAllocate)
{
    EXPECT_EQ (sizeof (VstSpeakerProperties), 112u);
    // The arrangement record is an 8-byte header followed by eight 112-byte speaker records.
    EXPECT_EQ (sizeof (VstSpeakerArrangement), 8u + 8u * 112u);
}

TEST (BuiltVst2, LoadsThroughJuceHosting)
{
    juce::String error;
    auto plugin = PluginHost::loadPlugin (juce::File (LUMORA_VST2_PATH), 48000.0, 512, error);
    ASSERT_NE (plugin, nullptr) << error;
    EXPECT_EQ (PluginHost::ownParameters (*plugin).size(), 74);
    EXPECT_EQ (plugin->getPluginDescription().manufacturerName, "Halcyra");
}
