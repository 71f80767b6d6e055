#include "ManualOpener.h"

#include <cerrno>
#include <fcntl.h>
#include <cstdlib>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace QLM
{
namespace
{
/** The program of that name on the search path, or an empty text. */
std::string findOnPath (const char* name)
{
    const char* path = std::getenv ("PATH");

    for (const auto& folder : juce::StringArray::fromTokens (path != nullptr ? path : "/usr/bin:/bin", ":", ""))
    {
        const auto program = juce::File::isAbsolutePath (folder) ? juce::File (folder).getChildFile (name) : juce::File();

        if (program.existsAsFile() && access (program.getFullPathName().toRawUTF8(), X_OK) == 0)
            return program.getFullPathName().toStdString();
    }

    return {};
}

/** Reads an error number from `fd`: 0 when the other end closed without one. */
int readError (int fd)
{
    int error = 0;
    ssize_t got = 0;

    do
        got = read (fd, &error, sizeof (error));
    while (got < 0 && errno == EINTR);

    return got == (ssize_t) sizeof (error) ? error : 0;
}

/** Starts `program argument` in a process of its own that the system adopts at once.
    True once the program runs; false when it could not be started. */
bool launchDetached (const std::string& program, const std::string& argument)
{
    // Everything the new processes need is made before the fork: after it, the
    // child of a multi-threaded host may only call what is safe there.
    const char* const argv[] = { program.c_str(), argument.c_str(), nullptr };

    // The viewer reports a failed exec through this pipe; a successful exec closes it.
    int errors[2] = { -1, -1 };
    if (pipe2 (errors, O_CLOEXEC) != 0)
        return false;

    const pid_t child = fork();

    if (child == 0)
    {
        setsid();
        const pid_t viewer = fork();

        if (viewer == 0)
        {
            // The viewer keeps none of the host's files, devices or sockets open.
            close_range (3, (unsigned int) errors[1] - 1u, 0);
            close_range ((unsigned int) errors[1] + 1u, ~0u, 0);
            execve (argv[0], const_cast<char* const*> (argv), environ);

            const int error = errno;
            [[maybe_unused]] const auto written = write (errors[1], &error, sizeof (error));
            _exit (127);
        }

        close (errors[1]);
        _exit (viewer > 0 && readError (errors[0]) == 0 ? 0 : 1);
    }

    close (errors[1]);
    close (errors[0]);

    if (child < 0)
        return false;

    // The intermediate process ends as soon as the viewer runs (or could not);
    // waiting for it leaves no zombie, and its status says which.
    int status = 0;
    while (waitpid (child, &status, 0) < 0 && errno == EINTR)
    {
    }

    return WIFEXITED (status) && WEXITSTATUS (status) == 0;
}
} // namespace

ManualOpener::Outcome ManualOpener::openWithDesktop (const juce::String& documentOrAddress)
{
    const auto opener = findOnPath ("xdg-open");

    if (opener.empty())
        return Outcome::noOpener;

    return launchDetached (opener, documentOrAddress.toStdString()) ? Outcome::opened : Outcome::failedToStart;
}

juce::String ManualOpener::failureMessage (Outcome outcome, const juce::File& installedManual, const juce::URL& address)
{
    juce::String message = outcome == Outcome::noOpener
                               ? "The manual could not be opened: this system has no program (xdg-open) to open documents with."
                               : "The manual could not be opened: the program that opens documents (xdg-open) did not start.";

    if (installedManual != juce::File())
        message << "\n\nIt is installed at\n" << installedManual.getFullPathName() << "\n\nand on the web at\n"
                << address.toString (false);
    else
        message << "\n\nIt is on the web at\n" << address.toString (false);

    return message;
}

juce::Array<juce::File> ManualOpener::installedLocations (const juce::String& productName,
                                                         const juce::File& home,
                                                         const juce::File& systemRoot)
{
    const auto fileName = productName + ".pdf";
    juce::Array<juce::File> locations { home.getChildFile (".local/share/Quillmere/Manuals").getChildFile (fileName) };

    // The folders are absolute; below another root (a package's files unpacked
    // somewhere) they keep their place relative to it.
    for (const auto* folder : systemDocumentFolders)
        locations.add (systemRoot.getChildFile (juce::String (folder).trimCharactersAtStart ("/"))
                           .getChildFile (productName.toLowerCase())
                           .getChildFile (fileName));

    return locations;
}

juce::Array<juce::File> ManualOpener::installedLocations (const juce::String& productName)
{
    return installedLocations (productName, juce::File::getSpecialLocation (juce::File::userHomeDirectory));
}

juce::URL ManualOpener::onlineAddress (const juce::String& productName)
{
    return juce::URL ("https://quillmere.example/files/content/products/tamsin_kv-22/Quillmere_" + productName
                      + "_Manual.pdf");
}

juce::String ManualOpener::open (const juce::String& productName) const
{
    const auto address = onlineAddress (productName);

    for (const auto& file : locations.isEmpty() ? installedLocations (productName) : locations)
    {
        if (file != juce::File() && file.exists())
        {
            const auto outcome = openFile != nullptr ? openFile (file) : openWithDesktop (file.getFullPathName());
            return outcome == Outcome::opened ? juce::String() : failureMessage (outcome, file, address);
        }
    }

    const auto outcome = openAddress != nullptr ? openAddress (address) : openWithDesktop (address.toString (false));
    return outcome == Outcome::opened ? juce::String() : failureMessage (outcome, {}, address);
}
} // namespace QLM
