#include "state/DocumentValues.h"

#include <cmath>

#include "state/StrictNumber.h"

namespace DocumentValues
{
double finiteDouble (const juce::XmlElement& element, const juce::String& name, double fallback)
{
    if (! element.hasAttribute (name))
        return fallback;

    // JUCE's own number reading overflows on a long exponent.
    return StrictNumber::leadingDouble (element.getStringAttribute (name)).value_or (fallback);
}

float narrowed (double value) noexcept
{
    if (std::isnan (value))
        return 0.0f;
    constexpr auto largest = static_cast<double> (std::numeric_limits<float>::max());
    return static_cast<float> (juce::jlimit (-largest, largest, value));
}

float heldFloat (const juce::XmlElement& element, const juce::String& name, float fallback, float lowest, float highest)
{
    const auto value = finiteDouble (element, name, fallback);
    return static_cast<float> (juce::jlimit (static_cast<double> (lowest), static_cast<double> (highest), value));
}

float unitFloat (const juce::XmlElement& element, const juce::String& name, float fallback)
{
    return heldFloat (element, name, fallback, 0.0f, 1.0f);
}

int integer (const juce::XmlElement& element, const juce::String& name, int fallback)
{
    if (! element.hasAttribute (name))
        return fallback;

    // The same reading as JUCE's (leading blanks, an optional sign, digits up to the first other
    // character, 0 when there are none), but held at int's ends where JUCE's overflows.
    return StrictNumber::leadingInt (element.getStringAttribute (name));
}

bool isNamed (const juce::XmlElement& element, const juce::String& tag)
{
    return element.getTagName().equalsIgnoreCase (tag);
}

const juce::XmlElement* childNamed (const juce::XmlElement& parent, const juce::String& tag)
{
    for (auto* child : parent.getChildIterator())
        if (isNamed (*child, tag))
            return child;
    return nullptr;
}
} // namespace DocumentValues
