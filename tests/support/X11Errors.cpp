/*
 * Replaces Xlib's default error handler, which ends the program, with one that ignores errors.
 */
#include "X11Errors.h"

#include <X11/Xlib.h>

namespace QLM::Test
{
namespace
{
int ignore (Display*, XErrorEvent*)
{
    return 0;
}
} // namespace

void tolerateX11Errors()
{
    XInitThreads();
    XSetErrorHandler (ignore);
}
} // namespace QLM::Test
