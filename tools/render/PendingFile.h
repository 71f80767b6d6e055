#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace QLM::Render
{
/** A file written under a hidden temporary name in its target's folder and
    renamed onto the target only when complete: a failed or interrupted render
    leaves no half-written file behind (the temporary one goes when this does). */
class PendingFile
{
public:
    explicit PendingFile (const juce::File& target);

    /** A fresh stream onto the temporary file, or nullptr if the folder refuses it. */
    std::unique_ptr<juce::FileOutputStream> createStream() const;

    /** Puts the finished file in place; every stream onto it must be gone. */
    juce::Result commit();

    const juce::File& getTarget() const noexcept { return target; }

private:
    juce::File target;
    juce::TemporaryFile temporary;
};
} // namespace QLM::Render
