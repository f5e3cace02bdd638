#include "engine/Arpeggiator.h"

#include <algorithm>

#include "engine/EngineState.h"
#include "engine/KivRandom.h"
#include "engine/Lfo.h"
#include "engine/VoiceManager.h"

namespace
{
enum Mode
{
    down = 0,
    upAndDown = 1,
    up = 2
};

enum SpecialMode
{
    normal = 0,
    asPlayed = 1,
    randomOrder = 2,
    upAndDownTwice = 3
};

bool isPlayable (int note) noexcept { return note >= 0 && note <= 127; }
} // namespace

Arpeggiator::Arpeggiator (EngineState& state, Lfo& sharedLfo, VoiceManager& voices, float sampleRate)
    : engineState (state), lfo (sharedLfo), clock (sampleRate), voiceManager (voices)
{
    const auto r = static_cast<std::uint32_t> (KivRandom::next());
    random = r == 0 ? 16807u : r * 16807u;
    voiceManager.requestReset();
}

void Arpeggiator::applyPendingDrop() noexcept
{
    if (dropRequested.load (std::memory_order_acquire) && dropRequested.exchange (false, std::memory_order_acq_rel))
        dropAll();
}

void Arpeggiator::applyPendingRequests() noexcept
{
    applyPendingDrop();

    // Without MPE the processor drops channel-16 note-offs while that channel steps the arpeggio,
    // so a key held there (pressed before, or with the arpeggiator off) would never go up.
    if (channel16Count > 0 && engineState.channel16Steps() && ! engineState.mpeEnabled)
        releaseChannel16Keys();

    if (restartRequested.load (std::memory_order_acquire) && restartRequested.exchange (false, std::memory_order_acq_rel))
    {
        stepIndex = 0;
        rebuildSequence (false);
        clock.startOver();
    }

    const int holdChange = holdRequest.load (std::memory_order_acquire) >= 0 ? holdRequest.exchange (-1, std::memory_order_acq_rel) : -1;
    if (holdChange >= 0)
        applyHold (holdChange == 1, false);

    if (rebuildRequested.load (std::memory_order_acquire) && rebuildRequested.exchange (false, std::memory_order_acq_rel))
        rebuildSequence (true);
}

void Arpeggiator::dropAll() noexcept
{
    baseCount = 0;
    stepIndex = 0;
    stepCount = 0;
    heldCount = 0;
    channel16Count = 0;
    clock.startOver();
}

bool Arpeggiator::insertKey (int channel, int note, float velocity) noexcept
{
    if (! isPlayable (note))
        return false;

    for (int i = 0; i < heldCount; ++i)
        if (heldNotes[(size_t) i].note == note)
            return false; // held already: the first velocity and channel stay

    // Newest first; the list holds each note at most once, so 128 entries always suffice.
    const int kept = std::min (heldCount, maxHeldNotes - 1);
    if (kept < heldCount && heldNotes[(size_t) kept].channel == 16)
        --channel16Count;
    std::move_backward (heldNotes.begin(), heldNotes.begin() + kept, heldNotes.begin() + kept + 1);
    heldNotes[0] = { note, note, channel, velocity };
    heldCount = kept + 1;
    if (channel == 16)
        ++channel16Count;
    return true;
}

void Arpeggiator::removeKey (int note) noexcept
{
    for (int i = 0; i < heldCount; ++i)
        if (heldNotes[(size_t) i].note == note)
        {
            if (heldNotes[(size_t) i].channel == 16)
                --channel16Count;
            std::move (heldNotes.begin() + i + 1, heldNotes.begin() + heldCount, heldNotes.begin() + i);
            --heldCount;
            return;
        }
}

void Arpeggiator::addKey (int channel, int note, float velocity) noexcept
{
    applyPendingRequests();
    if (insertKey (channel, note, velocity))
        rebuildSequence (false);
}

// Only a drop asked for earlier applies here: the other requests can release voices, and while the
// arpeggiator is off the voices play the keys themselves.
void Arpeggiator::keyDown (int channel, int note, float velocity) noexcept
{
    applyPendingDrop();
    insertKey (channel, note, velocity);
}

void Arpeggiator::keyUp (int note) noexcept
{
    applyPendingDrop();
    removeKey (note);
}

void Arpeggiator::releaseKey (int note) noexcept
{
    applyPendingRequests();
    release (note);
}

void Arpeggiator::releaseChannel16Keys() noexcept
{
    // From the back: a release moves only the entries behind it, and the last one empties the list
    // and the count.
    for (int i = heldCount; --i >= 0 && channel16Count > 0;)
        if (heldNotes[(size_t) i].channel == 16)
            release (heldNotes[(size_t) i].note);
}

void Arpeggiator::release (int note) noexcept
{
    if (heldCount == 1 && ! hold)
    {
        // The last key ends the arpeggio, whatever note the note-off names.
        voiceManager.requestReset();
        voiceManager.resetIfRequested();
        dropAll();
        return;
    }

    removeKey (note);

    if (! hold)
        rebuildSequence (false);
}

void Arpeggiator::rebuildSequence (bool fromLastNotes) noexcept
{
    auto& w = workBuffer;

    if (! (hold && fromLastNotes))
    {
        baseCount = std::min (heldCount, maxBaseNotes);
        std::copy (heldNotes.begin(), heldNotes.begin() + baseCount, w.begin());
    }

    const int n = baseCount;
    const int mode = std::clamp (static_cast<int> (engineState.arpMode), 0, 2);
    const int range = std::clamp (static_cast<int> (engineState.arpRange), 0, 2);
    const int special = std::clamp (static_cast<int> (engineState.arpSpecialMode), 0, 3);

    if (special == normal || special == upAndDownTwice)
    {
        const bool ascending = special == upAndDownTwice || mode != down;
        // Insertion sort: stable like the order of the held keys, and it never allocates (a
        // library stable sort may ask for a buffer).
        for (int k = 1; k < n; ++k)
        {
            const ArpNote key = w[(size_t) k];
            int m = k - 1;
            while (m >= 0 && (ascending ? w[(size_t) m].note > key.note : w[(size_t) m].note < key.note))
            {
                w[(size_t) m + 1] = w[(size_t) m];
                --m;
            }
            w[(size_t) m + 1] = key;
        }
    }

    // Octave copies; a copy that would leave the MIDI note range is left out rather than played
    // as some other note.
    const int direction = (mode != down || special == upAndDownTwice) ? 1 : -1;
    int t = n;
    for (int octave = 1; octave <= range; ++octave)
        for (int i = 0; i < n; ++i)
        {
            ArpNote copy = w[(size_t) i];
            copy.note += 12 * octave * direction;
            if (isPlayable (copy.note))
                w[(size_t) t++] = copy;
        }

    int total = t;
    if (special == upAndDownTwice)
    {
        for (int i = t - 1; i >= 0; --i)
            w[(size_t) total++] = w[(size_t) i];
    }
    else if (mode == upAndDown && t >= 3)
    {
        for (int i = t - 2; i >= 1; --i)
            w[(size_t) total++] = w[(size_t) i];
    }

    std::copy (w.begin(), w.begin() + total, sequence.begin());
    stepCount = n > 0 ? total : 0;
}

void Arpeggiator::setHold (bool on) noexcept
{
    applyPendingRequests();
    applyHold (on, true);
}

void Arpeggiator::applyHold (bool on, bool resetNow) noexcept
{
    if (on)
    {
        hold = true;
        return;
    }
    if (! hold)
        return;

    hold = false;
    rebuildSequence (false);
    voiceManager.requestReset();
    if (resetNow)
        voiceManager.resetIfRequested();
}

void Arpeggiator::tick() noexcept
{
    applyPendingRequests();

    if (stepCount < 1)
    {
        stepIndex = 0;
        clock.rest();
        return;
    }

    if (clock.advance())
        step();
}

void Arpeggiator::step() noexcept
{
    int i = stepIndex;
    if (i >= stepCount || i < 0)
    {
        i = 0;
        stepIndex = 0;
    }
    const ArpNote current = sequence[(size_t) i];

    if (std::clamp (static_cast<int> (engineState.arpSpecialMode), 0, 3) == randomOrder)
    {
        random *= 16807u;
        const float unit = static_cast<float> (random & 0x7fffffffu) * 4.656613e-10f;
        const int j = static_cast<int> (static_cast<float> (stepCount - 1) * unit + 0.5f);
        stepIndex = j == i ? j + 1 : j; // never the same step twice in a row
    }
    else
    {
        stepIndex = i + 1;
    }

    voiceManager.requestReset();
    voiceManager.resetIfRequested();
    voiceManager.triggerNote (current.channel, current.note, current.keyNote, current.velocity, false);
    lfo.restart (true);
}
