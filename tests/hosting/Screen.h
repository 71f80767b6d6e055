#pragma once

// The virtual display as a user sees it: what is on screen, read back from the
// display server, and mouse input as the server delivers it to whichever window
// lies under the pointer (the plug-in's own, inside the host's).

#include <cstdint>
#include <vector>

namespace QLM::Test::Screen
{
struct Area
{
    int x = 0, y = 0, width = 0, height = 0;
};

struct Pixels
{
    Area area;
    std::vector<std::uint32_t> argb;   // row by row, opaque
};

/** Lets X errors pass instead of ending the program, and makes the display
    connection thread-safe; a host application does this for its plug-ins. */
void tolerateErrors();

/** The screen's pixels in an area (clipped to the screen). */
Pixels capture (Area area);

/** Windows that float above the others without a window manager's frame, as the
    framework's pop-up menus do: their areas on screen. */
std::vector<Area> floatingWindows();

/** Moves the pointer there and presses and releases a button (1 left, 3 right). */
void click (int x, int y, int button);
} // namespace QLM::Test::Screen
