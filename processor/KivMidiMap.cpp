/*
 * Keeps, for each MIDI controller 0..127, the index of the parameter it drives, plus the last
 * learnt parameter. IDs are turned into indices through ParameterIds on the way in and back into
 * IDs on the way out. Every stored index passes sanitiseIndex first, so the atomics only ever hold
 * an in-range index or noParameter.
 */
#include "processor/KivMidiMap.h"

#include "processor/ParameterIds.h"

KivMidiMap::KivMidiMap()
{
    // Sets all 128 entries to noParameter, so every controller starts unmapped.
    clear();
}

std::int16_t KivMidiMap::sanitiseIndex (int parameterIndex) noexcept
{
    // An index equal to numParameterIds or any negative index becomes noParameter.
    if (parameterIndex < 0 || parameterIndex >= ParameterIds::numParameterIds)
        return noParameter;
    return static_cast<std::int16_t> (parameterIndex);
}

int KivMidiMap::getParameterIndex (int controller) const noexcept
{
    // An out-of-range controller such as 128 or -1 is never used to index the array.
    if (! isController (controller))
        return noParameter;
    return parameterIndices[(size_t) controller].load (std::memory_order_relaxed);
}

const juce::String& KivMidiMap::getParameterId (int controller) const noexcept
{
    return ParameterIds::idAt (getParameterIndex (controller));
}

void KivMidiMap::setParameterIndex (int controller, int parameterIndex) noexcept
{
    if (isController (controller))
        parameterIndices[(size_t) controller].store (sanitiseIndex (parameterIndex), std::memory_order_relaxed);
}

void KivMidiMap::setParameterId (int controller, const juce::String& parameterId) noexcept
{
    // Whatever index ParameterIds::indexOf returns is checked by sanitiseIndex, so an index
    // outside the table unmaps the controller.
    setParameterIndex (controller, ParameterIds::indexOf (parameterId));
}

void KivMidiMap::clear() noexcept
{
    for (auto& entry : parameterIndices)
        entry.store (noParameter, std::memory_order_relaxed);
}

const juce::String& KivMidiMap::getLastParameterId() const noexcept
{
    return ParameterIds::idAt (getLastParameterIndex());
}

void KivMidiMap::setLastParameterId (const juce::String& parameterId) noexcept
{
    setLastParameterIndex (ParameterIds::indexOf (parameterId));
}

void KivMidiMap::setLastParameterIndex (int parameterIndex) noexcept
{
    lastParameterIndex.store (sanitiseIndex (parameterIndex), std::memory_order_relaxed);
}
