// The gain link while the editor and the host's automation move the two gains at
// the same time from two threads, as a VST3 host does (automation arrives on its
// audio thread). Every movement must reach the partner once; neither thread may
// wait for the other inside the link, which would deadlock against the
// framework's own per-parameter listener locks; and no flag may stay set.

#include "EditorHarness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

using namespace QLM;
using namespace QLM::Test;
using P = Plovex::Parameter::Index;

namespace
{
/** Ends the test program when the work it guards does not finish: a deadlock
    would otherwise hang the suite. */
class StallGuard
{
public:
    explicit StallGuard (int seconds)
        : thread ([this, seconds] {
              std::unique_lock<std::mutex> lock (mutex);
              if (! finished.wait_for (lock, std::chrono::seconds (seconds), [this] { return done; }))
              {
                  std::fprintf (stderr, "the gain link stalled: two threads are waiting for each other\n");
                  std::_Exit (1);
              }
          })
    {
    }

    ~StallGuard()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            done = true;
        }
        finished.notify_all();
        thread.join();
    }

private:
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::thread thread;
};

struct GainLinkAcrossThreads : WindowTest
{
    void SetUp() override
    {
        WindowTest::SetUp();
        open();
        input.setValueNotifyingHost (0.5f);
        output.setValueNotifyingHost (0.5f);
    }

    /** With the link off, then on: a move of the input moves the output back by as much. */
    void expectLinkStillExact()
    {
        link.enabled = false;
        input.setValueNotifyingHost (0.5f);
        output.setValueNotifyingHost (0.5f);
        link.enabled = true;
        input.setValueNotifyingHost (0.55f);
        EXPECT_NEAR (output.getValue(), 0.45f, 1.0e-5f);
        output.setValueNotifyingHost (0.4f);
        EXPECT_NEAR (input.getValue(), 0.6f, 1.0e-5f);
        link.enabled = false;
    }

    juce::RangedAudioParameter& input = parameter (P::inputGain);
    juce::RangedAudioParameter& output = parameter (P::outputGain);
    ParameterLink& link = *processor->gainLink;
};
} // namespace

/** Holds the first change of a parameter at its listeners until released. */
struct HoldFirstChange : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float) override
    {
        if (held.exchange (true))
            return;

        reached.signal();
        release.wait (10000);
    }

    void parameterGestureChanged (int, bool) override {}

    std::atomic<bool> held { false };
    juce::WaitableEvent reached, release;
};

TEST_F (GainLinkAcrossThreads, AMovementArrivingWhileAnotherThreadUpdatesThePartnerIsNotLost)
{
    link.enabled = true;
    HoldFirstChange hold;
    output.addListener (&hold);

    // One thread moves the input; the link is setting the output for it when a
    // second movement of the input reaches the link from another thread, the way
    // a host reports it: value first, then the listeners.
    std::thread first ([&] { input.setValueNotifyingHost (0.6f); });
    ASSERT_TRUE (hold.reached.wait (10000));

    input.setValue (0.7f);
    link.parameterChanged (input.getParameterID(), 0.7f);

    hold.release.signal();
    first.join();
    output.removeListener (&hold);

    EXPECT_NEAR (output.getValue(), 0.3f, 1.0e-5f) << "both movements of the input reach the output";
    EXPECT_FALSE (link.updating);
}

TEST_F (GainLinkAcrossThreads, AutomationWhileTheRightButtonIsHeldMovesTheInputKnobToo)
{
    mouse->press (knob (P::inputGain), { 75, 75 }, juce::ModifierKeys::rightButtonModifier);

    std::thread host ([&] { output.setValueNotifyingHost (0.4f); });
    host.join();
    EXPECT_NEAR (input.getValue(), 0.6f, 1.0e-5f);
    EXPECT_TRUE (runMessagesUntil ([&] { return std::abs (knob (P::inputGain).getValue() - 0.6) < 1.0e-5; }));

    mouse->release();
    std::thread later ([&] { output.setValueNotifyingHost (0.3f); });
    later.join();
    EXPECT_NEAR (input.getValue(), 0.6f, 1.0e-5f) << "released: automation moves only its own parameter";
}

TEST_F (GainLinkAcrossThreads, DragsAndAutomationAtOnceNeverStallAndLeaveNoFlagSet)
{
    std::atomic<bool> stop { false };
    std::atomic<int> automationSteps { 0 };

    {
        const StallGuard guard (120);

        std::thread host ([&] {
            juce::Random random (336);
            while (! stop.load())
            {
                output.setValueNotifyingHost (0.3f + 0.4f * random.nextFloat());
                ++automationSteps;
            }
        });

        auto& knob = this->knob (P::inputGain);
        for (int drag = 0; drag < 300; ++drag)
        {
            const int before = automationSteps.load();
            mouse->press (knob, { 75, 75 }, juce::ModifierKeys::rightButtonModifier);
            mouse->dragBy (knob, { 0, drag % 2 == 0 ? -20.0f : 20.0f }, 8);
            mouse->release();

            // The host has its turn before the next drag, so that the two run together
            // all along: a scheduler may otherwise keep one thread waiting on the
            // other's locks for the whole loop (a slow, instrumented build did). A host
            // that never gets it is stalled, which the guard reports.
            waitUntil ([&] { return automationSteps.load() >= before + 2; });
        }

        stop = true;
        host.join();
    }

    EXPECT_GT (automationSteps.load(), 300);
    EXPECT_FALSE (link.updating) << "no partner update left in progress";
    EXPECT_FALSE (link.enabled);

    // The knobs' updates from the host's thread delivered.
    EXPECT_TRUE (runPendingMessages());
    expectLinkStillExact();
}

TEST_F (GainLinkAcrossThreads, BothGainsAutomatedFromTwoThreadsWhileLinked)
{
    link.enabled = true;

    {
        const StallGuard guard (120);

        const auto automation = [&] (juce::RangedAudioParameter& parameter, int seed) {
            return std::thread ([&parameter, seed] {
                juce::Random random (seed);
                for (int i = 0; i < 20000; ++i)
                    parameter.setValueNotifyingHost (0.3f + 0.4f * random.nextFloat());
            });
        };

        auto first = automation (input, 1);
        auto second = automation (output, 2);
        first.join();
        second.join();
    }

    EXPECT_FALSE (link.updating);
    // The knobs' updates from the automation threads delivered.
    EXPECT_TRUE (runPendingMessages());
    expectLinkStillExact();
}
