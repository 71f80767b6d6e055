// The processor frame's share of a block: the same stereo material through the whole
// plug-in processor (parameter delivery, the host meter's notification, the engine)
// and through the engine alone, at 64 and 512 samples per block, 44.1 kHz.
//
//   cmake --build <build> --target plovex_processor_bench && <build>/bench/plovex_processor_bench
//
// The summary prints each block size's CPU time per block for both, the difference
// (what the frame adds) and its share of the processor's time.

#include "product/PlovexProcessor.h"
#include "BenchMaterial.h"
#include "MedianCollector.h"
#include "EngineHarness.h"

#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr double rate = 44100.0;
namespace Parameter = QLM::Plovex::Parameter;
using QLM::Bench::material;

/** A second of stereo material, played round and round in blocks of `size`. */
struct Material
{
    explicit Material (int size) : blockSize (size), buffer (2, size)
    {
        for (int c = 0; c < 2; ++c)
            source.push_back (material (rate, (int) rate, c + 1));
    }

    void next()
    {
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, source[(size_t) c].data() + position, blockSize);
        position = (position + (size_t) blockSize) % (source[0].size() - (size_t) blockSize);
    }

    int blockSize;
    juce::AudioBuffer<float> buffer;
    std::vector<std::vector<float>> source;
    size_t position = 0;
};

void setPlain (QLM::PlovexProcessor& p, int index, float plain)
{
    auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p.parameterState.getParameter (Parameter::IDS[index]));
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

/** The whole processor, stereo in and out, its sidechain bus off, the engine rig's settings. */
void processorBenchmark (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    QLM::PlovexProcessor processor;
    auto layout = processor.getBusesLayout();
    layout.inputBuses.getReference (1) = juce::AudioChannelSet::disabled();
    processor.setBusesLayout (layout);
    processor.setRateAndBufferSizeDetails (rate, blockSize);
    setPlain (processor, Parameter::inputGain, 0.85f);
    setPlain (processor, Parameter::ratio, 2.0f);
    processor.prepareToPlay (rate, blockSize);

    Material m (blockSize);
    juce::MidiBuffer midi;
    for (auto _ : state)
    {
        m.next();
        processor.processBlock (m.buffer, midi);
        benchmark::ClobberMemory();
    }
    processor.releaseResources();
}

/** The engine alone on the same material and settings. */
void engineBenchmark (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    auto engine = QLM::Harness::makeEngine (rate, 2, 2, { { Parameter::inputGain, 0.85f }, { Parameter::ratio, 2.0f } }, blockSize);

    Material m (blockSize);
    for (auto _ : state)
    {
        m.next();
        auto* const* channels = m.buffer.getArrayOfWritePointers();
        engine->processFloat (blockSize, channels, channels);
        benchmark::ClobberMemory();
    }
}

/** What the frame does per block besides running the engine: every parameter checked
    and the changed ones delivered, the host meter read and notified. */
void frameBenchmark (benchmark::State& state)
{
    QLM::PlovexProcessor processor;
    processor.prepareToPlay (rate, 64);
    for (auto _ : state)
    {
        processor.updateParameters();
        benchmark::ClobberMemory();
    }
}

BENCHMARK (frameBenchmark);
BENCHMARK (processorBenchmark)->ArgName ("block")->Arg (64)->Arg (512);
BENCHMARK (engineBenchmark)->ArgName ("block")->Arg (64)->Arg (512);

} // namespace

int main (int argc, char** argv)
{
    // The processor's parameter state needs the framework's message manager.
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    QLM::Bench::MedianCollector collector;
    benchmark::RunSpecifiedBenchmarks (&collector);

    // The frame's own work is measured apart: the difference of the two whole-block
    // cases is smaller than their noise on a busy machine.
    const auto frame = collector.cpuPerIteration.find ("frameBenchmark");
    std::printf ("\n%-8s %14s %14s %12s %14s %14s\n", "block", "processor ns", "engine ns", "frame ns",
                 "frame/engine", "processor RT x");
    for (const char* block : { "64", "512" })
    {
        const auto processor = collector.cpuPerIteration.find (std::string ("processorBenchmark/block:") + block);
        const auto engine = collector.cpuPerIteration.find (std::string ("engineBenchmark/block:") + block);
        if (processor == collector.cpuPerIteration.end() || engine == collector.cpuPerIteration.end()
            || frame == collector.cpuPerIteration.end())
            continue;
        const double realtime = std::atof (block) / rate / (processor->second * 1e-9);
        std::printf ("%-8s %14.0f %14.0f %12.0f %13.2f%% %14.1f\n", block, processor->second, engine->second,
                     frame->second, 100.0 * frame->second / engine->second, realtime);
    }
    benchmark::Shutdown();
    return 0;
}
