/*
 * Builds a text listing of knob and switch settings and puts it on disk. toText formats the lines,
 * using formatValue for the numbers, and writeTo saves that text by way of a temporary file.
 * suggestedFile only proposes a location and writes nothing.
 */
#include "PresetListing.h"

#include <charconv>

namespace QLM
{
juce::String PresetListing::formatValue (double value)
{
    // printf's "%g" in the "C" locale, whatever locale the host set.
    char text[32] {};
    const auto result = std::to_chars (text, text + sizeof (text) - 1, value, std::chars_format::general, 6);
    // to_chars adds no terminating zero, so the length comes from the end pointer it returns.
    return juce::String (text, (size_t) (result.ptr - text));
}

juce::File PresetListing::suggestedFile (const juce::String& pluginName)
{
    auto folder = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);

    if (! folder.isDirectory())
        folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    // The dialog's own filter gives the extension.
    return folder.getChildFile (pluginName + " preset" + juce::String (filePattern).fromLastOccurrenceOf ("*", false, false));
}

juce::String PresetListing::toText() const
{
    const juce::String lineEnd ("\r\n");
    juce::String text;
    text << "Preset for " << pluginName << lineEnd << lineEnd;

    for (const auto& knob : knobs)
        text << knob.id << ": " << formatValue (knob.value) << lineEnd;

    for (const auto& toggle : toggles)
        text << toggle.id << ": " << (toggle.on ? "1" : "0") << " " << toggle.choiceName << lineEnd;

    return text;
}

bool PresetListing::writeTo (const juce::File& target) const
{
    // An empty path or a folder cannot be replaced by a file, so both are refused before anything
    // is written.
    if (target == juce::File() || target.isDirectory())
        return false;

    // Its destructor deletes the temporary file if it is still there, which covers the early
    // return below.
    const juce::TemporaryFile temporary (target);
    const auto text = toText();

    if (! temporary.getFile().replaceWithData (text.toRawUTF8(), text.getNumBytesAsUTF8()))
        return false;

    return temporary.overwriteTargetFileWithTemporary();
}
} // namespace QLM
