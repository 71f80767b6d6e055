#include "UserSettings.h"

#include <filesystem>
#include <system_error>

namespace QLM
{
namespace
{
/** Deepest nesting of arrays and objects, outside strings. The framework's reader
    recurses once per level and would run out of stack on a deep enough text. */
int nestingDepth (const juce::MemoryBlock& text)
{
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;

    for (size_t i = 0; i < text.getSize(); ++i)
    {
        const char c = static_cast<const char*> (text.getData())[i];

        if (inString)
        {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        }
        else if (c == '"')
            inString = true;
        else if (c == '[' || c == '{')
            deepest = juce::jmax (deepest, ++depth);
        else if (c == ']' || c == '}')
            --depth;
    }

    return deepest;
}

bool isRegularFile (const juce::File& file)
{
    std::error_code error;
    return std::filesystem::is_regular_file (std::filesystem::path (file.getFullPathName().toStdString()), error);
}
} // namespace

juce::File UserSettings::getDefaultFile()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Quillmere")
        .getChildFile ("settings.json");
}

juce::var UserSettings::read (const juce::File& file)
{
    // Only a regular file is read: a folder, a pipe or a device there would hang or
    // never end.
    if (file.getFullPathName().isEmpty() || ! isRegularFile (file) || file.getSize() > maximumSize)
        return {};

    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes) || (juce::int64) bytes.getSize() > maximumSize)
        return {};

    if (! juce::CharPointer_UTF8::isValidString (static_cast<const char*> (bytes.getData()), (int) bytes.getSize())
        || nestingDepth (bytes) > maximumDepth)
        return {};

    return juce::JSON::parse (juce::String::createStringFromData (bytes.getData(), (int) bytes.getSize()));
}

bool UserSettings::write (const juce::File& file, const juce::var& settings)
{
    const auto folder = file.getParentDirectory();

    if (folder.getFullPathName().isEmpty() || ! folder.isDirectory())
    {
        folder.deleteFile();

        if (! folder.createDirectory())
            return false;
    }

    // An empty folder where the file should be gives way; one holding files cannot
    // be replaced, so the write stops here rather than retrying the move.
    if (file.isDirectory() && ! file.deleteFile())
        return false;

    const juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);
    const auto text = juce::JSON::toString (settings);

    {
        juce::FileOutputStream stream (temporary.getFile(), 32768);

        if (! stream.openedOk())
            return false;

        stream.writeText (text, false, false, nullptr);
        stream.flush();

        if (stream.getStatus().failed())
            return false;
    }

    // A full disk or a file-size limit can cut the text short without the stream
    // reporting it: only a complete copy replaces the old file.
    juce::MemoryBlock written;
    if (! temporary.getFile().loadFileAsData (written)
        || written != juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()))
        return false;

    // The temporary file is deleted with `temporary` when it was not moved.
    return temporary.overwriteTargetFileWithTemporary();
}
} // namespace QLM
