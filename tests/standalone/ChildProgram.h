#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

namespace QLM::Test
{
/** A program the test starts with an environment of its choosing, its output going to
    a file; ended with a signal the way a desktop session or a user would. */
class ChildProgram
{
public:
    /** Starts `arguments[0]` with the test's environment, `environment` ("NAME=value")
        replacing or adding variables, and stdout and stderr into `outputFile`. */
    ChildProgram (const juce::StringArray& arguments, const juce::StringArray& environment, const juce::File& outputFile);
    ~ChildProgram();

    bool isRunning();
    pid_t getPid() const noexcept { return pid; }

    /** Sends the signal, then waits up to `milliseconds` for the end; returns the exit
        status as waitpid gives it, or -1 when it did not end in time. */
    int signalAndWait (int signal, int milliseconds);

    /** Waits up to `milliseconds` for the end without asking; as signalAndWait. */
    int waitForExit (int milliseconds);

private:
    pid_t pid = -1;
    int status = -1;
    bool ended = false;
};
} // namespace QLM::Test
