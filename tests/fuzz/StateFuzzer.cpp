// libFuzzer target for the stored state: arbitrary bytes go to setStateInformation
// on a prepared processor, followed by a save, a restore of that save and one
// processed block. Whatever the bytes, nothing may crash, leak or hang, and
// afterwards:
//   - every parameter's normalised value is finite and within 0..1;
//   - every plain value (what the engine is handed) is finite; a continuous one
//     lies within 0..1, a choice one is a whole number below its choice count;
//   - a save describes the live state: restoring it gives every parameter the
//     value it had when saved, and saving again gives the same bytes;
//   - the processed block is finite.
// A broken rule aborts, which the fuzzer reports as a crash with the input.
//
//   scripts/fuzz.sh [seconds | -runs=N]

#include "product/PlovexProcessor.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

[[noreturn]] void fail (const char* what, const juce::String& detail = {})
{
    std::fprintf (stderr, "state fuzzer: %s %s\n", what, detail.toRawUTF8());
    std::fflush (stderr);
    std::abort();
}

struct Rig
{
    Rig()
    {
        processor->prepareToPlay (sampleRate, blockSize);
        processor->getStateInformation (defaultState);

        const int channels = juce::jmax (processor->getTotalNumInputChannels(),
                                         processor->getTotalNumOutputChannels());
        input.setSize (channels, blockSize);

        // A loud tone on the main input and a quieter one on the sidechain, so
        // that the detector, the gain stage and the sidechain path all work.
        for (int c = 0; c < channels; ++c)
            for (int s = 0; s < blockSize; ++s)
                input.setSample (c, s, (c < 2 ? 0.8f : 0.3f) * (float) std::sin (0.0523 * (c + 1) * s));

        buffer.makeCopyOf (input);
    }

    // Declared first so that it outlives the processor.
    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<QLM::PlovexProcessor> processor = std::make_unique<QLM::PlovexProcessor>();
    juce::MemoryBlock defaultState;
    juce::AudioBuffer<float> input;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};

Rig& rig()
{
    static Rig instance;
    return instance;
}

/** The XML text of a saved state, for the report. */
juce::String xmlTextOf (const juce::MemoryBlock& state)
{
    if (state.getSize() < 9)
        return {};

    return juce::String::fromUTF8 (static_cast<const char*> (state.getData()) + 8, (int) state.getSize() - 9);
}

juce::Array<float> normalisedValuesOf (QLM::BaseProcessor& p)
{
    juce::Array<float> values;

    for (auto* parameter : p.getParameters())
        values.add (parameter->getValue());

    return values;
}

void checkParameters (QLM::BaseProcessor& p, const char* when)
{
    for (auto* parameter : p.getParameters())
    {
        const float normalised = parameter->getValue();

        if (! std::isfinite (normalised) || normalised < 0.0f || normalised > 1.0f)
            fail (when, parameter->getName (64) + ": normalised value " + juce::String (normalised));
    }

    for (int i = 0; i < p.numParameters; ++i)
    {
        const float plain = p.parameterValues[i]->load();
        const float sent = p.sentParameterValues[i];
        const auto& id = p.parameterIds[i];

        if (! std::isfinite (plain) || ! std::isfinite (sent))
            fail (when, id + ": plain value " + juce::String (plain) + ", engine has " + juce::String (sent));

        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (p.parameterState.getParameter (id)))
        {
            const auto count = (float) choice->choices.size();

            for (const float v : { plain, sent })
                if (v != std::floor (v) || v < 0.0f || v >= count)
                    fail (when, id + ": choice value " + juce::String (v));
        }
        else
        {
            for (const float v : { plain, sent })
                if (v < 0.0f || v > 1.0f)
                    fail (when, id + ": plain value " + juce::String (v));
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    rig();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& r = rig();
    auto& p = *r.processor;

    // Start every input from the defaults and a silent engine, so that a finding
    // replays on its own.
    p.setStateInformation (r.defaultState.getData(), (int) r.defaultState.getSize());
    p.prepareToPlay (sampleRate, blockSize);

    p.setStateInformation (data, (int) juce::jmin (size, (std::size_t) 1 << 30));
    checkParameters (p, "after restore:");

    const auto live = normalisedValuesOf (p);
    juce::MemoryBlock saved;
    p.getStateInformation (saved);

    if (saved.getSize() < 9)
        fail ("the save wrote", juce::String (saved.getSize()) + " bytes");

    p.setStateInformation (saved.getData(), (int) saved.getSize());

    for (int i = 0; i < live.size(); ++i)
        if (p.getParameters()[i]->getValue() != live[i])
            fail ("a save does not describe the live state:",
                  p.getParameters()[i]->getName (64) + " was " + juce::String (live[i]) + ", restores as "
                      + juce::String (p.getParameters()[i]->getValue()) + "\n  saved: " + xmlTextOf (saved));

    juce::MemoryBlock savedAgain;
    p.getStateInformation (savedAgain);

    if (saved != savedAgain)
        fail ("a saved state does not restore to itself:",
              "\n  first save:  " + xmlTextOf (saved) + "\n  second save: " + xmlTextOf (savedAgain));

    r.buffer.makeCopyOf (r.input, true);
    p.processBlock (r.buffer, r.midi);
    checkParameters (p, "after a processed block:");

    for (int c = 0; c < r.buffer.getNumChannels(); ++c)
        for (int s = 0; s < r.buffer.getNumSamples(); ++s)
            if (! std::isfinite (r.buffer.getSample (c, s)))
                fail ("the processed block is not finite at", "channel " + juce::String (c) + ", sample " + juce::String (s));

    return 0;
}
