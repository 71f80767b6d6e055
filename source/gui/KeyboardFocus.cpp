// The framework's X11 declarations (its window system and its table of Xlib
// functions) come with its GUI header when asked for before the first inclusion.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "KeyboardFocus.h"

#include <algorithm>
#include <vector>

namespace QLM
{
namespace
{
/** Components that make up plug-in windows; their top-level windows are embedded
    in hosts. Message thread. */
std::vector<juce::Component::SafePointer<juce::Component>>& pluginContents()
{
    static std::vector<juce::Component::SafePointer<juce::Component>> contents;
    return contents;
}

int leases = 0;
} // namespace

void KeyboardFocus::refuse (juce::Component& control)
{
    control.setWantsKeyboardFocus (false);
    control.setMouseClickGrabsKeyboardFocus (false);
}

namespace
{
const juce::Identifier takesTypingProperty ("plovexTakesTyping");
}

void KeyboardFocus::letTypeInto (juce::Component& component)
{
    component.getProperties().set (takesTypingProperty, true);
}

bool KeyboardFocus::takesTyping (const juce::Component& component)
{
    return component.getProperties().contains (takesTypingProperty);
}

void KeyboardFocus::forget (juce::Component& content)
{
    auto& contents = pluginContents();
    contents.erase (std::remove_if (contents.begin(), contents.end(),
                                    [&content] (const auto& c) { return c == nullptr || c.getComponent() == &content; }),
                    contents.end());
}

#if JUCE_LINUX || JUCE_BSD

namespace
{
using SetInputFocus = juce::X11Symbols::XSetInputFocus;
SetInputFocus frameworksSetInputFocus = nullptr;

::Display* display()
{
    if (auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating())
        return windowSystem->getDisplay();

    return nullptr;
}

juce::ComponentPeer* peerOf (::Window window)
{
    for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
        if (auto* peer = juce::ComponentPeer::getPeer (i))
            if ((::Window) (juce::pointer_sized_uint) peer->getNativeHandle() == window)
                return peer;

    return nullptr;
}

/** A window a host embeds: the top level of a plug-in window's content that is not a
    window of its own (the Standalone's main window, a dialog). */
bool isEmbeddedPluginWindow (juce::ComponentPeer& peer)
{
    auto& topLevel = peer.getComponent();

    if (dynamic_cast<juce::TopLevelWindow*> (&topLevel) != nullptr)
        return false;

    for (const auto& content : pluginContents())
        if (content != nullptr && content->getTopLevelComponent() == &topLevel)
            return true;

    return false;
}

bool mayTakeFocus (::Window window)
{
    auto* peer = peerOf (window);

    if (peer == nullptr)
        return true; // not a window of ours: a focus given back

    if ((peer->getStyleFlags() & juce::ComponentPeer::windowIsTemporary) != 0)
        return false; // menus work with the mouse alone

    if (isEmbeddedPluginWindow (*peer))
        return leases > 0;

    return true;
}

/** Where every focus request of the framework goes: a press on a window, a
    component that wants the keyboard, a window brought to the front. */
void filteredSetInputFocus (::Display* d, ::Window window, int revertTo, ::Time time)
{
    if (mayTakeFocus (window) && frameworksSetInputFocus != nullptr)
        frameworksSetInputFocus (d, window, revertTo, time);
}

void installFilter()
{
    if (display() == nullptr)
        return;

    auto& symbols = *juce::X11Symbols::getInstance();

    if (symbols.xSetInputFocus == filteredSetInputFocus)
        return;

    frameworksSetInputFocus = symbols.xSetInputFocus;
    symbols.xSetInputFocus = filteredSetInputFocus;
}

::Window currentFocus (int& revertTo)
{
    ::Window focused = 0;
    revertTo = 0;

    if (auto* d = display())
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        juce::X11Symbols::getInstance()->xGetInputFocus (d, &focused, &revertTo);
    }

    return focused;
}
} // namespace

void KeyboardFocus::keepWithHost (juce::Component& content)
{
    installFilter();
    forget (content);
    pluginContents().emplace_back (&content);
}

bool KeyboardFocus::isInOurWindow()
{
    int revertTo = 0;
    const auto focused = currentFocus (revertTo);
    return focused != None && focused != PointerRoot && peerOf (focused) != nullptr;
}

KeyboardFocus::Lease::Lease()
{
    ++leases;

    if (display() == nullptr)
        return;

    // The window that has the keyboard now (the host's) gets it back at the end.
    const auto focused = currentFocus (previousRevert);
    knowsPrevious = focused == None || focused == PointerRoot || peerOf (focused) == nullptr;
    previousFocus = (unsigned long) focused;
}

KeyboardFocus::Lease::~Lease()
{
    --leases;

    if (! knowsPrevious || leases > 0 || frameworksSetInputFocus == nullptr || ! isInOurWindow())
        return;

    if (auto* d = display())
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        frameworksSetInputFocus (d, (::Window) previousFocus, previousRevert, CurrentTime);
        juce::X11Symbols::getInstance()->xFlush (d);
    }
}

#else

void KeyboardFocus::keepWithHost (juce::Component& content)
{
    forget (content);
    pluginContents().emplace_back (&content);
}

bool KeyboardFocus::isInOurWindow()
{
    return false;
}

KeyboardFocus::Lease::Lease()
{
    ++leases;
}

KeyboardFocus::Lease::~Lease()
{
    --leases;
}

#endif
} // namespace QLM
