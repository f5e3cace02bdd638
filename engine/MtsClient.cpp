/*
 * Connects the engine to an external tuning master loaded from a shared library. The constructor
 * keeps the library only when it exports all five functions, then registers through attachMaster;
 * the destructor deregisters. The master pointer is atomic, and every query first checks that a
 * master exists and reports one. retuningSemitones gives a note's offset from equal temperament,
 * held within ±128, and 0 when there is no master or the answer is not finite. scaleName converts
 * the master's Latin-1 name to a juce::String.
 */
#include "engine/MtsClient.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
using RegisterFn = void (*)();
using HasMasterFn = bool (*)();
using NoteFrequencyFn = double (*) (int note, int channel);
using ScaleNameFn = const char* (*) ();
} // namespace

/** A master reached through a shared library exporting MTS_RegisterClient, MTS_DeregisterClient,
    MTS_HasMaster, MTS_NoteFrequency and MTS_GetScaleName. A library missing any of them counts
    as absent. */
class MtsClient::LibraryMaster final : public MtsMaster
{
public:
    // A missing file or a failed open leaves every pointer null, so isUsable is false.
    explicit LibraryMaster (const juce::File& path)
    {
        if (! path.existsAsFile() || ! library.open (path.getFullPathName()))
            return;

        registerFn = reinterpret_cast<RegisterFn> (library.getFunction ("MTS_RegisterClient"));
        deregisterFn = reinterpret_cast<RegisterFn> (library.getFunction ("MTS_DeregisterClient"));
        hasMasterFn = reinterpret_cast<HasMasterFn> (library.getFunction ("MTS_HasMaster"));
        noteFrequencyFn = reinterpret_cast<NoteFrequencyFn> (library.getFunction ("MTS_NoteFrequency"));
        scaleNameFn = reinterpret_cast<ScaleNameFn> (library.getFunction ("MTS_GetScaleName"));

        // Closes a partly usable library so no handle stays open for a master that will not be
        // used.
        if (! isUsable())
            library.close();
    }

    bool isUsable() const noexcept
    {
        return registerFn != nullptr && deregisterFn != nullptr && hasMasterFn != nullptr
            && noteFrequencyFn != nullptr && scaleNameFn != nullptr;
    }

    void registerClient() override { registerFn(); }
    void deregisterClient() override { deregisterFn(); }
    bool hasMaster() const override { return hasMasterFn(); }
    double noteFrequency (int note, int channel) const override { return noteFrequencyFn (note, channel); }

    const char* scaleName() const override
    {
        const auto* name = scaleNameFn();
        // A null name becomes an empty string.
        return name != nullptr ? name : "";
    }

private:
    juce::DynamicLibrary library;
    RegisterFn registerFn = nullptr;
    RegisterFn deregisterFn = nullptr;
    HasMasterFn hasMasterFn = nullptr;
    NoteFrequencyFn noteFrequencyFn = nullptr;
    ScaleNameFn scaleNameFn = nullptr;
};

MtsClient::MtsClient (const juce::File& libraryPath)
{
    // An unusable loader is destroyed here; the client then has no master, and every query returns
    // its default.
    auto loaded = std::make_unique<LibraryMaster> (libraryPath);
    if (loaded->isUsable())
    {
        library = std::move (loaded);
        attachMaster (library.get());
    }
}

MtsClient::~MtsClient()
{
    // Deregisters from the master while the library is still loaded.
    attachMaster (nullptr);
}

juce::File MtsClient::defaultLibraryPath()
{
    return juce::File ("/usr/local/lib/libMTS.so");
}

void MtsClient::attachMaster (MtsMaster* newMaster)
{
    // Swaps in the new master first, then deregisters the old one before the new one registers;
    // passing the same pointer twice deregisters and then re-registers it.
    if (auto* old = master.exchange (newMaster))
        old->deregisterClient();

    if (newMaster != nullptr)
        newMaster->registerClient();
}

bool MtsClient::hasMaster() const noexcept
{
    const auto* m = master.load (std::memory_order_acquire);
    return m != nullptr && m->hasMaster();
}

float MtsClient::retuningSemitones (int note, int channel) const noexcept
{
    // Notes outside 0..127 are never passed to the master.
    if (note < 0 || note > 127)
        return 0.0f;

    const auto* m = master.load (std::memory_order_acquire);
    if (m == nullptr || ! m->hasMaster())
        return 0.0f;

    // Equal-tempered reference with A4 = 440 Hz: note 81 gives 880 Hz, so a master answering 880
    // yields 0 semitones and 932.33 yields about +1.
    const double equal = 440.0 * std::exp2 ((note - 69) / 12.0);
    const double semitones = 12.0 * std::log2 (m->noteFrequency (note, channel) / equal);

    // A master answering 0, a negative or a non-finite frequency must not reach the oscillator.
    if (! std::isfinite (semitones))
        return 0.0f;

    // Held within ±128 semitones, however far off the master's frequency is.
    return (float) std::clamp (semitones, -128.0, 128.0);
}

namespace
{
// The master's names are 8-bit text in Latin-1: each byte is the code point of its character. A
// name that never ends is cut rather than read on without limit.
juce::String latin1Text (const char* bytes)
{
    // Reads at most 1024 bytes, so the result has at most 1024 characters plus the terminator.
    constexpr size_t longestName = 1024;
    std::vector<juce::juce_wchar> chars;
    for (size_t i = 0; bytes != nullptr && i < longestName && bytes[i] != 0; ++i)
        chars.push_back ((juce::juce_wchar) (unsigned char) bytes[i]);
    chars.push_back (0);
    return juce::String (juce::CharPointer_UTF32 (chars.data()));
}
} // namespace

juce::String MtsClient::scaleName() const
{
    const auto* m = master.load (std::memory_order_acquire);
    if (m == nullptr || ! m->hasMaster())
        return {};
    // The name is fetched only while a master reports itself present.
    return latin1Text (m->scaleName());
}
