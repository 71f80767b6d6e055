#pragma once

namespace QLM::Lv2::HostDrivenMessageLoop
{
/** Makes the calling thread (the host's UI thread) the framework's message thread. */
void adoptCallingThread();

/** Runs the framework's pending messages, timers and display events on the calling
    thread, as the host's idle calls come, and returns when none are left. */
void dispatchPending();
} // namespace QLM::Lv2::HostDrivenMessageLoop
