/*
 * Turns SIGTERM and SIGINT into a flag that ordinary code can poll, since very little may be done
 * inside a signal handler.
 */
#include "QuitSignals.h"

#include <atomic>
#include <csignal>

namespace QLM
{
namespace
{
std::atomic<bool> quitRequested { false };
static_assert (std::atomic<bool>::is_always_lock_free, "the signal handler needs a lock-free flag");

extern "C" void requestQuit (int)
{
    quitRequested.store (true);
}
} // namespace

void QuitSignals::install()
{
    struct sigaction action {};
    action.sa_handler = requestQuit;
    sigemptyset (&action.sa_mask);
    // System calls that can be restarted carry on after the signal instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    sigaction (SIGTERM, &action, nullptr);
    sigaction (SIGINT, &action, nullptr);
}

bool QuitSignals::received() noexcept
{
    return quitRequested.load();
}
} // namespace QLM
