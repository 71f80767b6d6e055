/*
 * Opens a stream on a file beside the target and, on commit, moves that file over the target, so a
 * target that already exists keeps its old contents until then.
 */
#include "PendingFile.h"

namespace QLM::Render
{
PendingFile::PendingFile (const juce::File& targetFile)
    : target (targetFile),
      temporary (targetFile, juce::TemporaryFile::useHiddenFile)
{
}

std::unique_ptr<juce::FileOutputStream> PendingFile::createStream() const
{
    auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile());

    if (stream->failedToOpen())
        return nullptr;

    // FileOutputStream opens an existing file at its end, so without these two calls a second
    // stream would append to the first one's bytes.
    stream->setPosition (0);
    stream->truncate();
    return stream;
}

juce::Result PendingFile::commit()
{
    if (temporary.overwriteTargetFileWithTemporary())
        return juce::Result::ok();

    return juce::Result::fail (target.getFullPathName() + ": cannot be written (the finished file could not be moved into place)");
}
} // namespace QLM::Render
