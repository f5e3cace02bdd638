#include <dlfcn.h>

#include <gtest/gtest.h>
#include <pluginterfaces/vst2.x/aeffectx.h>

namespace
{
VstIntPtr hostCallback (AEffect*, int opcode, int, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}
} // namespace

TEST (BuiltVst2, EntryPointReturnsAnInstrumentWithSeventyFourParameters)
{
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

    effect->dispatcher (effect, effOpen, 0, 0, nullptr, 0.0f);

    char name[64] = {};
    effect->dispatcher (effect, effGetParamName, 73, 0, name, 0.0f);
    EXPECT_STREQ (name, "Mod Wheel LFO");

    char vendor[64] = {};
    effect->dispatcher (effect, effGetVendorString, 0, 0, vendor, 0.0f);
    EXPECT_STREQ (vendor, "Halcyra");

    effect->dispatcher (effect, effClose, 0, 0, nullptr, 0.0f);
}
