#pragma once

#include <array>

#include <juce_audio_basics/juce_audio_basics.h>

class KivMpeProcessor;

/** The instrument the on-screen MPE keyboard plays, on the message thread only.

    It keeps its own note list (which the keyboard draws) and turns every note, bend, pressure and
    timbre change into a MIDI message in a lock-free queue. The audio thread moves the queued
    messages into the next block's MIDI, so they reach the processor's own instrument, the voices
    and the arpeggiator on the thread that renders them, like the plain MIDI keyboard's notes. */
class MpeKeyboardHandOver : public juce::MPEInstrument
{
public:
    static constexpr int capacity = 1024;

    explicit MpeKeyboardHandOver (const KivMpeProcessor& processorToFollow);

    /** Message thread: puts this instrument into the processor's mode (MPE zone or legacy) when it is
        not there yet. Returns whether MPE is on. */
    bool followProcessorMode();

    /** Audio thread, at the start of a block: moves every queued message to the block's first sample. */
    void addPendingTo (juce::MidiBuffer& midi) noexcept;

    /** Message thread: releases every note still held here, each with a queued note-off. */
    void releaseHeldNotes();

    /** Messages queued and not yet taken by the audio thread. */
    int getNumPending() const noexcept { return fifo.getNumReady(); }

    // Called by the on-screen keyboard on the message thread.
    void noteOn (int midiChannel, int midiNoteNumber, juce::MPEValue velocity) override;
    void noteOff (int midiChannel, int midiNoteNumber, juce::MPEValue velocity) override;
    void pitchbend (int midiChannel, juce::MPEValue value) override;
    void pressure (int midiChannel, juce::MPEValue value) override;
    void timbre (int midiChannel, juce::MPEValue value) override;

private:
    struct Message
    {
        juce::uint8 bytes[3]{};
    };

    /** Queues the message while more than `reserve` slots stay free; note-offs use reserve 0, so
        a full queue refuses new notes and expression before it could lose a release. */
    bool push (juce::uint8 status, juce::uint8 data1, juce::uint8 data2, int reserve) noexcept;

    const KivMpeProcessor& processor;
    juce::AbstractFifo fifo{ capacity };
    std::array<Message, capacity> messages;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MpeKeyboardHandOver)
};
