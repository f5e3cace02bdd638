#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

#include <juce_audio_processors/juce_audio_processors.h>

#include "support/AllocationCounter.h"
#include "support/MessageLoop.h"

/** A processor played the way a host plays it in real time: a thread of its own calls processBlock
    block after block at the pace of the audio clock (not offline), while the test's thread - the
    message thread - runs the message loop, changes parameters and queues MIDI through a lock-free
    queue. Every processBlock is counted for heap allocations on the audio thread. */
class RealTimeRig
{
public:
    explicit RealTimeRig (juce::AudioProcessor& processorToPlay, double rate = 48000.0, int samplesPerBlock = 128)
        : processor (processorToPlay), sampleRate (rate), blockSize (samplesPerBlock)
    {
        processor.setNonRealtime (false);
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
        processor.setPlayHead (&playHead);
    }

    ~RealTimeRig()
    {
        stop();
        processor.setPlayHead (nullptr);
    }

    void start()
    {
        running = true;
        audioThread = std::thread ([this]
                                   { run(); });
    }

    void stop()
    {
        running = false;
        if (audioThread.joinable())
            audioThread.join();
    }

    /** Message thread: the message reaches the audio thread at the start of a following block. */
    void send (const juce::MidiMessage& message)
    {
        const auto scope = midiQueue.write (1);
        if (scope.blockSize1 + scope.blockSize2 != 1 || message.getRawDataSize() > 3)
            return;
        auto& slot = midiSlots[(size_t) (scope.blockSize1 == 1 ? scope.startIndex1 : scope.startIndex2)];
        slot.size = message.getRawDataSize();
        std::copy (message.getRawData(), message.getRawData() + slot.size, slot.bytes.begin());
    }

    /** The host's transport, as the audio thread's play head reports it. */
    void setTempo (double bpm) { tempo.store (bpm); }
    void setPlaying (bool on) { playing.store (on); }

    /** Message thread: runs the message loop until the condition holds (true) or the time is up. */
    static bool runUntil (const std::function<bool()>& condition, int timeoutMs)
    {
        return MessageLoop::pumpUntil (condition, timeoutMs);
    }

    /** Message thread: lets the given number of blocks pass (or gives up after ten seconds). */
    bool runBlocks (long count)
    {
        const long target = blocks.load() + count;
        return runUntil ([&]
                         { return blocks.load() >= target; },
                         10000);
    }

    long blocksRendered() const noexcept { return blocks.load(); }
    long mostAllocationsInOneBlock() const noexcept { return mostAllocations.load(); }
    bool allFinite() const noexcept { return finite.load(); }

    /** The loudest sample since the last call. */
    float takePeak() noexcept { return peak.exchange (0.0f); }

private:
    struct Slot
    {
        std::array<juce::uint8, 3> bytes{};
        int size = 0;
    };

    struct PlayHead : juce::AudioPlayHead
    {
        explicit PlayHead (RealTimeRig& r) : rig (r) {}

        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm (rig.tempo.load());
            info.setIsPlaying (rig.playing.load());
            info.setPpqPosition (rig.quarterNotes);
            return info;
        }

        RealTimeRig& rig;
    };

    void run()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        midi.ensureSize (4096);
        const auto blockDuration = std::chrono::duration<double> (blockSize / sampleRate);
        auto due = std::chrono::steady_clock::now();

        while (running.load())
        {
            midi.clear();
            const auto scope = midiQueue.read (midiQueue.getNumReady());
            scope.forEach ([&] (int index)
                           {
                const auto& slot = midiSlots[(size_t) index];
                midi.addEvent (slot.bytes.data(), slot.size, 0); });

            long allocations;
            {
                AllocationCounter::Scope counting;
                processor.processBlock (buffer, midi);
                allocations = counting.count();
            }
            if (allocations > mostAllocations.load())
                mostAllocations.store (allocations);

            float loudest = peak.load();
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < blockSize; ++i)
                {
                    const float v = buffer.getSample (channel, i);
                    if (! std::isfinite (v))
                        finite.store (false);
                    loudest = std::max (loudest, std::abs (v));
                }
            peak.store (loudest);

            quarterNotes += blockSize / sampleRate * tempo.load() / 60.0;
            ++blocks;
            due += std::chrono::duration_cast<std::chrono::steady_clock::duration> (blockDuration);
            std::this_thread::sleep_until (due);
        }
    }

    juce::AudioProcessor& processor;
    const double sampleRate;
    const int blockSize;
    PlayHead playHead{ *this };
    std::atomic<double> tempo{ 120.0 };
    std::atomic<bool> playing{ false };
    double quarterNotes = 0.0; // audio thread

    juce::AbstractFifo midiQueue{ 1024 };
    std::array<Slot, 1024> midiSlots;

    std::atomic<bool> running{ false };
    std::atomic<long> blocks{ 0 };
    std::atomic<long> mostAllocations{ 0 };
    std::atomic<bool> finite{ true };
    std::atomic<float> peak{ 0.0f };
    std::thread audioThread;
};
