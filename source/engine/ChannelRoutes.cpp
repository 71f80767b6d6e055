/*
 * Clamps the bus layout to usable channel counts and picks the routing that later sample writes
 * follow.
 */
#include "ChannelRoutes.h"

namespace QLM::Plovex
{
void ChannelRoutes::configure (const ChannelLayout& layout) noexcept
{
    mainInputs = std::clamp (layout.mainInputs, 0, maxChannels);
    sidechainInputs = std::clamp (layout.sidechainInputs, 0, maxChannels - mainInputs);
    mainOutputs = std::clamp (layout.mainOutputs, 0, maxChannels);
    processedChannels = mainOutputs > 0 ? std::min (mainInputs, maxProcessedChannels) : 0;
    hasKeyInputs = sidechainInputs > 0;

    // Checked first: one input into two outputs would otherwise fall through to direct and leave
    // output 1 unwritten.
    if (mainInputs == 1 && mainOutputs > 1)
        routing = Routing::spreadMono;
    else if (mainOutputs < processedChannels)
        routing = Routing::foldToLast;
    else
        routing = Routing::direct;
}
} // namespace QLM::Plovex
