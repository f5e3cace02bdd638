#pragma once

#include "engine/RelaxedAtomic.h"
#include "processor/MpeSettings.h"
#include "processor/MpeSmoother.h"

/** One MIDI note number's expression: smoothed pressure, timbre and per-note pitch with their
    targets. The front end writes the targets; the voice playing the note steps and reads it once
    per sample. 128 of them live for the processor's life, so voices may keep pointers. */
class MpeNoteState
{
public:
    MpeNoteState() noexcept;

    /** The settings whose blends, rise and fall this record follows (kept by pointer). */
    void setSettings (const MpeSettings& newSettings) noexcept { settings = &newSettings; }
    const MpeSettings& getSettings() const noexcept { return *settings; }

    void setSampleRate (float rate) noexcept;

    /** One sample of smoothing; audio thread. Inline: every sounding voice calls it per sample. */
    void advance() noexcept
    {
        timbre.step (timbreTarget);
        pressure.step (pressureTarget);
        pitch = (pitch * pitchWeight + pitchTarget) * pitchCoef;
    }

    /** A step would change nothing: both smoothers sit on their targets and the pitch on its
        smoothing's fixed point. Stays true until a target, the rate or a note start changes it. */
    bool isAtRest() const noexcept
    {
        return timbre.value == timbreTarget && pressure.value == pressureTarget
            && (pitch * pitchWeight + pitchTarget) * pitchCoef == pitch;
    }

    /** Start of a note: rise and fall from the settings, every value and target back to 0, and
        the setters write through to the smoothed values until endNoteSetup(). */
    void beginNoteSetup() noexcept;
    void endNoteSetup() noexcept { settingUp = false; }

    void setPressureTarget (float value) noexcept;
    void setTimbreTarget (float value) noexcept;
    void setPitchTarget (float semitones) noexcept;

    /** Note released: the targets return to 0 and the smoothed values glide back. */
    void releaseTargets() noexcept;

    float getPressure() const noexcept { return pressure.value; }
    float getTimbre() const noexcept { return timbre.value; }
    float getPitch() const noexcept { return pitch; }

    MpeSmoother timbre;
    MpeSmoother pressure;
    float pitchSmoothing = 200.0f;
    float pitchWeight = 200.0f;
    float pitchCoef = 1.0f / 201.0f;
    float pitch = 0.0f;
    RelaxedAtomic<float> pressureTarget{ 0.0f };
    RelaxedAtomic<float> timbreTarget{ 0.0f };
    RelaxedAtomic<float> pitchTarget{ 0.0f };
    bool settingUp = false;

private:
    const MpeSettings* settings;
};
