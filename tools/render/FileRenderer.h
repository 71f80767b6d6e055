#pragma once

#include "ProcessorSettings.h"

#include <juce_core/juce_core.h>

#include <functional>

namespace QLM::Render
{
/** One input file and what becomes of it. */
struct RenderJob
{
    juce::File input;
    juce::File output;
    juce::File sidechain; // none when it is juce::File()
    juce::File meterCsv;  // none when it is juce::File()
    int bitDepth = 0;     // 0: from the input
    int blockSize = 512;
    bool keepLatency = false;
};

/** Plays one file through a processor of its own, as a host plays a track: the
    buses set for the file, the settings given, one preparation, then equal
    blocks of the input (and sidechain) followed by silence until the delayed
    tail is out. Nothing else is shared between files, so a file sounds the same
    whatever else is rendered beside it. */
class FileRenderer
{
public:
    explicit FileRenderer (const ProcessorSettings& settings);

    /** Called after each block with the share of the file done (0..1). */
    using Progress = std::function<void (double done)>;

    juce::Result render (const RenderJob& job, const Progress& progress) const;

private:
    const ProcessorSettings& settings;
};
} // namespace QLM::Render
