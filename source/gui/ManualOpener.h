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
    /** Where an installed manual may be, in the order it is looked for: the user's
        own data folder (where the install script puts it), then the system-wide
        applications folder. */
    static juce::Array<juce::File> installedLocations (const juce::String& productName);

    /** The manual's address on the maker's web site. */
    static juce::URL onlineAddress (const juce::String& productName);

    /** Opens the first installed manual that exists, or the online address. */
    void open (const juce::String& productName) const;

    /** Opens a document with the desktop's application for it (xdg-open). The path
        reaches the program as one argument, read by no shell; a document marked
        executable is opened, never run; the host is left no process to wait for.
        False when no opener could be started. */
    static bool openWithDesktop (const juce::File& document);

    juce::Array<juce::File> locations;                 // empty: installedLocations
    std::function<void (const juce::File&)> openFile;  // default: openWithDesktop
    std::function<void (const juce::URL&)> openAddress; // default: the web browser
};
} // namespace QLM
