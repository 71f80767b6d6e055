#pragma once

#include "../dsp/BaseDsp.h"
#include "../dsp/CircularBuffer.h"
#include "stages/Input.h"
#include "stages/Levels.h"

#include <algorithm>
#include <cmath>

QLM_LANE_KERNELS_BEGIN

namespace QLM::Plovex
{
/** Which channels of the frame's buffer Plovex's engine reads and writes, fixed at
    preparation from the buses. The main input channels are processed (at most four),
    the sidechain bus is the only external key, a mono input feeds every output and a
    stereo pair played into a mono output gives the mean of the two processed
    channels. Main channels beyond the four keep their place in time on the dry delay. */
class ChannelRoutes
{
public:
    static constexpr int maxChannels = 8;
    static constexpr int maxProcessedChannels = 4;

    void configure (const ChannelLayout& layout) noexcept;

    int mainInputs = 0;        // channels 0 .. mainInputs - 1 of the buffer
    int sidechainInputs = 0;   // the next sidechainInputs channels: the external key
    int mainOutputs = 0;       // output channels 0 .. mainOutputs - 1
    int processedChannels = 0; // main channels run through the model
    bool hasKeyInputs = false;

    /** Where each lane of a G-pair sample loop reads and writes. The external key of
        channel l is sidechain channel l; a narrower sidechain bus keys the remaining
        channels from its last channel. The link averages the processed channels. */
    template <int G, typename Sample>
    LaneChannels<G, Sample> lanesFor (const Sample* const* inputs, Sample* const* outputs) const noexcept
    {
        LaneChannels<G, Sample> lanes;
        lanes.active = processedChannels;
        lanes.direct = routing == Routing::direct;
        for (int l = 0; l < processedChannels && l < 2 * G; ++l)
        {
            lanes.main[l] = inputs[l];
            lanes.output[l] = outputs[l];
            if (hasKeyInputs)
                lanes.key[l] = inputs[mainInputs + std::min (l, sidechainInputs - 1)];
            DSP::setLane (lanes.linkWeight[l / 2], l % 2, 1.0 / processedChannels);
        }
        return lanes;
    }

    /** Writes sample s of each processed lane's `out`; returns the output meter's reading
        of the lanes' mixed signal when `measure` asks for it. */
    template <int G, typename Sample>
    QLM_KERNEL double writeSample (const LaneChannels<G, Sample>& lanes, Sample* const* outputs, int s,
                                   const Lanes (&mixed)[G], const Lanes (&out)[G], bool measure) const noexcept
    {
        double meter = 0.0;
        double values[2 * G];
        for (int l = 0; l < 2 * G && l < lanes.active; ++l)
        {
            if (measure)
                meter = std::max (meter, std::fabs (DSP::lane (mixed[l / 2], l % 2)) * meterScale);
            values[l] = DSP::lane (out[l / 2], l % 2);
            if (lanes.direct)
                lanes.output[l][s] = (Sample) values[l];
        }
        if (! lanes.direct)
            write (outputs, s, values);
        return meter;
    }

    /** Writes sample s of the processed channels' values to the outputs. */
    template <typename Sample>
    void write (Sample* const* outputs, int s, const double* values) const noexcept
    {
        switch (routing)
        {
            case Routing::direct:
                for (int c = 0; c < processedChannels; ++c)
                    outputs[c][s] = (Sample) values[c];
                break;

            case Routing::spreadMono:
                for (int o = 0; o < mainOutputs; ++o)
                    outputs[o][s] = (Sample) values[0];
                break;

            case Routing::foldToLast:
            {
                const int last = mainOutputs - 1;
                double sum = 0.0;
                for (int c = last; c < processedChannels; ++c)
                    sum += values[c];
                for (int o = 0; o < last; ++o)
                    outputs[o][s] = (Sample) values[o];
                outputs[last][s] = (Sample) (sum / (processedChannels - last));
                break;
            }
        }
    }

    /** Hosts may hand output-only channels with stale contents: nothing stale leaves. */
    template <typename Sample>
    void clear (int numSamples, Sample* const* outputs) const noexcept
    {
        for (int o = 0; o < mainOutputs; ++o)
            for (int s = 0; s < numSamples; ++s)
                outputs[o][s] = Sample {};
    }

    /** Main channels beyond the four the model can run keep their place in time. */
    template <typename Sample>
    void delayExtraChannels (int numSamples, const Sample* const* inputs, Sample* const* outputs,
                             DSP::CircularBuffer& dryDelay) const noexcept
    {
        for (int c = processedChannels; c < mainInputs; ++c)
            for (int s = 0; s < numSamples; ++s)
            {
                const double delayed = dryDelay.delay (c, sanitise ((double) inputs[c][s]));
                if (c < mainOutputs)
                    outputs[c][s] = (Sample) delayed;
            }
    }

    /** Every processed channel through the dry delay alone: the host's bypass. */
    template <typename Sample>
    void delayAll (int numSamples, const Sample* const* inputs, Sample* const* outputs,
                   DSP::CircularBuffer& dryDelay) const noexcept
    {
        delayExtraChannels (numSamples, inputs, outputs, dryDelay);
        for (int s = 0; s < numSamples; ++s)
        {
            double delayed[maxProcessedChannels];
            for (int c = 0; c < processedChannels; ++c)
                delayed[c] = dryDelay.delay (c, sanitise ((double) inputs[c][s]));
            write (outputs, s, delayed);
        }
    }

private:
    enum class Routing
    {
        direct,     // output c plays main channel c
        spreadMono, // one main channel plays on every output
        foldToLast  // fewer outputs: the last one plays the mean of the remaining channels
    };

    Routing routing = Routing::direct;
};
} // namespace QLM::Plovex

QLM_LANE_KERNELS_END
