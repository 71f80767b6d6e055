/*
 * Drives a real processor block by block while tests read what reached its engine through
 * `engine`, which points to the same object as the processor's `dsp`.
 */
#pragma once

#include "RecordingDsp.h"
#include "product/PlovexProcessor.h"

#include <memory>

namespace QLM::Test
{
/** A Plovex processor whose engine is replaced by a RecordingDsp. */
struct RecordingProcessor
{
    explicit RecordingProcessor (int latency = 32)
    {
        delete processor->dsp;
        engine = new RecordingDsp (latency);
        processor->dsp = engine;
    }

    // `id` must exist: getParameter returns null for an unknown one, and the result is
    // dereferenced.
    juce::RangedAudioParameter& parameter (const juce::String& id)
    {
        return *processor->parameterState.getParameter (id);
    }

    template <typename Sample = float>
    void processBlocks (int count, int numSamples = 64)
    {
        // Processing is in place, so four inputs and two outputs need four channels.
        juce::AudioBuffer<Sample> buffer (juce::jmax (processor->getTotalNumInputChannels(),
                                                      processor->getTotalNumOutputChannels()),
                                          numSamples);
        juce::MidiBuffer midi;
        for (int i = 0; i < count; ++i)
            processor->processBlock (buffer, midi);
    }

    // Initialised before the constructor body, which needs it to swap engines.
    std::unique_ptr<PlovexProcessor> processor = std::make_unique<PlovexProcessor>();
    RecordingDsp* engine = nullptr;
};
} // namespace QLM::Test
