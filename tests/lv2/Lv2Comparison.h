#pragma once

// Renders the same material through the LV2 (our lilv host) and the VST3 (the
// framework's host) with the same settings, for the tests that compare them.

#include "Lv2TestHost.h"
#include "Vst3Reference.h"

#include "lv2/PlovexPorts.h"

#include <cmath>
#include <random>
#include <vector>

namespace QLM::Test
{
constexpr double comparisonRate = 48000.0;
constexpr int comparisonBlock = 512;

/** Test material: a drum-like pulse train over two tones and some noise, loud
    enough to make the compressor work; the sidechain gets a different pulse. */
struct Material
{
    explicit Material (int numSamples, unsigned seed = 7)
    {
        std::mt19937 random (seed);
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);

        for (auto* channel : { &left, &right, &sidechainLeft, &sidechainRight })
            channel->resize ((size_t) numSamples);

        for (int n = 0; n < numSamples; ++n)
        {
            const double t = n / comparisonRate;
            const double beat = std::fmod (t, 0.25);
            const double hit = std::exp (-beat * 30.0) * std::sin (2.0 * M_PI * 60.0 * beat);
            const double tones = 0.2 * std::sin (2.0 * M_PI * 220.0 * t) + 0.1 * std::sin (2.0 * M_PI * 1370.0 * t + 0.3);
            left[(size_t) n] = (float) (0.5 * hit + tones) + 0.02f * noise (random);
            right[(size_t) n] = (float) (0.45 * hit - tones) + 0.02f * noise (random);

            const double key = std::fmod (t + 0.1, 0.5);
            sidechainLeft[(size_t) n] = (float) (0.8 * std::exp (-key * 20.0) * std::sin (2.0 * M_PI * 90.0 * key));
            sidechainRight[(size_t) n] = 0.7f * sidechainLeft[(size_t) n] + 0.01f * noise (random);
        }
    }

    std::vector<const float*> inputsAt (int offset, bool withSidechain) const
    {
        std::vector<const float*> inputs { left.data() + offset, right.data() + offset };
        if (withSidechain)
        {
            inputs.push_back (sidechainLeft.data() + offset);
            inputs.push_back (sidechainRight.data() + offset);
        }
        return inputs;
    }

    std::vector<float> left, right, sidechainLeft, sidechainRight;
};

/** A port value in the port's own unit, by symbol. */
struct PortSetting
{
    const char* symbol;
    float value;
};

inline int parameterIndexOf (const juce::String& symbol)
{
    for (int i = 0; i < Plovex::Parameter::count; ++i)
        if (symbol == Plovex::Lv2::CONTROLS[i].symbol)
            return i;

    return -1;
}

inline int numChoicesOf (int index)
{
    switch (Plovex::Lv2::CONTROLS[index].unit)
    {
        case Plovex::Lv2::Unit::toggle: return 2;
        case Plovex::Lv2::Unit::choice: return index == Plovex::Parameter::ratio ? 6 : 3;
        default: return 0;
    }
}

/** The same setting on both: the port value on the LV2, its parameter value on the VST3. */
inline void apply (const PortSetting& setting, Lv2Instance& lv2, Vst3Reference& vst3)
{
    lv2.port (setting.symbol) = setting.value;
    const int index = parameterIndexOf (setting.symbol);
    vst3.setPlain (Plovex::Parameter::IDS[index], Plovex::Lv2::plainValue (index, setting.value, numChoicesOf (index)));
}
} // namespace QLM::Test
