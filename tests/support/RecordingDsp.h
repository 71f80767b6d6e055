#pragma once

#include "dsp/BaseDsp.h"

#include <utility>
#include <vector>

namespace QLM::Test
{
/** An engine that records what the frame hands it, for testing the frame alone.
    Its records are reserved up front so that recording never allocates. */
class RecordingDsp final : public BaseDsp
{
public:
    explicit RecordingDsp (int reportedLatency = 32)
    {
        latency = reportedLatency;
        changes.reserve (4096);
    }

    void prepareToPlay (double rate, int block, const ChannelLayout& layout) override
    {
        rebuilt = storePreparation (rate, block, layout);
        ++preparations;
    }

    void releaseResources() override {}
    void parameterChanged (int index, float value) override { changes.emplace_back (index, value); }
    void processFloat (int, const float* const*, float* const*) override { ++floatBlocks; }
    void processDouble (int, const double* const*, double* const*) override { ++doubleBlocks; }
    void processBypassedFloat (int, const float* const*, float* const*) override { ++bypassedBlocks; }
    void processBypassedDouble (int, const double* const*, double* const*) override { ++bypassedBlocks; }
    double getMeterValue (int) override { return 0.0; }
    double getHostMeterValue (int index) override { return index == 0 ? hostMeterValue : 0.0; }

    std::vector<std::pair<int, float>> changes;
    double hostMeterValue = 0.0;
    bool rebuilt = false;
    int preparations = 0, floatBlocks = 0, doubleBlocks = 0, bypassedBlocks = 0;
};
} // namespace QLM::Test
