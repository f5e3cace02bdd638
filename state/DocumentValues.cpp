#include "state/DocumentValues.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace DocumentValues
{
double finiteDouble (const juce::XmlElement& element, const juce::String& name, double fallback)
{
    if (! element.hasAttribute (name))
        return fallback;

    const auto value = element.getDoubleAttribute (name, fallback);
    return std::isfinite (value) ? value : fallback;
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

    // The same reading as JUCE's (leading blanks, an optional minus, digits up to the first other
    // character, 0 when there are none), but held at int's ends: JUCE's own parse wraps long digit
    // runs round to small numbers and overflows on the most negative one.
    auto text = element.getStringAttribute (name).getCharPointer().findEndOfWhitespace();
    const bool negative = *text == '-';
    if (negative)
        ++text;

    constexpr juce::int64 limit = static_cast<juce::int64> (std::numeric_limits<int>::max()) + 1;
    juce::int64 magnitude = 0;
    for (; text.isDigit(); ++text)
        magnitude = std::min (limit, magnitude * 10 + static_cast<juce::int64> (*text - '0'));

    const auto value = negative ? -magnitude : magnitude;
    return static_cast<int> (juce::jlimit<juce::int64> (std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), value));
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
