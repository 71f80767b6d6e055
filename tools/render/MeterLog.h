#pragma once

#include "PendingFile.h"

namespace QLM::Render
{
/** The meters of a render, one CSV row per processed block: the block, the time
    its first sample enters the processor, the gain reduction the host meter shows
    (0 none .. 1 full, and in dB) and the editor needle's position (0..1). */
class MeterLog
{
public:
    explicit MeterLog (const juce::File& target);

    /** False when the file cannot be created; the reason is in getError(). */
    bool isOpen() const noexcept { return stream != nullptr; }
    juce::String getError() const;

    void addBlock (int block, double seconds, double gainReduction, double needle);

    juce::Result commit();

private:
    PendingFile file;
    std::unique_ptr<juce::FileOutputStream> stream;
};
} // namespace QLM::Render
