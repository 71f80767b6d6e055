#pragma once

// Waiting in tests: for an event, never for a length of time. A test that needs
// something to have happened (a window drawn, a callback run, a line printed, a
// file written) waits until it has, with a deadline that only a fault reaches.

#include <chrono>
#include <functional>

namespace QLM::Test
{
/** The deadline for something that happens at once on a quiet machine: long enough
    for a loaded one, reached only when it never happens. */
constexpr std::chrono::milliseconds eventDeadline { 10000 };

/** Checks `condition` until it holds or `deadline` has passed, and returns it. Between
    checks it runs `pump` (a message loop's turn, a block of audio), or, without one,
    lets a millisecond pass. */
bool waitUntil (const std::function<bool()>& condition,
                std::chrono::milliseconds deadline = eventDeadline,
                const std::function<void()>& pump = {});

/** A pump for waitUntil that only lets `interval` pass: for a condition that costs
    something to check (a question to a server, a walk through a display's windows),
    asked at that pace rather than every millisecond. */
std::function<void()> pace (std::chrono::milliseconds interval);
} // namespace QLM::Test
