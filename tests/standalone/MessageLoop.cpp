#include "MessageLoop.h"

#include "support/WaitUntil.h"

#include <juce_events/juce_events.h>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace QLM::Test
{
bool runMessagesUntil (const std::function<bool()>& condition, int milliseconds)
{
    // Between checks, one message dispatched, or a millisecond when none is waiting.
    return waitUntil (condition, std::chrono::milliseconds (milliseconds), [] {
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    });
}
} // namespace QLM::Test
