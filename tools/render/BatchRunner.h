#pragma once

#include "FileRenderer.h"
#include "ProgressDisplay.h"

#include <vector>

namespace QLM::Render
{
/** Renders files side by side on a pool of threads, each file on one thread with
    its own processor, and hands back each file's result in the jobs' order. */
class BatchRunner
{
public:
    BatchRunner (const FileRenderer& renderer, ProgressDisplay& progress);

    std::vector<juce::Result> run (const std::vector<RenderJob>& jobs, int threads);

private:
    const FileRenderer& renderer;
    ProgressDisplay& progress;
};
} // namespace QLM::Render
