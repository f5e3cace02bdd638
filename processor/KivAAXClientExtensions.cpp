/*
 * Answers the AAX wrapper's ID query with one of two fixed codes, each packed by fourCharCode with
 * its first character in the top byte.
 */
#include "processor/KivAAXClientExtensions.h"

juce::int32 KivAAXClientExtensions::getPluginIDForMainBusConfig (const juce::AudioChannelSet&,
                                                                 const juce::AudioChannelSet&,
                                                                 bool idForAudioSuite) const
{
    return idForAudioSuite ? fourCharCode ("xyaa") : fourCharCode ("xcaa");
}
