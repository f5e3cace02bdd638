// The free FST definitions, with one correction: the speaker arrangement carries the fixed array of
// eight speakers that the VST2 ABI has (FST declares a flexible array). JUCE's wrapper and hosts
// size arrangements on the fixed array, so without it an arrangement of up to eight channels is
// written past its allocation.
#pragma once

#define fstSpeakerArrangement_ lumoraFstFlexibleSpeakerArrangement_
#define t_fstSpeakerArrangement lumoraFstFlexibleSpeakerArrangement
#define VstSpeakerArrangement lumoraFstFlexibleVstSpeakerArrangement
#include <pluginterfaces/fst/fst.h>
#undef VstSpeakerArrangement
#undef t_fstSpeakerArrangement
#undef fstSpeakerArrangement_

typedef struct fstSpeakerArrangement_
{
    int type;
    int numChannels;
    t_fstSpeakerProperties speakers[8];
} t_fstSpeakerArrangement;

typedef t_fstSpeakerArrangement VstSpeakerArrangement;
