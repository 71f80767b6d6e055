#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace QLM
{
/** "Save Preset...": a readable listing of the window's current settings, one line
    per knob and per switch. The plug-in never reads it back. */
struct PresetListing
{
    struct Knob
    {
        juce::String id;
        double value; // 0 .. 1
    };

    struct Toggle
    {
        juce::String id;
        bool on;
        juce::String choiceName; // the parameter's name for that state; may be empty
    };

    juce::String pluginName;
    std::vector<Knob> knobs;     // in the order they were added to the window
    std::vector<Toggle> toggles; // likewise

    /** The whole listing: "Preset for <name>", an empty line, then the knobs and the
        switches; every line ends with CR LF. Values in general notation with up to
        six significant digits (0.555, 1, 0, 1e-05). */
    juce::String toText() const;

    /** Writes the listing beside `target` and then moves it over the target, so that a
        failed write never leaves a half-written file or loses the old one. */
    bool writeTo (const juce::File& target) const;

    static juce::String formatValue (double value);

    /** What the save dialog offers: listings are C-style headers. */
    static constexpr const char* filePattern = "*.h";

    /** Where the save dialog starts: "<name> preset.h" in the user's documents
        folder when it exists, else in the home folder. Never a folder's name. */
    static juce::File suggestedFile (const juce::String& pluginName);
};
} // namespace QLM
