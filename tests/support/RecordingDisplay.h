/*
 * Stands in for a parameter readout in tests: each of the three callbacks appends a Call tagged
 * with its Kind to calls, in arrival order, and count tallies the calls of one Kind.
 */
#pragma once

#include <vector>

#include "ui/toolkit/KivDisplayParemterChangedCallback.h"

/** A readout that only records what it is told. */
class RecordingDisplay : public KivDisplayParemterChangedCallback
{
public:
    enum class Kind
    {
        show,
        text,
        update
    };

    struct Call
    {
        Kind kind;
        juce::String first;
        /* Set only by showText; show and update calls leave it empty and put the id in first. */
        juce::String second;
        /* Always 0 for text calls. */
        float value;
    };

    void showParameter (juce::String id, float value) override { calls.push_back ({ Kind::show, id, {}, value }); }
    void showText (juce::String a, juce::String b) override { calls.push_back ({ Kind::text, a, b, 0.0f }); }
    void updateParameter (juce::String id, float value) override { calls.push_back ({ Kind::update, id, {}, value }); }

    int count (Kind kind) const
    {
        int n = 0;
        for (const auto& c : calls)
            n += c.kind == kind ? 1 : 0;
        return n;
    }

    std::vector<Call> calls;
};
