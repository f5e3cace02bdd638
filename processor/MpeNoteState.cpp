/*
 * Sets the note record up for a sample rate and for each new note; beginNoteSetup zeroes values
 * and targets, and until endNoteSetup each target setter also writes the smoothed value, so a
 * note's first expression lands at once instead of gliding in.
 */
#include "processor/MpeNoteState.h"

MpeNoteState::MpeNoteState() noexcept
    : settings (&MpeSettings::defaults())
{
}

void MpeNoteState::setSampleRate (float rate) noexcept
{
    for (auto* smoother : { &timbre, &pressure })
    {
        smoother->sampleRate = rate;
        smoother->updateCoefficients();
    }

    // Scales with the rate so the glide lasts the same time: at 44100 the weight is 200 and the
    // coefficient 1/201; at 88200 they become 400 and 1/401.
    pitchWeight = pitchSmoothing * rate / 44100.0f;
    pitchCoef = 1.0f / (1.0f + pitchWeight);
    pitch = 0.0f;
}

void MpeNoteState::beginNoteSetup() noexcept
{
    settingUp = true;

    // Settings 0..1 map to 0..2000 ms; the default 0.1 gives 200 ms.
    const float riseMs = settings->rise * 2000.0f;
    const float fallMs = settings->fall * 2000.0f;
    for (auto* smoother : { &timbre, &pressure })
    {
        smoother->riseMs = riseMs;
        smoother->fallMs = fallMs;
        smoother->updateCoefficients();
        smoother->value = 0.0f;
    }

    pitch = 0.0f;
    pressureTarget = 0.0f;
    timbreTarget = 0.0f;
    pitchTarget = 0.0f;
}

void MpeNoteState::setPressureTarget (float value) noexcept
{
    pressureTarget = value;
    if (settingUp)
        pressure.value = value;
}

void MpeNoteState::setTimbreTarget (float value) noexcept
{
    timbreTarget = value;
    if (settingUp)
        timbre.value = value;
}

void MpeNoteState::setPitchTarget (float semitones) noexcept
{
    pitchTarget = semitones;
    if (settingUp)
        pitch = semitones;
}

void MpeNoteState::releaseTargets() noexcept
{
    pressureTarget = 0.0f;
    timbreTarget = 0.0f;
    pitchTarget = 0.0f;
}
