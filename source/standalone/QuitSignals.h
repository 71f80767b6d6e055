#pragma once

namespace QLM
{
/** SIGTERM and SIGINT ask the program to quit the way closing its window does (the
    state saved, the audio device closed) instead of ending it where it stands. The
    handler only raises a flag; the message thread looks at it. */
struct QuitSignals
{
    static void install();
    static bool received() noexcept;
};
} // namespace QLM
