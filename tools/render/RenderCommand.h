#pragma once

#include <juce_core/juce_core.h>

namespace QLM::Render
{
/** Exit statuses of plovex-render. */
enum ExitStatus
{
    success = 0,
    fileProblem = 1,
    commandLineProblem = 2
};

/** The whole program: reads the arguments (without the program's name), renders,
    and writes listings to `out`, messages and progress to `err`. The progress line
    shows only when `errIsTerminal`. Returns the exit status. */
int run (const juce::StringArray& arguments, juce::OutputStream& out, juce::OutputStream& err, bool errIsTerminal,
         const juce::File& workingDirectory = juce::File::getCurrentWorkingDirectory());
} // namespace QLM::Render
