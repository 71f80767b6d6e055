#include "Screen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <memory>

namespace QLM::Test::Screen
{
namespace
{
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
    const int x = std::max (0, area.x), y = std::max (0, area.y);
    const int right = std::min (screenWidth, area.x + area.width), bottom = std::min (screenHeight, area.y + area.height);

    if (right <= x || bottom <= y)
        return pixels;

    XSync (display, False);
    auto* image = XGetImage (display, DefaultRootWindow (display), x, y, (unsigned) (right - x), (unsigned) (bottom - y),
                             AllPlanes, ZPixmap);
    if (image == nullptr)
        return pixels;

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

    if (XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count) == 0)
        return areas;

    for (unsigned i = 0; i < count; ++i)
    {
        XWindowAttributes attributes {};
        if (XGetWindowAttributes (display, children[i], &attributes) != 0 && attributes.override_redirect
            && attributes.map_state == IsViewable)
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

    XTestFakeMotionEvent (display, -1, x, y, CurrentTime);
    XTestFakeButtonEvent (display, (unsigned) button, True, CurrentTime);
    // Held long enough for a pop-up menu, which watches the buttons on a timer,
    // to see the press.
    XTestFakeButtonEvent (display, (unsigned) button, False, 150);
    XSync (display, False);
}
} // namespace QLM::Test::Screen
