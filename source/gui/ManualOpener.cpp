#include "ManualOpener.h"

#include <cerrno>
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

/** Starts `program argument` in a process of its own that the system adopts at once. */
bool launchDetached (const std::string& program, const std::string& argument)
{
    // Everything the new processes need is made before the fork: after it, the
    // child of a multi-threaded host may only call what is safe there.
    const char* const argv[] = { program.c_str(), argument.c_str(), nullptr };
    const pid_t child = fork();

    if (child < 0)
        return false;

    if (child == 0)
    {
        setsid();

        if (fork() == 0)
        {
            // The viewer keeps none of the host's files, devices or sockets open.
            close_range (3, ~0u, 0);
            execve (argv[0], const_cast<char* const*> (argv), environ);
        }

        _exit (0);
    }

    // The intermediate process ends at once; waiting for it leaves no zombie.
    int status = 0;
    while (waitpid (child, &status, 0) < 0 && errno == EINTR)
    {
    }

    return true;
}
} // namespace

bool ManualOpener::openWithDesktop (const juce::File& document)
{
    const auto opener = findOnPath ("xdg-open");

    if (! opener.empty())
        return launchDetached (opener, document.getFullPathName().toStdString());

    // Without xdg-open the framework tries the known browsers with the file's address.
    return juce::URL (document).launchInDefaultBrowser();
}

juce::Array<juce::File> ManualOpener::installedLocations (const juce::String& productName)
{
    const auto file = "Quillmere/Manuals/" + productName + ".pdf";
    const auto userData = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share");
    const auto system = juce::File::getSpecialLocation (juce::File::globalApplicationsDirectory);
    return { userData.getChildFile (file), system.getChildFile (file) };
}

juce::URL ManualOpener::onlineAddress (const juce::String& productName)
{
    return juce::URL ("https://quillmere.example/files/content/products/tamsin_kv-22/Quillmere_" + productName
                      + "_Manual.pdf");
}

void ManualOpener::open (const juce::String& productName) const
{
    for (const auto& file : locations.isEmpty() ? installedLocations (productName) : locations)
    {
        if (file != juce::File() && file.exists())
        {
            if (openFile != nullptr)
                openFile (file);
            else
                openWithDesktop (file);
            return;
        }
    }

    const auto address = onlineAddress (productName);

    if (openAddress != nullptr)
        openAddress (address);
    else
        address.launchInDefaultBrowser();
}
} // namespace QLM
