#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace QLM
{
/** "Open Manual...": the installed manual when there is one, else the manual on the
    maker's web site. Where it looks and how it opens are members, so that tests
    see what would be opened without launching anything. */
struct ManualOpener
{
    /** What became of a request to the desktop to open a document or an address. */
    enum class Outcome
    {
        opened,        // the desktop's opener runs with it
        noOpener,      // this system has no opener (xdg-open) on its search path
        failedToStart  // the opener is there but could not be started
    };

    /** The system's documentation folders, in the order they are looked in: where
        the Debian package puts the manual, then where a local install does. Each
        holds the manual as <folder>/<product, lower case>/<product>.pdf. */
    static constexpr const char* systemDocumentFolders[] = { "/usr/share/doc", "/usr/local/share/doc" };

    /** Where an installed manual may be, in the order it is looked for: the user's
        own data folder (where the install script puts it,
        ~/.local/share/Quillmere/Manuals/<product>.pdf), then each of the system's
        documentation folders under `systemRoot`. */
    static juce::Array<juce::File> installedLocations (const juce::String& productName,
                                                       const juce::File& home,
                                                       const juce::File& systemRoot = juce::File ("/"));

    /** The same for this user (their home folder) on this system. */
    static juce::Array<juce::File> installedLocations (const juce::String& productName);

    /** The manual's address on the maker's web site. */
    static juce::URL onlineAddress (const juce::String& productName);

    /** Opens the first installed manual that exists, or the online address. Empty
        when it opened; otherwise what to tell the user: where the manual is. */
    juce::String open (const juce::String& productName) const;

    /** Opens a document, or a web address, with the desktop's application for it
        (xdg-open). The path reaches the program as one argument, read by no shell;
        a document marked executable is opened, never run; no process is left for
        the host to wait for, whatever happens. Nothing is opened any other way. */
    static Outcome openWithDesktop (const juce::String& documentOrAddress);

    /** The message for a manual that could not be opened: why, the installed copy's
        path (when there is one) and the web address, so that the user can open it. */
    static juce::String failureMessage (Outcome outcome, const juce::File& installedManual, const juce::URL& address);

    juce::Array<juce::File> locations;                     // empty: installedLocations
    std::function<Outcome (const juce::File&)> openFile;   // default: openWithDesktop
    std::function<Outcome (const juce::URL&)> openAddress; // default: openWithDesktop
};
} // namespace QLM
