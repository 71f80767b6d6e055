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

/** Whether every pixel is the same colour (nothing drawn there but a fill). */
bool isOneColour (const Pixels& pixels);

/** The share of pixels that differ clearly (by more than 24 over the three
    channels) between two captures of the same area; 1 when they cannot be compared. */
double differingShare (const Pixels& a, const Pixels& b);

/** Windows that float above the others without a window manager's frame, as the
    framework's pop-up menus do: their areas on screen. */
std::vector<Area> floatingWindows();

/** Moves the pointer there and presses and releases a button (1 left, 3 right;
    4 and 5 turn the wheel one notch up or down). */
void click (int x, int y, int button);

/** Moves the pointer there, no button held. */
void moveTo (int x, int y);

/** Presses the left button at one point, moves in steps to another, lets go. */
void drag (int fromX, int fromY, int toX, int toY);

/** Types keys as the keyboard would, each pressed and released: X key names such
    as "minus", "6", "Return", "Escape", "space". */
void type (const std::vector<const char*>& keys);

/** Types text as a user does, one key at a time, with Shift held for capitals and
    the other shifted characters. */
void typeText (const char* text);

/** The window that has the keyboard focus (0 for none, 1 for the pointer's). */
unsigned long focusedWindow();

/** Gives a window the keyboard focus, as a window manager does on a click. */
void focus (unsigned long window);

/** Whether two windows were made by the same program (the same display connection). */
bool sameOwner (unsigned long a, unsigned long b);

/** Whether `window` is `ancestor` or lies inside it. */
bool isWithin (unsigned long window, unsigned long ancestor);

/** Where a window's top-left corner is on the screen. */
Area placeOf (unsigned long window);

/** Whether the display still has this window. */
bool exists (unsigned long window);

/** Whether a window manager runs on the display. */
bool hasWindowManager();
} // namespace QLM::Test::Screen
