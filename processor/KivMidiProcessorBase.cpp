/*
 * Walks a block's MIDI events one at a time for the audio thread, and carries parameter changes
 * from that thread to the message thread. beginBlock primes a one-event look-ahead that takeEvent
 * hands out and then refills. queueParameterChange either applies a change at once or writes it
 * into the ring, and falls back to per-parameter latest values when the ring is full. The 20 ms
 * timer drains both through applyPendingChanges into the tree state.
 */
#include "processor/KivMidiProcessorBase.h"

KivMidiProcessorBase::KivMidiProcessorBase (ITreeStateWrapper& wrapper)
    : treeStateWrapper (wrapper)
{
    startTimer (20);
}

KivMidiProcessorBase::~KivMidiProcessorBase()
{
    stopTimer();
}

void KivMidiProcessorBase::beginBlock (const juce::MidiBuffer& buffer) noexcept
{
    cursor = buffer.cbegin();
    cursorEnd = buffer.cend();
    // The look-ahead lets the caller compare eventPosition with its sample offset before taking
    // the event; on an empty buffer nothing is pending.
    eventPending = cursor != cursorEnd;
    if (eventPending)
    {
        pendingEvent = *cursor;
        eventPosition = pendingEvent.samplePosition;
        ++cursor;
    }
}

juce::MidiMessageMetadata KivMidiProcessorBase::takeEvent() noexcept
{
    // Copied before the refill below overwrites pendingEvent.
    const auto taken = pendingEvent;
    eventPending = cursor != cursorEnd;
    if (eventPending)
    {
        pendingEvent = *cursor;
        eventPosition = pendingEvent.samplePosition;
        ++cursor;
    }
    return taken;
}

void KivMidiProcessorBase::queueParameterChange (const juce::String& parameterId, float value, bool deferred) noexcept
{
    queueParameterChange (ParameterIds::indexOf (parameterId), value, deferred);
}

void KivMidiProcessorBase::queueParameterChange (int parameterIndex, float value, bool deferred) noexcept
{
    // Rejects negative indices and those at or past numParameterIds, so an ID that indexOf cannot
    // place is dropped.
    if (! juce::isPositiveAndBelow (parameterIndex, ParameterIds::numParameterIds))
        return;

    if (! deferred)
    {
        apply (parameterIndex, value);
        return;
    }

    const auto written = writeCount.load (std::memory_order_relaxed);
    // The acquire pairs with the consumer's release store, so a slot is reused only after the
    // consumer has read it.
    const auto taken = readCount.load (std::memory_order_acquire);

    // Latest mode ends only once the consumer has applied every kept value; otherwise a newer ring
    // entry could be overwritten by an older kept value, which is applied after the ring.
    if (producerUsesLatest && numLatestPending.load (std::memory_order_acquire) == 0)
        producerUsesLatest = false;

    // Unsigned subtraction copes with counter wrap: written 2 and taken 4294967290 give 8 queued
    // entries.
    if (producerUsesLatest || written - taken >= (std::uint32_t) ringCapacity)
    {
        producerUsesLatest = true;
        keepLatest (parameterIndex, value);
        return;
    }

    ring[written % ringCapacity] = { parameterIndex, value };
    // The release store publishes the slot written above before the consumer can see the new
    // count.
    writeCount.store (written + 1, std::memory_order_release);
}

void KivMidiProcessorBase::keepLatest (int parameterIndex, float value) noexcept
{
    latestValues[(size_t) parameterIndex].store (value, std::memory_order_relaxed);
    // The exchange counts each parameter once, however many times its value is replaced before it
    // is applied.
    if (! latestPending[(size_t) parameterIndex].exchange (true, std::memory_order_acq_rel))
        numLatestPending.fetch_add (1, std::memory_order_acq_rel);
}

void KivMidiProcessorBase::applyPendingChanges()
{
    const auto written = writeCount.load (std::memory_order_acquire);
    auto taken = readCount.load (std::memory_order_relaxed);

    while (taken != written)
    {
        const auto change = ring[taken % ringCapacity];
        // The slot is freed before apply runs.
        readCount.store (++taken, std::memory_order_release);
        apply (change.parameterIndex, change.value);
    }

    // Values kept while the ring was full are newer than everything that was in it.
    for (size_t i = 0; i < latestPending.size(); ++i)
    {
        if (latestPending[i].exchange (false, std::memory_order_acq_rel))
        {
            const auto value = latestValues[i].load (std::memory_order_relaxed);
            apply ((int) i, value);
            // Decremented only after apply, so the producer stays in latest mode until every kept
            // value has reached the tree.
            numLatestPending.fetch_sub (1, std::memory_order_acq_rel);
        }
    }
}

void KivMidiProcessorBase::timerCallback()
{
    applyPendingChanges();
}

void KivMidiProcessorBase::apply (int parameterIndex, float value)
{
    // An index whose ID has no parameter is skipped.
    if (auto* parameter = treeStateWrapper.getParameter (ParameterIds::idAt (parameterIndex)))
        parameter->setValueNotifyingHost (value);
}
