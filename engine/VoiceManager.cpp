/*
 * Assigns note events to twelve voices and renders them one sample at a time, in batches.
 * triggerNote picks a voice (mono always uses voice 0 with a stack of held notes), moveToFront
 * keeps activeVoices ordered newest first, and removeSilentVoices drops voices that have gone
 * quiet, so the last entry is the oldest. queueVoices adds one sample as a row of the filter bank
 * without finishing it; finishQueued runs the filters and amplifiers for every queued row and adds
 * the results to their destinations. Note, pressure, sustain, reset, rate and block-start changes
 * all call finishQueued first, so a queued sample never mixes voice state from before and after a
 * change.
 */
#include "engine/VoiceManager.h"

#include <algorithm>
#include <cstddef>

#include "engine/EngineState.h"

// Every voice shares the three banks by reference. The manager starts polyphonic with all twelve
// voices in use, replacing the header's default of one, and then passes the rate to each voice.
VoiceManager::VoiceManager (EngineState& state, float sampleRate)
    : oscillators (std::make_unique<OscillatorBank> (sampleRate)),
      filters (std::make_unique<VoiceFilterBank>()),
      lanes (std::make_unique<VoiceLanes>()),
      engineState (state)
{
    for (int i = 0; i < numVoices; ++i)
        voices[(std::size_t) i] = std::make_unique<Voice> (i, sampleRate, state, *oscillators, *filters, *lanes);
    voicesInUse = numVoices;
    setSampleRate (sampleRate);
}

VoiceManager::~VoiceManager() = default;

void VoiceManager::noteOn (int channel, int note, float velocity)
{
    // The note doubles as its own note-state index, and mono mode follows from voicesInUse being
    // one.
    triggerNote (channel, note, note, velocity, isMonoMode());
}

void VoiceManager::moveToFront (int voiceIndex) noexcept
{
    // Any earlier entry is removed first, so the list never holds a voice twice and never grows
    // beyond the 12 voices.
    auto* begin = activeVoices.data();
    auto* end = begin + numActive;
    auto* found = std::find (begin, end, voiceIndex);
    if (found == end)
    {
        if (numActive < numVoices)
            ++numActive;
        found = begin + numActive - 1;
    }
    // Example with numActive 12 and voice 5 not listed: found points at entry 11, entries 0 to 10
    // shift to 1 to 11, the oldest is dropped, and voice 5 takes entry 0. If voice 5 was at entry
    // 3, only entries 0 to 2 shift.
    std::move_backward (begin, found, found + 1);
    activeVoices[0] = voiceIndex;
}

void VoiceManager::removeSilentVoices() noexcept
{
    auto* begin = activeVoices.data();
    // remove_if keeps the surviving entries in their order, so the list stays newest first.
    auto* end = std::remove_if (begin, begin + numActive, [this] (int i)
                                { return voices[(std::size_t) i]->isSilent(); });
    numActive = (int) (end - begin);
}

void VoiceManager::triggerNote (int channel, int note, int noteStateIndex, float velocity, bool mono) noexcept
{
    // Finishes the queued samples so they render with the voices as they were before this note.
    finishQueued();
    if (mono)
    {
        // A full stack forgets its oldest note.
        const int kept = std::min (noteStackSize, noteStackCapacity - 1);
        std::move_backward (noteStack.data(), noteStack.data() + kept, noteStack.data() + kept + 1);
        noteStack[0] = { note, velocity };
        noteStackSize = kept + 1;
        // Mono always plays on voice 0 with the mono flag set, and leaves the active list
        // untouched.
        voices[0]->noteOn (channel, note, noteStateIndex, true, velocity);
        return;
    }

    // The clamp stops a count below one or above twelve from causing a modulo by zero or an index
    // past the voices.
    const int inUse = std::clamp (voicesInUse.load (std::memory_order_relaxed), 1, numVoices);
    int chosen = -1;

    if (engineState.roundRobin)
    {
        // The index advances before use, so from its start value of 0 the first note goes to voice
        // 1 (or to voice 0 with one voice in use). It then cycles through the voices in use,
        // whether or not they are sounding.
        roundRobinIndex = (roundRobinIndex + 1) % inUse;
        chosen = roundRobinIndex;
    }
    else if (numActive == 0)
    {
        chosen = 0;
    }
    else
    {
        // Order of preference, each search running only while nothing is chosen: a listed voice
        // already on this note, then the first silent voice among those in use, then the oldest
        // listed voice whose gate is off, and finally the oldest listed voice. Only the silent
        // search is bounded by inUse.
        for (int i = 0; i < numActive && chosen < 0; ++i)
            if (voices[(std::size_t) activeVoices[(std::size_t) i]]->getNote() == note)
                chosen = activeVoices[(std::size_t) i];

        for (int i = 0; i < inUse && chosen < 0; ++i)
            if (voices[(std::size_t) i]->isSilent())
                chosen = i;

        for (int i = numActive - 1; i >= 0 && chosen < 0; --i)
            if (! voices[(std::size_t) activeVoices[(std::size_t) i]]->gate)
                chosen = activeVoices[(std::size_t) i];

        if (chosen < 0)
            chosen = activeVoices[(std::size_t) numActive - 1];
    }

    moveToFront (chosen);
    voices[(std::size_t) chosen]->noteOn (channel, note, noteStateIndex, false, velocity);
    // Pruned after the note starts, so the list keeps only voices that are not silent.
    removeSilentVoices();
}

void VoiceManager::noteOff (int note)
{
    // A poly release reaches every voice playing this note, not just the newest one.
    finishQueued();
    if (! isMonoMode())
    {
        for (auto& voice : voices)
            if (voice->getNote() == note)
                voice->release();
        return;
    }

    auto* begin = noteStack.data();
    auto* end = begin + noteStackSize;
    // Only the first matching entry is removed, and later entries move up one place. A note that
    // is not in the stack leaves the stack as it is but still reaches the voice update below.
    auto* found = std::find_if (begin, end, [note] (const HeldNote& h)
                                { return h.note == note; });
    if (found != end)
    {
        std::move (found + 1, end, found);
        --noteStackSize;
    }

    auto& voice = *voices[0];
    if (noteStackSize > 0)
    {
        const auto& front = noteStack[0];
        // Voice 0 moves to the new top note, using that note's stored velocity and the voice's own
        // channel, only when the top note differs from what it plays. An empty stack releases the
        // voice instead.
        if (voice.getNote() != front.note)
            voice.noteOn (voice.getChannel(), front.note, front.note, true, front.velocity);
    }
    else
    {
        voice.release();
    }
}

void VoiceManager::resetIfRequested() noexcept
{
    // The plain load keeps the usual no-request case free of a read-modify-write, and the exchange
    // lets only one caller take a given request.
    if (! resetRequested.load() || ! resetRequested.exchange (false))
        return;
    finishQueued();

    for (auto& voice : voices)
    {
        voice->release();
        // Clearing sustained keeps the pedal from holding the released voices; clearing
        // noteStackSize empties mono's held notes.
        voice->sustained = false;
    }
    noteStackSize = 0;
}

void VoiceManager::setSampleRate (float sampleRate) noexcept
{
    finishQueued();
    for (auto& voice : voices)
        voice->setSampleRate (sampleRate);
}

void VoiceManager::setChannelPressure (int channel, float value) noexcept
{
    finishQueued();
    if (isMonoMode())
    {
        voices[0]->setPressure (value);
        return;
    }
    for (auto& voice : voices)
        if (voice->getChannel() == channel)
            voice->setPressure (value);
}

void VoiceManager::setNotePressure (int note, float value) noexcept
{
    finishQueued();
    if (isMonoMode())
    {
        voices[0]->setPressure (value);
        return;
    }
    // Only the newest listed voice on this note receives the pressure.
    for (int i = 0; i < numActive; ++i)
    {
        auto& voice = *voices[(std::size_t) activeVoices[(std::size_t) i]];
        if (voice.getNote() == note)
        {
            voice.setPressure (value);
            return;
        }
    }
}

void VoiceManager::setSustain (bool on) noexcept
{
    // An unchanged pedal state returns before flushing, so repeated messages cost nothing.
    if (sustain.load() == on)
        return;
    finishQueued();
    sustain.exchange (on);
    for (auto& voice : voices)
        voice->sustained = on;
}

void VoiceManager::beginBlock() noexcept
{
    finishQueued();
    for (auto& voice : voices)
        voice->refreshRetuning();
}

void VoiceManager::beginRun() noexcept
{
    for (auto& voice : voices)
        voice->beginRun();
}

bool VoiceManager::renderVoices (float& left, float& right) noexcept
{
    beginRun();
    const bool any = queueVoices (&left, &right);
    finishQueued();
    return any;
}

bool VoiceManager::queueVoices (float* left, float* right) noexcept
{
    // Every awake voice's own part, then all voices' control side by side, then all oscillators
    // side by side, then all voices' mixes into their filter inputs; the filters and amplifiers
    // follow in finishQueued. A dormant voice would change nothing and add nothing this sample
    // (and no event can wake it before the sample ends), so it is skipped: with none awake the
    // sample costs nothing here, and one voice does not pay for the other eleven.
    std::uint32_t awake = 0;
    for (int v = 0; v < numVoices; ++v)
        if (! voices[(std::size_t) v]->isDormant())
            awake |= 1u << v;
    if (awake == 0)
        return false;

    // The row index equals the number of samples already queued, so this sample takes the next
    // free row.
    const int index = filters->getNumRows();
    auto& row = rows[(std::size_t) index];
    row.parameters.readFrom (engineState);
    row.left = left;
    row.right = right;
    lanes->stereo[index] = row.parameters.unisonVoices >= 2;
    std::uint32_t held = 0, running = 0;
    // Visits set bits lowest first: bits 0b1010 give voice 1, then voice 3, because bits & (bits -
    // 1) clears the lowest set bit.
    for (std::uint32_t bits = awake; bits != 0; bits &= bits - 1)
    {
        const int v = __builtin_ctz (bits);
        auto& voice = *voices[(std::size_t) v];
        if (voice.isHeld())
            held |= 1u << v;
        if (voice.prepareSample (row.parameters, index))
            running |= 1u << v;
    }
    lanes->control (index, row.parameters, { awake, held, running });
    const int unison = row.parameters.unisonVoices;
    // Zero oscillators per voice unless unison is on, and at most Voice::numUnisonOscillators.
    const int count = unison >= 2 ? std::min (unison, Voice::numUnisonOscillators) : 0;
    oscillators->queueVoices (lanes->sounding, lanes->pitch, lanes->pulseWidth, count, row.parameters.unisonDetune);
    oscillators->process (row.parameters.oscillator);
    lanes->mix (index, oscillators->outputs(), *filters, count, row.parameters.unisonSpread, row.parameters.resonance);
    // Full rows are flushed at once so the next sample finds a free row.
    if (filters->endRow())
        finishQueued();
    // Reports held voices, not awake ones: an awake voice that is not held was still queued but
    // does not count.
    return held != 0;
}

void VoiceManager::finishQueued() noexcept
{
    const int numRows = filters->getNumRows();
    if (numRows == 0)
        return;

    // The filters of all rows run in one pass before any row is amplified.
    filters->processRows();
    for (int r = 0; r < numRows; ++r)
    {
        // All amplifiers side by side, then their outputs summed in voice order (the same sums as
        // voice by voice; a voice that did not sound adds nothing).
        const auto& row = rows[(std::size_t) r];
        alignas (64) float outLeft[VoiceLanes::width];
        alignas (64) float outRight[VoiceLanes::width];
        lanes->amplify (r, *filters, { row.parameters.mpeEnabled, row.parameters.vcaMode, row.parameters.velocityToVolume }, outLeft, outRight);
        // The voice outputs are added to what the destinations already hold rather than written
        // over them.
        float sumLeft = *row.left, sumRight = *row.right;
        for (std::uint32_t bits = lanes->filtering[r]; bits != 0; bits &= bits - 1)
        {
            const int v = __builtin_ctz (bits);
            sumLeft += outLeft[v];
            sumRight += outRight[v];
        }
        *row.left = sumLeft;
        *row.right = sumRight;
    }
}
