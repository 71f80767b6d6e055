#pragma once

#include "CommandLine.h"
#include "FileRenderer.h"

#include <vector>

namespace QLM::Render
{
/** Every file of a render checked before any is processed: inputs readable and at
    most stereo, the sidechain matching them, outputs with a known format and bit
    depth, not yet there (unless replacing is asked for), none written twice or onto
    an input, their folders writable. */
struct RenderPlan
{
    std::vector<RenderJob> jobs;
    juce::StringArray problems;

    static RenderPlan make (const RenderOptions& options);
};
} // namespace QLM::Render
