/*
 * Carries the on-screen MPE keyboard's events from the message thread to the audio thread as raw
 * MIDI bytes. Each override encodes its event into a fixed ring of three-byte messages managed by
 * an AbstractFifo, and a note-on, bend, pressure or timbre change reaches the base MPEInstrument
 * only once its bytes are queued. addPendingTo later drains the ring into a block's MidiBuffer.
 * followProcessorMode keeps this instrument's layout in step with the processor's mode, and
 * releaseHeldNotes ends held notes through the same queue.
 */
#include "processor/MpeKeyboardHandOver.h"

#include "processor/KivMpeProcessor.h"

namespace
{
// Free slots kept back from the 1024: expression stops once 256 or fewer are free and note-ons
// once 64 or fewer are, leaving the rest for note-offs, which push with reserve 0.
constexpr int noteReserve = 64;
constexpr int expressionReserve = 256;

// Clamps to channels 1..16 and returns the status nibble 0..15; e.g. channel 2 gives 1, so a
// note-on is 0x91, and channel 0 or 20 becomes 1 or 16.
juce::uint8 channelBits (int midiChannel) noexcept
{
    return (juce::uint8) (juce::jlimit (1, 16, midiChannel) - 1);
}

// Clamps to the 7-bit data range; e.g. 130 gives 127 and -3 gives 0.
juce::uint8 dataByte (int value) noexcept
{
    return (juce::uint8) juce::jlimit (0, 127, value);
}
} // namespace

MpeKeyboardHandOver::MpeKeyboardHandOver (const KivMpeProcessor& processorToFollow)
    : processor (processorToFollow)
{
    // Legacy mode on channels 1..16 (the range end is exclusive) with a bend range of 1.
    enableLegacyMode (1, juce::Range<int> (1, 17));
    followProcessorMode();
}

bool MpeKeyboardHandOver::followProcessorMode()
{
    const bool mpeOn = processor.isMpeOn();
    // Already in the matching mode: returning here avoids a layout change, which would drop the
    // notes held here.
    if (mpeOn == ! isLegacyModeEnabled())
        return mpeOn;

    // Changing the layout releases this instrument's notes without messages: the processor's own
    // switch has released every note already.
    if (mpeOn)
    {
        juce::MPEZoneLayout layout;
        layout.setLowerZone (KivMpeProcessor::numMemberChannels, KivMpeProcessor::perNoteBendRange);
        setZoneLayout (layout);
    }
    else
    {
        enableLegacyMode (1, juce::Range<int> (1, 17));
    }
    return mpeOn;
}

// Each pass ends the last note in the list through the noteOff override, so every release is also
// queued for the audio thread.
void MpeKeyboardHandOver::releaseHeldNotes()
{
    while (getNumPlayingNotes() > 0)
    {
        // Copied, because noteOff removes the entry from the list.
        const auto note = getNote (getNumPlayingNotes() - 1);
        noteOff (note.midiChannel, note.initialNote, juce::MPEValue::minValue());
        // The same noteID still at the end means noteOff left it playing.
        if (getNumPlayingNotes() > 0 && getNote (getNumPlayingNotes() - 1).noteID == note.noteID)
            break; // not released (a sustained note): never loop on it
    }
}

void MpeKeyboardHandOver::addPendingTo (juce::MidiBuffer& midi) noexcept
{
    // The read scope marks the messages consumed when it ends, after both copies; the ready region
    // may be split in two at the ring's wrap.
    const auto scope = fifo.read (fifo.getNumReady());
    const auto take = [&] (int start, int size)
    {
        for (int i = start; i < start + size; ++i)
        {
            const auto& m = messages[(size_t) i];
            // Channel pressure (0xD0..0xDF) has one data byte, so its unused stored 0 is dropped;
            // every other kind sent here has two.
            const int length = (m.bytes[0] & 0xf0) == 0xd0 ? 2 : 3;
            midi.addEvent (m.bytes, length, 0);
        }
    };
    take (scope.startIndex1, scope.blockSize1);
    take (scope.startIndex2, scope.blockSize2);
}

bool MpeKeyboardHandOver::push (juce::uint8 status, juce::uint8 data1, juce::uint8 data2, int reserve) noexcept
{
    // E.g. reserve 256: with 256 free the message is refused, with 257 it is queued.
    if (fifo.getFreeSpace() <= reserve)
        return false;

    const auto scope = fifo.write (1);
    // The bytes are written before the write scope commits at the end of the function, so the
    // reader never sees a half-filled message.
    auto& m = messages[(size_t) (scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)];
    m.bytes[0] = status;
    m.bytes[1] = data1;
    m.bytes[2] = data2;
    return true;
}

void MpeKeyboardHandOver::noteOn (int midiChannel, int midiNoteNumber, juce::MPEValue velocity)
{
    if (! KivMpeProcessor::isNoteNumber (midiNoteNumber))
        return;

    // Velocity 0 would be read as a release.
    const auto v = (juce::uint8) juce::jlimit (1, 127, velocity.as7BitInt());
    // A refused note-on also skips the base instrument, so the keyboard never shows a note the
    // audio thread never got.
    if (push ((juce::uint8) (0x90 | channelBits (midiChannel)), dataByte (midiNoteNumber), v, noteReserve))
        juce::MPEInstrument::noteOn (midiChannel, midiNoteNumber, velocity);
}

void MpeKeyboardHandOver::noteOff (int midiChannel, int midiNoteNumber, juce::MPEValue velocity)
{
    if (! KivMpeProcessor::isNoteNumber (midiNoteNumber))
        return;

    push ((juce::uint8) (0x80 | channelBits (midiChannel)), dataByte (midiNoteNumber), dataByte (velocity.as7BitInt()), 0);
    // Runs whether or not the note-off was queued, so this instrument's list always drops the
    // note.
    juce::MPEInstrument::noteOff (midiChannel, midiNoteNumber, velocity);
}

void MpeKeyboardHandOver::pitchbend (int midiChannel, juce::MPEValue value)
{
    const int bend = value.as14BitInt();
    // 14-bit bend as LSB then MSB; e.g. centre 8192 gives 0x00, 0x40.
    if (push ((juce::uint8) (0xe0 | channelBits (midiChannel)), (juce::uint8) (bend & 0x7f), (juce::uint8) ((bend >> 7) & 0x7f), expressionReserve))
        juce::MPEInstrument::pitchbend (midiChannel, value);
}

void MpeKeyboardHandOver::pressure (int midiChannel, juce::MPEValue value)
{
    if (push ((juce::uint8) (0xd0 | channelBits (midiChannel)), dataByte (value.as7BitInt()), 0, expressionReserve))
        juce::MPEInstrument::pressure (midiChannel, value);
}

void MpeKeyboardHandOver::timbre (int midiChannel, juce::MPEValue value)
{
    // Timbre goes out as controller 74 on the note's channel.
    if (push ((juce::uint8) (0xb0 | channelBits (midiChannel)), 74, dataByte (value.as7BitInt()), expressionReserve))
        juce::MPEInstrument::timbre (midiChannel, value);
}
