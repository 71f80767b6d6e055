/*
 * Polls a condition until it holds or a deadline passes, running the caller's pump or a short
 * sleep between checks.
 */
#include "WaitUntil.h"

#include <thread>

namespace QLM::Test
{
bool waitUntil (const std::function<bool()>& condition,
                std::chrono::milliseconds deadline,
                const std::function<void()>& pump)
{
    const auto end = std::chrono::steady_clock::now() + deadline;

    while (! condition())
    {
        // The last word goes to the condition, which may have come true since the loop tested it.
        if (std::chrono::steady_clock::now() >= end)
            return condition();

        if (pump)
            pump();
        else
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    return true;
}

std::function<void()> pace (std::chrono::milliseconds interval)
{
    return [interval] { std::this_thread::sleep_for (interval); };
}
} // namespace QLM::Test
