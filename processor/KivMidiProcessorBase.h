#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include "processor/ITreeStateWrapper.h"
#include "processor/ParameterIds.h"

/** The audio callback's cursor over a block's MIDI events, and the hand-over of parameter changes
    that start on the audio thread (wheels, learnt controllers) to the message thread.

    Changes travel through a fixed ring (single producer: the audio thread; single consumer: the
    20 ms timer), so producing never allocates. Should a stalled message thread let the ring fill,
    further changes are kept as the latest value per parameter and applied after the ring, so the
    final value of every parameter still arrives; the ring is used again only once those are applied. */
class KivMidiProcessorBase : public juce::Timer
{
public:
    static constexpr int ringCapacity = 8192;

    explicit KivMidiProcessorBase (ITreeStateWrapper& treeStateWrapper);
    ~KivMidiProcessorBase() override;

    // ---- MIDI event cursor (audio thread) ----
    void beginBlock (const juce::MidiBuffer& buffer) noexcept;
    bool isEventPending() const noexcept { return eventPending; }
    int getEventPosition() const noexcept { return eventPosition; }

    /** The pending event (valid until the next takeEvent), then moves the cursor on. Its bytes live in
        the block's buffer, so no copy or allocation is made, even for system exclusive. */
    juce::MidiMessageMetadata takeEvent() noexcept;

    // ---- Parameter hand-over ----
    /** deferred: queue for the message thread (real-time rendering); otherwise apply at once.
        A change for an ID that names no parameter is dropped. */
    void queueParameterChange (const juce::String& parameterId, float value, bool deferred) noexcept;
    void queueParameterChange (int parameterIndex, float value, bool deferred) noexcept;

    /** Applies every queued change, oldest first (message thread). */
    void applyPendingChanges();

    void timerCallback() override;

private:
    struct ParameterChange
    {
        std::int32_t parameterIndex;
        float value;
    };

    void apply (int parameterIndex, float value);
    void keepLatest (int parameterIndex, float value) noexcept;

    ITreeStateWrapper& treeStateWrapper;

    bool eventPending = false;
    int eventPosition = 0;
    juce::MidiMessageMetadata pendingEvent;
    juce::MidiBufferIterator cursor;
    juce::MidiBufferIterator cursorEnd;

    std::array<ParameterChange, ringCapacity> ring{};
    std::atomic<std::uint32_t> writeCount{ 0 }; // written by the producer only
    std::atomic<std::uint32_t> readCount{ 0 };  // written by the consumer only

    std::array<std::atomic<float>, ParameterIds::numParameterIds> latestValues{};
    std::array<std::atomic<bool>, ParameterIds::numParameterIds> latestPending{};
    std::atomic<int> numLatestPending{ 0 };
    bool producerUsesLatest = false; // producer's own state
};
