/*
 * Keeps one line of text up to date by returning the carriage and writing over it. update and
 * finished record a file's progress under the lock and let draw decide whether the line, composed
 * by line, has to be written again. draw and line take no lock themselves, so their callers must
 * hold it.
 */
#include "ProgressDisplay.h"

#include <cmath>

namespace QLM::Render
{
namespace
{
constexpr int barWidth = 30;
constexpr int longestLine = 110;

// Half done gives 15 hashes and 15 dashes. The limit keeps both counts from going negative if the
// share strays outside 0 to 1.
juce::String bar (double done)
{
    const int filled = juce::jlimit (0, barWidth, (int) std::floor (done * barWidth));
    return "[" + juce::String::repeatedString ("#", filled) + juce::String::repeatedString ("-", barWidth - filled) + "]";
}

juce::String percent (double done)
{
    return juce::String ((int) std::floor (done * 100.0)).paddedLeft (' ', 3) + "%";
}
} // namespace

ProgressDisplay::ProgressDisplay (juce::OutputStream& s, bool isEnabled, const juce::StringArray& fileNames)
    : stream (s), enabled (isEnabled), names (fileNames), done ((size_t) fileNames.size(), 0.0)
{
}

void ProgressDisplay::update (int file, double fraction)
{
    if (! enabled)
        return;

    const std::lock_guard<std::mutex> guard (lock);
    done[(size_t) file] = fraction;
    draw (false);
}

void ProgressDisplay::finished (int file, bool succeeded)
{
    if (! enabled)
        return;

    const std::lock_guard<std::mutex> guard (lock);
    done[(size_t) file] = 1.0;
    ++filesFinished;

    // A finished file gets a line of its own above the bar.
    stream << "\r" << juce::String::repeatedString (" ", lastLength) << "\r"
           << (succeeded ? "done    " : "FAILED  ") << names[file] << "\n";
    // The output now stands on a fresh line, so there is nothing to blank out.
    lastLength = 0;

    // Forced, because the bar was just erased and must come back even if the total has not moved.
    if (filesFinished < names.size())
        draw (true);
    else
        stream.flush();
}

void ProgressDisplay::close()
{
    if (! enabled)
        return;

    const std::lock_guard<std::mutex> guard (lock);

    if (lastLength > 0)
        stream << "\r" << juce::String::repeatedString (" ", lastLength) << "\r";

    lastLength = 0;
    stream.flush();
}

void ProgressDisplay::draw (bool force)
{
    double total = 0.0;
    for (const double d : done)
        total += d;

    // Counted in tenths of a percent: two files at 0.5 and 0.25 give 1000 * 0.75 / 2 = 375.
    // Reports that leave this number unchanged write nothing.
    const int overallPercent = (int) std::floor (1000.0 * total / (double) done.size());

    if (! force && overallPercent == lastPercent)
        return;

    lastPercent = overallPercent;
    auto text = line().substring (0, longestLine);
    stream << "\r" << text;

    // A shorter text would leave the old one's tail visible: 40 characters after 52 need 12
    // spaces.
    if (text.length() < lastLength)
        stream << juce::String::repeatedString (" ", lastLength - text.length());

    lastLength = text.length();
    stream.flush();
}

juce::String ProgressDisplay::line() const
{
    if (names.size() == 1)
        return names[0] + "  " + bar (done[0]) + " " + percent (done[0]);

    double total = 0.0;
    juce::StringArray running;

    for (size_t i = 0; i < done.size(); ++i)
    {
        total += done[i];

        if (done[i] > 0.0 && done[i] < 1.0)
            running.add (names[(int) i] + " " + juce::String ((int) std::floor (done[i] * 100.0)) + "%");
    }

    const double overall = total / (double) done.size();
    return juce::String (filesFinished) + "/" + juce::String (names.size()) + " files  " + bar (overall) + " "
           + percent (overall) + "  " + running.joinIntoString (", ");
}
} // namespace QLM::Render
