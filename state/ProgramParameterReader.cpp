#include "state/ProgramParameterReader.h"

#include <array>
#include <cmath>

#include "processor/ParameterIds.h"
#include "processor/Params.h"
#include "state/DocumentValues.h"

namespace ids = ParameterIds;

namespace
{
struct Stored
{
    const juce::String& id;
    float fallback = 0.0f;
};

// Each list is in the order the values are set: listeners hear of them in this order.
const std::array<Stored, 44> mainGroup{ {
    { ids::unisonovoices },
    { ids::unisonodetune, 0.1f },
    { ids::unsionospread },
    { ids::dcolfovalue },
    { ids::dcopwmvalue },
    { ids::dcopwmmode },
    { ids::voicemode },
    { ids::dcopulseenabled },
    { ids::dcosawenabled },
    { ids::dcosuboscenabled },
    { ids::dcosuboscvolume },
    { ids::dconoisevolume },
    { ids::hpfvalue },
    { ids::filtercutoff, 1.0f },
    { ids::filterresonance },
    { ids::filterenvelopemode },
    { ids::filterenvelopevalue },
    { ids::filtermodulationvalue },
    { ids::filterkeyboardvalue },
    { ids::volume, 0.5f },
    { ids::masterfinetune, 0.5f },
    { ids::octavetranspose, 0.5f },
    { ids::vcamode },
    { ids::adsrattack },
    { ids::adsrdecay },
    { ids::adsrsustain },
    { ids::adsrrelease },
    { ids::lforate },
    { ids::lfodelaytime },
    { ids::lfotriggermode },
    { ids::lfowaveform },
    { ids::lfoinverted },
    { ids::chorus1enable },
    { ids::chorus2enable },
    { ids::controlvelocityvolume },
    { ids::controlvelocityenvelope },
    { ids::controlbenderfilter },
    { ids::controlbenderdco },
    { ids::controlMwLfoDco },
    { ids::portamentointensity },
    { ids::portamentomode },
    { ids::portamentopoly },
    { ids::engineoff },
    { ids::portamentotimeenabled },
} };

const std::array<Stored, 10> effectGroup{ {
    { ids::reverbDryWet },
    { ids::reverbSize, 0.8f },
    { ids::reverbDelay },
    { ids::reverbTone, 0.5f },
    { ids::delayDryWet },
    { ids::delayTime, 0.3f },
    { ids::delaySync },
    { ids::delaySpread, 0.5f },
    { ids::delayTone, 0.5f },
    { ids::delayFeedback, 0.2f },
} };

// The arpeggiator group without "arpspecialmode", which goes through its own conversion.
const std::array<Stored, 9> arpeggiatorGroup{ {
    { ids::arpenabled },
    { ids::arpsyncenabled },
    { ids::arpmode },
    { ids::arprange },
    { ids::arprate, 0.5f },
    { ids::voicehold },
    { ids::miditriggerarp16sync },
    { ids::midiclocksync },
    { ids::hostsync },
} };

const std::array<Stored, 4> lastGroup{ {
    { ids::maxpoly, 0.45f },
    { ids::keytranspose, 0.5f },
    { ids::lfomanualtriggerenabled },
    { ids::mpeEnabled },
} };

// Free LFO rates of the old three-way rate switch, in the order of its positions.
constexpr float oneThirtyFirst = 0.032258064f;
const std::array<float, 14> oldLfoRates = []
{
    constexpr std::array<float, 14> multiples{ 29, 26, 23, 20, 17, 14, 31, 28, 25, 22, 27, 24, 21, 18 };
    std::array<float, 14> rates{};
    for (size_t i = 0; i < rates.size(); ++i)
        rates[i] = multiples[i] * oneThirtyFirst;
    return rates;
}();

constexpr float oneThird = 0.33333334f;
constexpr float oneSeventeenth = 0.05882353f;

void setValue (Params& params, const juce::String& id, float normalised)
{
    auto* parameter = params.getParameter (id);
    jassert (parameter != nullptr);
    if (parameter != nullptr)
        parameter->setValueNotifyingHost (normalised);
}

template <size_t N>
void setGroup (Params& params, const juce::XmlElement& program, const std::array<Stored, N>& group)
{
    for (const auto& entry : group)
        setValue (params, entry.id, DocumentValues::unitFloat (program, entry.id, entry.fallback));
}

bool isOn (Params& params, const juce::String& id)
{
    return params.getParameterValue (id) >= 0.5f;
}

void readArpeggiatorGroup (Params& params, const juce::XmlElement& program, float version)
{
    setGroup (params, program, arpeggiatorGroup);

    // Values are held in 0..1 before they are converted, so every step and index below stays in range.
    const auto specialMode = DocumentValues::unitFloat (program, ids::arpspecialmode, 0.0f);
    if (version < 1.1f)
    {
        // Documents before 1.1 knew three special modes on the 0..1 scale.
        const auto mode = std::floor (2.0f * specialMode + 0.5f);
        setValue (params, ids::arpspecialmode, (mode + 1.0f) * oneThird - oneThird);
    }
    else
    {
        setValue (params, ids::arpspecialmode, specialMode);
    }

    if (version < 3.9f)
    {
        // Before 3.9 the free LFO rate was a 14-step switch; map it onto today's continuous rate.
        const auto triggerMode = static_cast<double> (DocumentValues::unitFloat (program, ids::lfotriggermode, 0.0f));
        if (static_cast<float> (std::floor (2.0 * triggerMode + 0.5)) == 0.0f)
        {
            const auto storedRate = static_cast<double> (DocumentValues::unitFloat (program, ids::lforate, 0.0f));
            const auto step = static_cast<size_t> (storedRate * 13.0);
            setValue (params, ids::lforate, step < oldLfoRates.size() ? oldLfoRates[step] : 0.0f);
        }
    }

    if (version < 7.0f)
    {
        // Before 7 the synced arpeggiator rate had twelve steps; today's scale has six slower ones below them.
        if (program.hasAttribute (ids::arpsyncenabled) && DocumentValues::unitFloat (program, ids::arpsyncenabled, 0.0f) >= 0.5f)
        {
            const auto storedRate = static_cast<double> (DocumentValues::unitFloat (program, ids::arprate, 0.0f));
            const auto step = static_cast<int> (storedRate * 11.0);
            setValue (params, ids::arprate, static_cast<float> (step + 6) * oneSeventeenth);
        }
    }
}
} // namespace

void readProgram (const juce::XmlElement& program, Params& params, float version, bool tuningLocked)
{
    if (! DocumentValues::isNamed (program, "program"))
        return;

    params.programName.set (program.getStringAttribute ("programname", "Not Saved"));

    if (params.currentPresetPath.get().isEmpty())
        params.currentPresetPath.set (program.getStringAttribute ("path"));

    if (! tuningLocked)
        setValue (params, ids::mtsEnabled, DocumentValues::unitFloat (program, ids::mtsEnabled, 0.0f));

    setGroup (params, program, mainGroup);

    // The locks are looked at when their group is reached; they are never read from the document.
    if (! isOn (params, ids::paramfxlock))
        setGroup (params, program, effectGroup);

    if (! isOn (params, ids::arpnotloadsettings))
        readArpeggiatorGroup (params, program, version);

    setGroup (params, program, lastGroup);

    setValue (params, ids::lfomanualtriggeractive, 0.0f);
    setValue (params, ids::panic, 0.0f);
}
