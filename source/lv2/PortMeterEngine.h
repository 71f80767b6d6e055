#pragma once

#include "dsp/BaseDsp.h"

#include <algorithm>
#include <atomic>

namespace QLM::Lv2
{
/** The engine of the window's own processor, which runs no audio: the plug-in
    runs wherever the host runs it, perhaps in another process, and sends its
    needle and gain reduction on output ports. This stand-in reports what those
    ports last carried, so that the editor's timer reads them as it reads a live
    engine's. */
class PortMeterEngine final : public BaseDsp
{
public:
    PortMeterEngine() = default;

    void prepareToPlay (double, int, const ChannelLayout&) override {}
    void releaseResources() override {}
    void parameterChanged (int, float) override {}
    void processFloat (int, const float* const*, float* const*) override {}
    void processDouble (int, const double* const*, double* const*) override {}
    void processBypassedFloat (int, const float* const*, float* const*) override {}
    void processBypassedDouble (int, const double* const*, double* const*) override {}

    double getMeterValue (int index) override { return index == 0 ? needle.load() : 0.0; }
    double getHostMeterValue (int index) override { return index == 0 ? gainReduction.load() : 0.0; }

    /** A needle value as the port carries it; like the engine's, kept within 0..1. */
    void setNeedle (float value) noexcept
    {
        if (value == value) // not NaN
            needle = (double) std::clamp (value, 0.0f, 1.0f);
    }

    void setGainReduction (float value) noexcept
    {
        if (value == value)
            gainReduction = (double) std::clamp (value, 0.0f, 1.0f);
    }

private:
    std::atomic<double> needle { 0.0 };
    std::atomic<double> gainReduction { 0.0 };
};
} // namespace QLM::Lv2
