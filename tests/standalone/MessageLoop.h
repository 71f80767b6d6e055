#pragma once

#include <functional>

namespace QLM::Test
{
/** Runs the message loop (timers, asynchronous updates) until the condition holds or
    the time is up; returns the condition. The shared code is built without modal
    loops, so the framework's runDispatchLoopUntil is not there. */
bool runMessagesUntil (const std::function<bool()>& condition, int milliseconds);
} // namespace QLM::Test
