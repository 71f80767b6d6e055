#pragma once

namespace QLM::Test
{
/** Makes the display connection thread-safe and lets X errors pass instead of
    ending the program, as a host application does for its plug-ins. The
    framework sets this up only for applications of its own. Call it first. */
void tolerateX11Errors();
} // namespace QLM::Test
