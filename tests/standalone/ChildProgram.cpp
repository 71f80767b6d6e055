/*
 * Runs a child process through fork and execve and follows it until it has been collected. The
 * constructor builds the argument and environment arrays; afterwards isRunning() is the one place
 * that calls waitpid, and the waiting, signalling and destruction code goes through it. Once the
 * child is collected, `ended` stays set and `status` keeps its result.
 */
#include "ChildProgram.h"

#include "support/WaitUntil.h"

#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace QLM::Test
{
ChildProgram::ChildProgram (const juce::StringArray& arguments, const juce::StringArray& environment,
                            const juce::File& outputFile)
{
    // Everything the child needs is prepared before fork: after it, only exec.
    std::vector<std::string> argumentTexts, environmentTexts;

    for (const auto& argument : arguments)
        argumentTexts.push_back (argument.toStdString());

    for (char** variable = environ; *variable != nullptr; ++variable)
    {
        const juce::String existing (*variable);
        const auto name = existing.upToFirstOccurrenceOf ("=", true, false);
        bool replaced = false;

        // The name still carries its "=", so a wanted "PATH=/x" replaces "PATH=/bin" but leaves
        // "PATHEXT=y" alone.
        for (const auto& wanted : environment)
            replaced = replaced || wanted.startsWith (name);

        if (! replaced)
            environmentTexts.push_back (existing.toStdString());
    }

    for (const auto& wanted : environment)
        environmentTexts.push_back (wanted.toStdString());

    // These pointers refer into the strings above, so both text vectors must stay unchanged from
    // here on.
    std::vector<char*> argv, envp;

    for (auto& text : argumentTexts)
        argv.push_back (text.data());

    for (auto& text : environmentTexts)
        envp.push_back (text.data());

    argv.push_back (nullptr);
    envp.push_back (nullptr);

    const auto outputPath = outputFile.getFullPathName().toStdString();

    pid = fork();

    if (pid == 0)
    {
        const int output = ::open (outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

        if (output >= 0)
        {
            dup2 (output, STDOUT_FILENO);
            dup2 (output, STDERR_FILENO);
        }

        execve (argv[0], argv.data(), envp.data());
        // Reached when execve fails; _exit skips the exit handlers and stream buffers copied from
        // the parent.
        _exit (127);
    }
}

ChildProgram::~ChildProgram()
{
    if (isRunning())
    {
        ::kill (pid, SIGKILL);
        waitForExit (5000);
    }
}

bool ChildProgram::isRunning()
{
    if (pid <= 0 || ended)
        return false;

    // WNOHANG gives 0 while the child runs. Collecting it frees its pid for reuse, so `ended`
    // stops later calls from signalling it.
    if (waitpid (pid, &status, WNOHANG) == pid)
        ended = true;

    return ! ended;
}

int ChildProgram::waitForExit (int milliseconds)
{
    waitUntil ([this] { return ! isRunning(); }, std::chrono::milliseconds (milliseconds));
    // The raw wait status: an exit code of 127 arrives as 32512. A failed fork also gives -1, at
    // once.
    return ended ? status : -1;
}

int ChildProgram::signalAndWait (int signal, int milliseconds)
{
    if (isRunning())
        ::kill (pid, signal);

    return waitForExit (milliseconds);
}
} // namespace QLM::Test
