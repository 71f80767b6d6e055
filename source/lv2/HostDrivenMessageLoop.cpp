#include "HostDrivenMessageLoop.h"

#include <juce_events/juce_events.h>

namespace juce
{
// The framework's Linux message loop, one message at a time (juce_linux_Messaging.cpp).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace QLM::Lv2::HostDrivenMessageLoop
{
void adoptCallingThread()
{
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
}

void dispatchPending()
{
    adoptCallingThread();

    // A bound, so that an idle call always returns to the host: messages posted
    // while these run wait for the next one.
    constexpr int mostMessagesPerCall = 1000;

    for (int i = 0; i < mostMessagesPerCall; ++i)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            break;
}
} // namespace QLM::Lv2::HostDrivenMessageLoop
