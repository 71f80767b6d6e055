/*
 * Talks to the X server directly, so what it reads and sends goes the way a separate program's
 * requests would. Each query or input call opens a short-lived connection of its own, does its
 * work and closes it, so no connection is shared between calls. When no display can be opened,
 * calls return an empty, zero or false result, or do nothing. Input goes through the XTest
 * extension, and a final XSync makes the server take the events before the connection goes away.
 * The two picture comparisons work on captured pixels alone and need no display.
 */
#include "Screen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/Xatom.h>
#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

// The connection's id mask, to tell which program made a window.
#include <X11/Xlibint.h>
#undef min
#undef max

namespace QLM::Test::Screen
{
namespace
{
// Xlib disregards the value an error handler returns. What matters is that the handler returns at
// all, where the default one exits the process; the failed call then reports a zero status or a
// null result to its caller.
int ignore (Display*, XErrorEvent*)
{
    return 0;
}

struct Connection
{
    Connection() : display (XOpenDisplay (nullptr)) {}
    ~Connection()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    Display* display;
};
} // namespace

void tolerateErrors()
{
    // XInitThreads has to come before other Xlib calls in the process, hence its place ahead of
    // the handler, which is process-wide too.
    XInitThreads();
    XSetErrorHandler (ignore);
}

Pixels capture (Area area)
{
    Pixels pixels;
    const Connection connection;
    auto* display = connection.display;

    if (display == nullptr)
        return pixels;

    const int screenWidth = DisplayWidth (display, DefaultScreen (display));
    const int screenHeight = DisplayHeight (display, DefaultScreen (display));
    // Clips by edges, so a part off the left or top shortens the area instead of shifting it: x =
    // -10 with width 50 gives x = 0, right = 40 and a width of 40.
    const int x = std::max (0, area.x), y = std::max (0, area.y);
    const int right = std::min (screenWidth, area.x + area.width), bottom = std::min (screenHeight, area.y + area.height);

    if (right <= x || bottom <= y)
        return pixels;

    XSync (display, False);
    auto* image = XGetImage (display, DefaultRootWindow (display), x, y, (unsigned) (right - x), (unsigned) (bottom - y),
                             AllPlanes, ZPixmap);
    if (image == nullptr)
        return pixels;

    // The area recorded is the clipped one, so it can be smaller than the one asked for; it stays
    // in step with the number of pixels.
    pixels.area = { x, y, right - x, bottom - y };
    pixels.argb.reserve ((size_t) (pixels.area.width * pixels.area.height));

    for (int row = 0; row < pixels.area.height; ++row)
        for (int column = 0; column < pixels.area.width; ++column)
            pixels.argb.push_back (0xff000000u | (std::uint32_t) (XGetPixel (image, column, row) & 0xffffffu));

    XDestroyImage (image);
    return pixels;
}

std::vector<Area> floatingWindows()
{
    std::vector<Area> areas;
    const Connection connection;
    auto* display = connection.display;

    if (display == nullptr)
        return areas;

    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;

    // Only the root's direct children are looked at, so the positions read below are already
    // screen coordinates.
    if (XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count) == 0)
        return areas;

    for (unsigned i = 0; i < count; ++i)
    {
        // A window may vanish between the listing and this query; the zero status then skips it,
        // provided the error handler lets the error pass.
        XWindowAttributes attributes {};
        // Off the screen altogether (a helper window some programs park there) is not
        // floating over anything.
        if (XGetWindowAttributes (display, children[i], &attributes) != 0 && attributes.override_redirect
            && attributes.map_state == IsViewable && attributes.x + attributes.width > 0 && attributes.y + attributes.height > 0)
            areas.push_back ({ attributes.x, attributes.y, attributes.width, attributes.height });
    }

    if (children != nullptr)
        XFree (children);

    return areas;
}

void click (int x, int y, int button)
{
    const Connection connection;
    auto* display = connection.display;

    if (display == nullptr)
        return;

    // The last argument of the XTest calls is a delay in milliseconds before the event;
    // CurrentTime is 0, so the move and the press happen at once.
    XTestFakeMotionEvent (display, -1, x, y, CurrentTime);
    XTestFakeButtonEvent (display, (unsigned) button, True, CurrentTime);
    // Held long enough for a pop-up menu, which watches the buttons on a timer,
    // to see the press.
    XTestFakeButtonEvent (display, (unsigned) button, False, 150);
    XSync (display, False);
}
void moveTo (int x, int y)
{
    const Connection connection;

    if (connection.display != nullptr)
    {
        XTestFakeMotionEvent (connection.display, -1, x, y, CurrentTime);
        XSync (connection.display, False);
    }
}

void drag (int fromX, int fromY, int toX, int toY)
{
    const Connection connection;
    auto* display = connection.display;

    if (display == nullptr)
        return;

    XTestFakeMotionEvent (display, -1, fromX, fromY, CurrentTime);
    XTestFakeButtonEvent (display, 1, True, CurrentTime);

    constexpr int steps = 10;
    // Multiplying before dividing makes the last step land exactly on the target: from 0 to 7,
    // step 1 gives 0, step 5 gives 3 and step 10 gives 7. The 20 ms before each move spread the
    // drag over about 200 ms.
    for (int i = 1; i <= steps; ++i)
        XTestFakeMotionEvent (display, -1, fromX + (toX - fromX) * i / steps, fromY + (toY - fromY) * i / steps, 20);

    XTestFakeButtonEvent (display, 1, False, 50);
    XSync (display, False);
}

void type (const std::vector<const char*>& keys)
{
    const Connection connection;
    auto* display = connection.display;

    if (display == nullptr)
        return;

    for (const auto* key : keys)
    {
        const auto code = XKeysymToKeycode (display, XStringToKeysym (key));
        XTestFakeKeyEvent (display, code, True, 20);
        XTestFakeKeyEvent (display, code, False, 20);
    }

    XSync (display, False);
}

void typeText (const char* text)
{
    const Connection connection;
    auto* display = connection.display;

    if (display == nullptr || text == nullptr)
        return;

    const auto shift = XKeysymToKeycode (display, XK_Shift_L);

    for (const auto* c = text; *c != 0; ++c)
    {
        // Latin-1 characters are their own key symbols.
        const auto symbol = (KeySym) (unsigned char) *c;
        const auto code = XKeysymToKeycode (display, symbol);
        // Shift is needed when the key's plain symbol is not the wanted one: 'A' is found on the
        // key whose unshifted symbol is 'a', so Shift is pressed around it.
        const bool shifted = XkbKeycodeToKeysym (display, code, 0, 0) != symbol;

        if (shifted)
            XTestFakeKeyEvent (display, shift, True, 20);
        XTestFakeKeyEvent (display, code, True, 20);
        XTestFakeKeyEvent (display, code, False, 20);
        if (shifted)
            XTestFakeKeyEvent (display, shift, False, 20);
    }

    XSync (display, False);
}

unsigned long focusedWindow()
{
    const Connection connection;
    Window focused = 0;
    int revert = 0;

    if (connection.display != nullptr)
        XGetInputFocus (connection.display, &focused, &revert);

    return focused;
}

void focus (unsigned long window)
{
    const Connection connection;

    if (connection.display != nullptr)
    {
        XSetInputFocus (connection.display, window, RevertToParent, CurrentTime);
        XSync (connection.display, False);
    }
}

bool sameOwner (unsigned long a, unsigned long b)
{
    const Connection connection;

    if (connection.display == nullptr)
        return false;

    // A program's windows share the high bits of their ids, the server's base for its connection.
    const auto mask = connection.display->resource_mask;
    return (a & ~mask) == (b & ~mask);
}

bool isWithin (unsigned long window, unsigned long ancestor)
{
    const Connection connection;
    auto* display = connection.display;

    // None and PointerRoot are what focusedWindow can return in place of a real window, and they
    // have no parents to climb.
    if (display == nullptr || window == None || window == PointerRoot)
        return false;

    for (Window w = window; w != 0;)
    {
        if (w == ancestor)
            return true;

        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;

        if (XQueryTree (display, w, &root, &parent, &children, &count) == 0)
            return false;

        if (children != nullptr)
            XFree (children);

        // The climb ends below the root, so the root counts as an ancestor only of itself.
        w = parent == root ? 0 : parent;
    }

    return false;
}

Area placeOf (unsigned long window)
{
    const Connection connection;
    auto* display = connection.display;
    Area area;

    if (display == nullptr)
        return area;

    XWindowAttributes attributes {};
    Window child = 0;

    // The attributes give a position relative to the parent, which for a nested window is not the
    // screen; translating the window's own origin to the root gives the screen position. On
    // failure the zero-initialised values remain.
    if (XGetWindowAttributes (display, window, &attributes) != 0)
        XTranslateCoordinates (display, window, DefaultRootWindow (display), 0, 0, &area.x, &area.y, &child);

    area.width = attributes.width;
    area.height = attributes.height;
    return area;
}

bool exists (unsigned long window)
{
    const Connection connection;
    XWindowAttributes attributes {};
    return connection.display != nullptr && XGetWindowAttributes (connection.display, window, &attributes) != 0;
}

bool hasWindowManager()
{
    const Connection connection;
    auto* display = connection.display;

    if (display == nullptr)
        return false;

    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const auto check = XInternAtom (display, "_NET_SUPPORTING_WM_CHECK", False);
    // A missing property still returns Success, with a count of 0, so the count decides.
    const bool found = XGetWindowProperty (display, DefaultRootWindow (display), check, 0, 1, False, XA_WINDOW, &type, &format,
                                           &count, &after, &data) == Success
                       && count == 1;

    if (data != nullptr)
        XFree (data);

    return found;
}
bool isOneColour (const Pixels& pixels)
{
    // An empty capture counts as one colour: the predicate never runs, so front() is not called on
    // an empty vector.
    return std::all_of (pixels.argb.begin(), pixels.argb.end(), [&] (std::uint32_t c) { return c == pixels.argb.front(); });
}

double differingShare (const Pixels& a, const Pixels& b)
{
    // Only the pixel counts are compared, not the shapes. Two empty captures give 1 as well, so a
    // failed capture reads as a change, not as a match.
    if (a.argb.size() != b.argb.size() || a.argb.empty())
        return 1.0;

    const auto channel = [] (std::uint32_t argb, int shift) { return (int) ((argb >> shift) & 0xffu); };
    size_t differing = 0;

    for (size_t i = 0; i < a.argb.size(); ++i)
    {
        int distance = 0;
        for (const int shift : { 16, 8, 0 })
            distance += std::abs (channel (a.argb[i], shift) - channel (b.argb[i], shift));

        // The channel distances are added up: 8 + 8 + 8 = 24 still counts as equal, 9 + 8 + 8 = 25
        // as different.
        if (distance > 24)
            ++differing;
    }

    return (double) differing / (double) a.argb.size();
}
} // namespace QLM::Test::Screen
