#include "PlovexParameters.h"
#include "PlovexProcessor.h"

namespace QLM
{
namespace
{
struct FactoryPreset
{
    const char* name;
    float values[Plovex::Parameter::count]; // normalised, by parameter index
};

// Values in the order of Plovex::Parameter: Power, Link, External Sidechain,
// Auto Fast, Ratio, Meter Mode, Input gain, Output Gain, Attack, Release,
// Sidechain Highpass, Mix.
constexpr FactoryPreset factoryPresets[] = {
    { "Default",    { 1, 1, 0, 0, 0.2f, 0.5f, 0.555f,    0.555f,    0.5f,      0.5f,   0.0f,   1.0f } },
    { "Smooth",     { 1, 1, 0, 0, 0.4f, 0.5f, 0.5f,      0.668853f, 0.833333f, 0.0f,   0.0f,   1.0f } },
    { "Loudness",   { 1, 1, 0, 0, 0.4f, 0.5f, 0.673355f, 0.557065f, 0.333333f, 0.695f, 0.0f,   1.0f } },
    { "Density",    { 1, 1, 0, 1, 0.2f, 0.5f, 0.9f,      0.584226f, 0.0f,      0.0f,   0.0f,   1.0f } },
    { "Smack",      { 1, 1, 0, 0, 0.2f, 0.5f, 0.618519f, 0.618519f, 0.666667f, 1.0f,   0.625f, 1.0f } },
    { "Drumroom",   { 1, 1, 0, 0, 0.4f, 0.5f, 0.8f,      0.55589f,  0.0f,      1.0f,   1.0f,   0.15f } },
    { "Distorted",  { 1, 1, 0, 0, 0.0f, 0.5f, 1.0f,      0.177518f, 0.0f,      0.0f,   0.0f,   1.0f } },
};
} // namespace

void PlovexProcessor::createPresets()
{
    for (const auto& factory : factoryPresets)
    {
        auto& preset = presets[numPresets++];
        preset.name = factory.name;
        preset.numValues = Plovex::Parameter::count;

        for (int k = 0; k < preset.numValues; ++k)
            preset.values[k] = factory.values[k];
    }
}
} // namespace QLM
