/*
 * Turns note events from a juce::MPEInstrument into per-note pressure, pitch and timbre targets
 * and into note-on and note-off calls on an optional target, and tracks the master pitch bend as a
 * 0..1 value. Every listener callback returns early in legacy mode, so only an MPE layout produces
 * targets. parameterChanged only requests mode switches through atomics. applyPendingModeChange
 * carries them out later: it rebuilds the instrument's layout and sends a note-off for every note
 * number.
 */
#include "processor/KivMpeProcessor.h"

#include "processor/ParameterIds.h"

namespace
{
void enterLegacyMode (juce::MPEInstrument& instrument)
{
    // Legacy mode on channels 1 to 16 (the range end is exclusive) with a pitch-bend range of 1
    // semitone.
    instrument.enableLegacyMode (1, juce::Range<int> (1, 17));
}
} // namespace

KivMpeProcessor::KivMpeProcessor()
{
    for (auto& note : notes)
        note.setSettings (settings);

    instrument.addListener (this);
    // Starting in legacy mode means no callback produces targets until MPE is requested and
    // applied.
    enterLegacyMode (instrument);
}

KivMpeProcessor::~KivMpeProcessor()
{
    instrument.removeListener (this);
}

void KivMpeProcessor::noteAdded (juce::MPENote note)
{
    if (instrument.isLegacyModeEnabled())
        return;

    const int n = note.initialNote;
    if (! isNoteNumber (n))
        return;

    auto& state = notes[(size_t) n];
    // Pitch, timbre and pressure are set between beginNoteSetup and endNoteSetup, so the note's
    // setup includes its starting expression.
    state.beginNoteSetup();
    notePitchbendChanged (note);
    noteTimbreChanged (note);
    notePressureChanged (note);
    state.endNoteSetup();

    if (target != nullptr)
        target->noteOn (note.midiChannel, n, (float) note.noteOnVelocity.as14BitInt() / 16383.0f);
}

void KivMpeProcessor::notePressureChanged (juce::MPENote note)
{
    if (instrument.isLegacyModeEnabled())
        return;

    setNotePressure (note.initialNote, (float) note.pressure.as14BitInt() / 16383.0f);
}

void KivMpeProcessor::notePitchbendChanged (juce::MPENote note)
{
    if (instrument.isLegacyModeEnabled())
        return;

    // Only the lower zone is read, because applyModeChange only ever sets a lower zone.
    const auto zone = instrument.getZoneLayout().getLowerZone();
    float perNoteSemitones = 0.0f;

    // Bend on the master channel leaves perNoteSemitones at 0, so all of it goes to masterBend.
    if (zone.isUsingChannelAsMemberChannel (note.midiChannel))
    {
        perNoteSemitones = (float) zone.perNotePitchbendRange * note.pitchbend.asSignedFloat();
        setNotePitch (note.initialNote, perNoteSemitones);
    }

    const auto masterRange = (float) juce::jmax (1, zone.masterPitchbendRange);
    // The master share of the bend, centred on 0.5: a total of 3 semitones with 1 per-note and a
    // master range of 2 gives 2 / 2 * 0.5 + 0.5 = 1.0. jmax keeps a zero range from dividing by
    // zero.
    masterBend = (((float) note.totalPitchbendInSemitones - perNoteSemitones) / masterRange) * 0.5f + 0.5f;
}

void KivMpeProcessor::noteTimbreChanged (juce::MPENote note)
{
    if (instrument.isLegacyModeEnabled())
        return;

    setNoteTimbre (note.initialNote, note.timbre.asSignedFloat());
}

void KivMpeProcessor::noteReleased (juce::MPENote note)
{
    if (instrument.isLegacyModeEnabled())
        return;

    const int n = note.initialNote;
    if (! isNoteNumber (n))
        return;

    // Targets are released before the engine gets the note-off.
    notes[(size_t) n].releaseTargets();

    if (target != nullptr)
        target->noteOff (n);
}

float KivMpeProcessor::pressureCurve (float p, float k) noexcept
{
    // Maps 0..1 to 0..1. k 0.5 is linear, k 0 gives p squared, and k 1 gives 1 - (1 - p)^2. For p
    // 0.5 these are 0.5, 0.25 and 0.75.
    float y;
    if (k <= 0.5f)
        y = ((0.5f - k) * p + k) * p;
    else
        y = p * (1.0f - k) + (k - 0.5f) * (1.0f - (1.0f - p) * (1.0f - p));
    return 2.0f * y;
}

void KivMpeProcessor::setNotePressure (int note, float pressure)
{
    // Ignored while MPE is off or for numbers outside the note range.
    if (! isMpeOn() || ! isNoteNumber (note))
        return;

    notes[(size_t) note].setPressureTarget (pressureCurve (pressure, settings.pressureScale));
}

void KivMpeProcessor::setNotePitch (int note, float semitones)
{
    if (! isMpeOn() || ! isNoteNumber (note))
        return;

    notes[(size_t) note].setPitchTarget (semitones);
}

void KivMpeProcessor::setNoteTimbre (int note, float timbre)
{
    if (! isMpeOn() || ! isNoteNumber (note))
        return;

    if (! settings.bipolarTimbre)
        timbre = timbre * 0.5f + 0.5f;

    notes[(size_t) note].setTimbreTarget (timbre);
}

void KivMpeProcessor::parameterChanged (const juce::String& parameterId, float newValue)
{
    // Any ID containing "mpe" is the mode switch, which counts as on from 0.5 up.
    if (parameterId.contains ("mpe"))
    {
        if (newValue >= 0.5f)
            setupMpeZone (settings.masterBendRange);
        else
            requestLegacyMode();
        return;
    }

    // Rounds to whole semitones: with bendScale 24, a newValue of 0.5 gives 12.5, truncated to 12.
    // The range is stored even while MPE is off, so the next switch-on uses it.
    const auto range = (int) (newValue * settings.bendScale + 0.5f);
    settings.masterBendRange = range;
    if (isMpeRequested())
        setupMpeZone (range);
}

void KivMpeProcessor::setupMpeZone (int masterBendRange) noexcept
{
    requestedMasterBendRange.store (masterBendRange, std::memory_order_relaxed);
    requestedMpeOn.store (true, std::memory_order_relaxed);
    // The release pairs with the acquire exchange in applyModeChange, so the range and mode stored
    // above are seen with the flag.
    modeChangePending.store (true, std::memory_order_release);
}

void KivMpeProcessor::requestLegacyMode() noexcept
{
    requestedMpeOn.store (false, std::memory_order_relaxed);
    modeChangePending.store (true, std::memory_order_release);
}

void KivMpeProcessor::applyPendingModeChange()
{
    applyModeChange();

    // The plain load skips the read-modify-write in the common case; the exchange lets only one
    // caller send releaseAllNotes for each request.
    if (releaseAllPending.load (std::memory_order_acquire) && releaseAllPending.exchange (false, std::memory_order_acq_rel))
        if (target != nullptr)
            target->releaseAllNotes();
}

void KivMpeProcessor::applyModeChange()
{
    // Clearing the flag first keeps a request that arrives during the change for the next call.
    if (! modeChangePending.exchange (false, std::memory_order_acquire))
        return;

    // Notes still tracked are released under the old mode, so the engine hears their note-offs.
    if (requestedMpeOn.load (std::memory_order_relaxed))
    {
        juce::MPEZoneLayout layout;
        layout.setLowerZone (numMemberChannels, perNoteBendRange, requestedMasterBendRange.load (std::memory_order_relaxed));
        instrument.setZoneLayout (layout);
    }
    else
    {
        enterLegacyMode (instrument);
    }

    // Read back from the instrument rather than from the request.
    mpeOn.store (! instrument.isLegacyModeEnabled(), std::memory_order_relaxed);
    releaseAllNotesOnTarget();
}

void KivMpeProcessor::releaseAllNotesOnTarget()
{
    if (target == nullptr)
        return;

    // Sends a note-off for every note number, sounding or not.
    for (int n = 0; n < numNotes; ++n)
        target->noteOff (n);
}

void KivMpeProcessor::setSampleRate (float rate) noexcept
{
    for (auto& note : notes)
        note.setSampleRate (rate);
}
