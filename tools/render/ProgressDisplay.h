#pragma once

#include <juce_core/juce_core.h>

#include <mutex>
#include <vector>

namespace QLM::Render
{
/** The progress line on a terminal: the file being rendered, or in a batch the
    share of all files done with the files in progress, redrawn in place. It draws
    nothing when switched off. Any thread may report. */
class ProgressDisplay
{
public:
    ProgressDisplay (juce::OutputStream& stream, bool enabled, const juce::StringArray& fileNames);

    void update (int file, double done);
    void finished (int file, bool succeeded);

    /** Clears the line, so that a message can follow. */
    void close();

private:
    void draw (bool force);
    juce::String line() const;

    juce::OutputStream& stream;
    const bool enabled;
    const juce::StringArray names;
    std::vector<double> done;
    int filesFinished = 0;
    int lastPercent = -1;
    int lastLength = 0;
    std::mutex lock;
};
} // namespace QLM::Render
