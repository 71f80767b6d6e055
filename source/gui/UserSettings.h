#pragma once

#include <juce_core/juce_core.h>

namespace QLM
{
/** The per-user settings file: a small JSON object in the user's application-data
    folder ("~/.config/Quillmere/settings.json" on Linux), shared by every instance
    of every Quillmere plug-in the user opens. */
class UserSettings
{
public:
    /** The file every editor reads and writes. */
    static juce::File getDefaultFile();

    /** The file's JSON, or an empty value when there is no readable regular file
        there or its text is not a well-formed JSON object or array. Text that could
        not be a settings file (larger than `maximumSize`, not UTF-8, nested deeper
        than `maximumDepth`) reads as malformed without being parsed. */
    static juce::var read (const juce::File& file);

    /** Writes the value as JSON beside the file and renames it over the file, so
        the old file stays whole until the new one is complete. A plain file where
        the folder should be is replaced by the folder. False when nothing was
        replaced. */
    static bool write (const juce::File& file, const juce::var& settings);

    static constexpr juce::int64 maximumSize = 64 * 1024;
    static constexpr int maximumDepth = 32;
};
} // namespace QLM
