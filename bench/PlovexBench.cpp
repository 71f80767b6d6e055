// Plovex engine benchmarks.
//
//   cmake --build <build> --target plovex_bench && <build>/bench/plovex_bench
//   (add --benchmark_repetitions=5 on a busy machine: the summary then uses medians)
//
// Engine: stereo in 512-sample float blocks, as a host runs it, at 44.1 kHz (4x),
// 96 kHz (2x) and 192 kHz (1x), with and without an enabled stereo sidechain.
// Kernel: the bare arithmetic of the same work, written plainly in double precision
// (polyphase interpolation, decimation dot product, one biquad, one first-order
// filter, the detector arithmetic and the degree-7 polynomial per channel and
// oversampled sample, each dot product with four partial sums). The summary prints
// each engine case's real-time factor (seconds of audio per CPU second) and its CPU
// cost relative to the kernel at the same rate.

#include "BenchMaterial.h"
#include "MedianCollector.h"
#include "EngineHarness.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int blockSize = 512;
namespace Parameter = QLM::Plovex::Parameter;
using QLM::Bench::material;

/** One engine with a second of material per input, played in blocks round and round. */
struct EngineRig
{
    EngineRig (double rate, int inputs, bool sidechain)
        : engine (QLM::Harness::makeEngine (rate, inputs, 2,
                                         { { Parameter::inputGain, 0.85f }, // into compression
                                           { Parameter::ratio, 2.0f },      // 8:1
                                           { Parameter::externalSidechain, sidechain ? 1.0f : 0.0f } },
                                         blockSize)),
          numInputs (inputs)
    {

        for (int c = 0; c < inputs; ++c)
            source.push_back (material (rate, (int) rate, c + 1));
        buffers.assign ((size_t) inputs, std::vector<float> (blockSize));
        for (auto& b : buffers)
            pointers.push_back (b.data());
    }

    void block()
    {
        const auto length = source[0].size();
        for (size_t c = 0; c < buffers.size(); ++c)
            std::copy_n (source[c].begin() + (long) position, blockSize, buffers[c].begin());
        position = (position + blockSize) % (length - blockSize);
        engine->processFloat (blockSize, pointers.data(), pointers.data());
    }

    std::unique_ptr<QLM::PlovexDsp> engine;
    int numInputs;
    std::vector<std::vector<float>> source, buffers;
    std::vector<float*> pointers;
    size_t position = 0;
};

void reportAudio (benchmark::State& state, double rate)
{
    state.counters["realtime"] =
        benchmark::Counter ((double) state.iterations() * blockSize / rate, benchmark::Counter::kIsRate);
}

void engineBenchmark (benchmark::State& state)
{
    const double rate = (double) state.range (0);
    const bool sidechain = state.range (1) != 0;
    EngineRig rig (rate, sidechain ? 4 : 2, sidechain);

    for (auto _ : state)
    {
        rig.block();
        benchmark::ClobberMemory();
    }
    reportAudio (state, rate);
}

/** The same work as bare arithmetic: no smoothing, tables, meters, mixing or layout. */
struct Kernel
{
    explicit Kernel (int oversampling) : f (oversampling), n (32 * oversampling)
    {
        for (int p = 0; p < 4; ++p)
            for (int j = 0; j < 33; ++j)
                up[p][j] = 0.01 * std::sin (p + j * 0.3);
        for (int k = 0; k <= 128; ++k)
            down[k] = 0.01 * std::cos (k * 0.2);
    }

    static double dot33 (const double* c, const double* x)
    {
        double a0 = 0, a1 = 0, a2 = 0, a3 = 0;
        int j = 0;
        for (; j + 4 <= 33; j += 4)
        {
            a0 += c[j] * x[j];
            a1 += c[j + 1] * x[j + 1];
            a2 += c[j + 2] * x[j + 2];
            a3 += c[j + 3] * x[j + 3];
        }
        for (; j < 33; ++j)
            a0 += c[j] * x[j];
        return (a0 + a1) + (a2 + a3);
    }

    static double dot (const double* c, const double* x, int length)
    {
        double a0 = 0, a1 = 0, a2 = 0, a3 = 0;
        int j = 0;
        for (; j + 4 <= length; j += 4)
        {
            a0 += c[j] * x[j];
            a1 += c[j + 1] * x[j + 1];
            a2 += c[j + 2] * x[j + 2];
            a3 += c[j + 3] * x[j + 3];
        }
        for (; j < length; ++j)
            a0 += c[j] * x[j];
        return (a0 + a1) + (a2 + a3);
    }

    static double diode (double u)
    {
        const double w = 1.0986122886681098;
        const double s = u - 0.5 * w;
        return s < -0.5 * w ? 0.0 : s < 0.5 * w ? (s + 0.5 * w) * (s + 0.5 * w) * (1.0 / (2.0 * w)) : s;
    }

    double sample (int c, double x)
    {
        auto& ch = channels[c];
        // Interpolation history and decimation history as contiguous doubled windows.
        ch.in[ch.inPos] = ch.in[ch.inPos + 33] = x;
        const double* window = ch.in + ch.inPos + 1;
        ch.inPos = ch.inPos + 1 == 33 ? 0 : ch.inPos + 1;

        const double y = dot (down, ch.out + ch.outPos + 1, n + 1);

        for (int p = 0; p < f; ++p)
        {
            double u = dot33 (up[p], window);

            // Biquad (transposed direct form II).
            const double a = 0.2 * u + ch.z1;
            ch.z1 = 0.3 * u + 0.4 * a + ch.z2;
            ch.z2 = 0.1 * u - 0.2 * a;

            // Detector: key high-pass, two rectifier paths, two control voltages.
            const double k = 0.99 * a + ch.hp;
            ch.hp = -0.99 * a + 0.98 * k;
            const double v = k * 0.25;
            const double cv = ch.cv + ch.acv;
            const double drive = diode (v * 8.4 - 0.5 - cv) + diode (v * -9.1 - 0.5 - cv);
            ch.cv = ch.cv + 0.001 * drive - 0.0001 * ch.cv;
            ch.acv = ch.acv + 0.0002 * drive - 0.00001 * ch.acv;

            // Degree-7 polynomial and the first-order DC blocker.
            const double s = std::clamp (a, -14.6, 14.9);
            const double shaped = ((((((-1.8e-8 * s + 1.3e-8) * s + 2e-6) * s - 1.2e-6) * s - 9.2e-5) * s + 4.3e-4) * s + 0.915) * s - 0.015;
            const double z = 0.999 * shaped + ch.dc;
            ch.dc = -0.999 * shaped + 0.998 * z;

            ch.out[ch.outPos] = ch.out[ch.outPos + n + 1] = z;
            ch.outPos = ch.outPos + 1 == n + 1 ? 0 : ch.outPos + 1;
        }
        return y + 1e-3 * ch.cv;
    }

    struct Channel
    {
        double in[66] {}, out[258] {};
        int inPos = 0, outPos = 0;
        double z1 = 0, z2 = 0, hp = 0, cv = 0, acv = 0, dc = 0;
    };

    int f, n;
    double up[4][33] {}, down[129] {};
    Channel channels[2];
};

void kernelBenchmark (benchmark::State& state)
{
    const double rate = (double) state.range (0);
    Kernel kernel (QLM::DSP::oversamplingFactor (rate));
    const auto left = material (rate, (int) rate, 1), right = material (rate, (int) rate, 2);
    std::vector<float> outLeft (blockSize), outRight (blockSize);
    size_t position = 0;

    for (auto _ : state)
    {
        for (int s = 0; s < blockSize; ++s)
        {
            outLeft[(size_t) s] = (float) kernel.sample (0, left[position + (size_t) s]);
            outRight[(size_t) s] = (float) kernel.sample (1, right[position + (size_t) s]);
        }
        position = (position + blockSize) % (left.size() - blockSize);
        benchmark::DoNotOptimize (outLeft.data());
        benchmark::DoNotOptimize (outRight.data());
        benchmark::ClobberMemory();
    }
    reportAudio (state, rate);
}

/** Loud material, then a long silence: measures what the decayed states cost. */
void silenceAfterLoudBenchmark (benchmark::State& state)
{
    const double rate = 44100.0;
    EngineRig rig (rate, 2, false);
    rig.engine->parameterChanged (Parameter::release, 1.0f); // fastest release: the voltages decay soonest
    for (int i = 0; i < (int) (rate / blockSize); ++i)
        rig.block();

    for (auto& s : rig.source)
        std::fill (s.begin(), s.end(), 0.0f);
    const int silentBlocks = (int) ((double) state.range (0) * rate / blockSize);
    for (int i = 0; i < silentBlocks; ++i)
        rig.block();

    for (auto _ : state)
    {
        rig.block();
        benchmark::ClobberMemory();
    }
    reportAudio (state, rate);
}

BENCHMARK (engineBenchmark)->ArgNames ({ "rate", "sidechain" })->ArgsProduct ({ { 44100, 96000, 192000 }, { 0, 1 } });
BENCHMARK (kernelBenchmark)->ArgName ("rate")->Arg (44100)->Arg (96000)->Arg (192000);
BENCHMARK (silenceAfterLoudBenchmark)->ArgName ("silentSeconds")->Arg (0)->Arg (30)->Arg (120)->Iterations (2000);

} // namespace

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    QLM::Bench::MedianCollector collector;
    benchmark::RunSpecifiedBenchmarks (&collector);

    std::printf ("\n%-40s %14s %16s\n", "engine case", "real-time x", "engine / kernel");
    for (const char* rate : { "44100", "96000", "192000" })
    {
        const auto kernel = collector.cpuPerIteration.find (std::string ("kernelBenchmark/rate:") + rate);
        for (const char* sidechain : { "0", "1" })
        {
            const auto name = std::string ("engineBenchmark/rate:") + rate + "/sidechain:" + sidechain;
            const auto engine = collector.cpuPerIteration.find (name);
            if (engine == collector.cpuPerIteration.end())
                continue;
            const double ratio = kernel != collector.cpuPerIteration.end() ? engine->second / kernel->second : 0.0;
            std::printf ("%-40s %14.1f %16.3f\n", name.c_str(), collector.realtime[name], ratio);
        }
    }
    benchmark::Shutdown();
    return 0;
}
