#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace QLM
{
/** The keyboard belongs to the host. Plovex uses no keys of its own, so a click,
    a drag or a turn of the wheel in its window, and its menu and about panel, leave
    the keyboard focus where the host has it: the host's shortcuts (space to play,
    Ctrl+S to save) keep working. The exceptions are what the user types into (the
    typed-value field, the preset-name dialog): each holds a `Lease` while it is open
    and gives the focus back when it closes.

    On X11 the framework moves the display server's focus into any window of its own
    that a mouse button is pressed on, and into a window whose component wants the
    keyboard. Both go through one call, which `keepWithHost` filters: a window
    embedded in a host (a plug-in window) takes the focus only under a lease, and a
    pop-up (a menu) never does. Windows that are programs' own top-level windows
    (the Standalone, dialogs) keep the framework's behaviour. */
class KeyboardFocus
{
public:
    /** Starts filtering the framework's focus requests (once per process) and counts
        `content` as part of a plug-in window: the window it ends up in is the one a
        host embeds. Message thread. */
    static void keepWithHost (juce::Component& content);
    /** `content` is going away. */
    static void forget (juce::Component& content);

    /** Lets a control take no keyboard focus, neither by a click nor by asking. */
    static void refuse (juce::Component& control);

    /** Marks a component that is typed into (a text field, or a dialog that holds
        one): the window leaves it, and what it holds, their keyboard focus, which
        they use under a `Lease`. */
    static void letTypeInto (juce::Component& component);
    /** Whether `component` was marked by `letTypeInto`. */
    static bool takesTyping (const juce::Component& component);

    /** While one exists, the plug-in window may have the keyboard. When the last one
        goes, the focus returns to the window that had it before, if the plug-in
        window still has it (a click in the host has taken it already). */
    class Lease
    {
    public:
        Lease();
        ~Lease();

        Lease (const Lease&) = delete;
        Lease& operator= (const Lease&) = delete;

    private:
        unsigned long previousFocus = 0; // the display server's window id
        int previousRevert = 0;
        bool knowsPrevious = false;
    };

    /** Whether the display server's keyboard focus is in a window of this process's
        framework (false without a display). For tests and diagnostics. */
    static bool isInOurWindow();
};
} // namespace QLM
