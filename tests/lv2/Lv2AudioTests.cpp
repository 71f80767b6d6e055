// The LV2 running audio in a host: the same output as the VST3 for the same
// settings, the gain-reduction meter, the latency, the host's bypass, any block
// length up to the host's bound, and a run that allocates nothing.

#include "Lv2Comparison.h"

#include "SlotTalk.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

using namespace QLM::Test;
namespace Ports = QLM::Plovex::Lv2;

namespace
{
struct Lv2Audio : testing::Test
{
    static void SetUpTestSuite() { world = std::make_unique<Lv2World>(); }
    static void TearDownTestSuite() { world.reset(); }
    static std::unique_ptr<Lv2World> world;
};

std::unique_ptr<Lv2World> Lv2Audio::world;

/** The index of the first sample where two renders differ, or -1. */
int firstDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    for (size_t n = 0; n < std::min (a.size(), b.size()); ++n)
        if (std::memcmp (&a[n], &b[n], sizeof (float)) != 0)
            return (int) n;

    return a.size() == b.size() ? -1 : (int) std::min (a.size(), b.size());
}

struct Render
{
    std::vector<float> left, right;
};

struct RenderCase
{
    const char* what;
    bool sidechain;
    std::vector<PortSetting> settings;
    /** Settings changed at the start of block `atBlock`, as automation does. */
    int atBlock;
    std::vector<PortSetting> later;
};
} // namespace

TEST_F (Lv2Audio, RendersEqualTheVst3sBitForBit)
{
    constexpr int blocks = 60;
    const Material material (blocks * comparisonBlock);

    const RenderCase cases[] = {
        { "defaults", true, {}, -1, {} },
        { "gains, times, ratio and mix", true,
          { { "input_gain", -6.0f }, { "output_gain", -12.0f }, { "attack", 2.0f }, { "release", 6.0f }, { "ratio", 2.0f }, { "mix", 70.0f } },
          -1, {} },
        { "All, auto fast, high-pass, meter out, unlinked", true,
          { { "ratio", 5.0f }, { "auto_fast", 1.0f }, { "sidechain_highpass", 250.0f }, { "meter_mode", 2.0f }, { "link", 0.0f },
            { "input_gain", -3.0f } },
          -1, {} },
        { "external sidechain", true, { { "external_sidechain", 1.0f }, { "input_gain", 0.0f }, { "ratio", 4.0f } }, -1, {} },
        { "external sidechain with no sidechain connected", false, { { "external_sidechain", 1.0f }, { "input_gain", 0.0f } }, -1, {} },
        { "power off", true, { { "power", 0.0f }, { "input_gain", 0.0f } }, -1, {} },
        { "automation mid-render", true, { { "input_gain", -20.0f } }, 20,
          { { "input_gain", -2.5f }, { "ratio", 3.0f }, { "mix", 35.5f }, { "attack", 6.5f } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Lv2Instance::Options options;
        options.sidechainConnected = c.sidechain;
        Lv2Instance lv2 (*world, options);
        Vst3Reference vst3 (comparisonRate, comparisonBlock, c.sidechain ? 2 : 0);
        ASSERT_TRUE (lv2.isValid());
        ASSERT_TRUE (vst3.isValid());

        for (const auto& s : c.settings)
            apply (s, lv2, vst3);

        Render a, b;
        for (auto* r : { &a, &b })
        {
            r->left.resize ((size_t) blocks * comparisonBlock);
            r->right.resize ((size_t) blocks * comparisonBlock);
        }

        for (int block = 0; block < blocks; ++block)
        {
            if (block == c.atBlock)
                for (const auto& s : c.later)
                    apply (s, lv2, vst3);

            const int offset = block * comparisonBlock;
            lv2.run (material.inputsAt (offset, c.sidechain), a.left.data() + offset, a.right.data() + offset, comparisonBlock);
            vst3.run (material.inputsAt (offset, c.sidechain), b.left.data() + offset, b.right.data() + offset, comparisonBlock);
        }

        EXPECT_EQ (firstDifference (a.left, b.left), -1);
        EXPECT_EQ (firstDifference (a.right, b.right), -1);

        // Not silence, not the input: the compressor ran.
        double energy = 0.0;
        for (float x : a.left)
            energy += (double) x * x;
        EXPECT_GT (energy, 1.0);
    }
}

TEST_F (Lv2Audio, APortChangeReachesTheEngine)
{
    // A quiet signal below the compressor's threshold: the input gain port moves
    // the output level by the decibels it moves.
    const Material material (8 * comparisonBlock);
    const auto levelWith = [&] (float inputGain) {
        Lv2Instance lv2 (*world);
        lv2.port ("input_gain") = inputGain;
        lv2.port ("output_gain") = 0.0f;
        lv2.port ("ratio") = 0.0f; // 1:1
        std::vector<float> left ((size_t) comparisonBlock), right ((size_t) comparisonBlock);
        std::vector<float> quiet ((size_t) comparisonBlock);
        double energy = 0.0;

        for (int block = 0; block < 8; ++block)
        {
            for (int n = 0; n < comparisonBlock; ++n)
                quiet[(size_t) n] = 0.01f * material.left[(size_t) (block * comparisonBlock + n)];

            lv2.run ({ quiet.data(), quiet.data() }, left.data(), right.data(), comparisonBlock);

            if (block >= 4)
                for (float x : left)
                    energy += (double) x * x;
        }

        return 10.0 * std::log10 (energy);
    };

    EXPECT_NEAR (levelWith (-12.0f) - levelWith (-24.0f), 12.0, 0.5);
}

TEST_F (Lv2Audio, GainReductionPortCarriesTheVst3sMeter)
{
    constexpr int blocks = 40;
    const Material material (blocks * comparisonBlock);
    Lv2Instance lv2 (*world);
    Vst3Reference vst3 (comparisonRate, comparisonBlock, 2);
    ASSERT_TRUE (lv2.isValid() && vst3.isValid());

    for (const PortSetting s : { PortSetting { "input_gain", 0.0f }, PortSetting { "ratio", 4.0f } })
        apply (s, lv2, vst3);

    std::vector<float> left ((size_t) comparisonBlock), right ((size_t) comparisonBlock);
    std::vector<float> ports, meters;

    for (int block = 0; block < blocks; ++block)
    {
        const int offset = block * comparisonBlock;
        lv2.run (material.inputsAt (offset, true), left.data(), right.data(), comparisonBlock);
        vst3.run (material.inputsAt (offset, true), left.data(), right.data(), comparisonBlock);
        ports.push_back (lv2.port (Ports::gainReduction));
        // The VST3's host meter parameter, as the plug-in holds it.
        meters.push_back ((float) valuesOfStoredState (vst3.storedState())[QLM::Plovex::Parameter::gainReductionId]);
    }

    // The VST3's host meter is written at the start of each block with what the
    // engine left after the one before; the port carries it at the end of that block.
    for (int block = 1; block < blocks; ++block)
        EXPECT_EQ (ports[(size_t) block - 1], meters[(size_t) block]) << "block " << block;

    // 20:1 at 0 dB input gain: well into gain reduction on the hits.
    EXPECT_GT (*std::max_element (ports.begin(), ports.end()), 0.5f);
    EXPECT_GE (*std::min_element (ports.begin(), ports.end()), 0.0f);

    // Power off: no meter.
    lv2.port ("power") = 0.0f;
    lv2.run (material.inputsAt (0, true), left.data(), right.data(), comparisonBlock);
    EXPECT_EQ (lv2.port (Ports::gainReduction), 0.0f);
}

TEST_F (Lv2Audio, ReportsItsLatencyBeforeTheFirstRun)
{
    Lv2Instance::Options options;
    options.activate = false;
    Lv2Instance lv2 (*world, options);
    ASSERT_TRUE (lv2.isValid());

    // Connected, not yet activated or run: hosts read it when they insert the plug-in.
    EXPECT_EQ (lv2.port (Ports::latency), 32.0f);

    lilv_instance_activate (lv2.instance);
    lv2.run (64);
    EXPECT_EQ (lv2.port (Ports::latency), 32.0f);
}

TEST_F (Lv2Audio, HostBypassKeepsTheLatencysDelay)
{
    const Material material (4 * comparisonBlock);
    Lv2Instance lv2 (*world);
    lv2.port ("enabled") = 0.0f;
    lv2.port ("input_gain") = 0.0f; // would change the level if it were not bypassed

    std::vector<float> left (material.left.size()), right (material.right.size());

    for (int block = 0; block < 4; ++block)
    {
        const int offset = block * comparisonBlock;
        lv2.run (material.inputsAt (offset, true), left.data() + offset, right.data() + offset, comparisonBlock);
    }

    for (size_t n = 0; n < left.size(); ++n)
    {
        const float expectedLeft = n < 32 ? 0.0f : material.left[n - 32];
        const float expectedRight = n < 32 ? 0.0f : material.right[n - 32];
        ASSERT_EQ (left[n], expectedLeft) << "sample " << n;
        ASSERT_EQ (right[n], expectedRight) << "sample " << n;
    }
}

TEST_F (Lv2Audio, AnyBlockLengthUpToTheHostsBound)
{
    // Runs of every length from 1 sample to the bound give the VST3's output for
    // the same lengths, sample for sample.
    const int lengths[] = { 1, 512, 7, 300, 64, 511, 2, 128, 512, 33 };
    int total = 0;
    for (int n : lengths)
        total += n;
    total *= 3;

    const Material material (total);
    Lv2Instance lv2 (*world);
    Vst3Reference vst3 (comparisonRate, comparisonBlock, 2);
    ASSERT_TRUE (lv2.isValid() && vst3.isValid());
    apply ({ "input_gain", -4.0f }, lv2, vst3);

    Render a, b;
    for (auto* r : { &a, &b })
    {
        r->left.resize ((size_t) total);
        r->right.resize ((size_t) total);
    }

    int offset = 0;
    for (int round = 0; round < 3; ++round)
        for (int n : lengths)
        {
            lv2.run (material.inputsAt (offset, true), a.left.data() + offset, a.right.data() + offset, n);
            vst3.run (material.inputsAt (offset, true), b.left.data() + offset, b.right.data() + offset, n);
            offset += n;
        }

    EXPECT_EQ (firstDifference (a.left, b.left), -1);
    EXPECT_EQ (firstDifference (a.right, b.right), -1);
}

TEST_F (Lv2Audio, RunAllocatesNothingAndTakesOnlyTheFrameworksListenerLocks)
{
    const Material material (comparisonBlock);
    const std::vector<float> silence ((size_t) comparisonBlock, 0.0f);
    Lv2Instance lv2 (*world);
    std::vector<float> left ((size_t) comparisonBlock), right ((size_t) comparisonBlock);
    const auto loud = material.inputsAt (0, true);
    const std::vector<const float*> quiet { silence.data(), silence.data(), silence.data(), silence.data() };
    lv2.run (quiet, left.data(), right.data(), comparisonBlock);

    // The window's messages: its slots and its asking for the plug-in's, which the
    // plug-in answers within the run.
    SlotTalk talk (*world);
    const auto request = talk.request();
    const auto slots = talk.slots (1, std::vector<float> (QLM::Plovex::Parameter::count, 0.5f));
    size_t answers = 0;

    size_t allocations = 0, quietLocks = 0, quietChanges = 0, quietProcessed = 0, bypassedLocks = 0, bypassedChanges = 0;

    for (int block = 0; block < 90; ++block)
    {
        // The host moves ports between runs, outside the count: two of them every
        // block, more now and then, and the bypass for a stretch.
        lv2.port ("input_gain") = -30.0f + (float) block * 0.25f;
        lv2.port ("ratio") = (float) (block % 6);
        size_t changes = 2;

        if (block % 10 == 5)
        {
            lv2.port ("mix") = (float) block;
            lv2.port ("sidechain_highpass") = 40.0f + (float) block;
            lv2.port ("meter_mode") = (float) (block % 3);
            changes += 3;
        }

        const bool silent = block < 30; // the meter stays at 0
        const bool bypassed = block >= 30 && block < 40;
        lv2.port ("enabled") = bypassed ? 0.0f : 1.0f;

        const bool talking = block % 10 == 7;
        if (talking)
        {
            lv2.sendEvent (slots.data(), (uint32_t) slots.size());
            lv2.sendEvent (request.data(), (uint32_t) request.size());
        }

        {
            AllocationCounter::ScopedCount count;
            lv2.run (silent ? quiet : loud, left.data(), right.data(), comparisonBlock);
            allocations += count.allocations();

            if (bypassed)
            {
                bypassedLocks += count.locks();
                bypassedChanges += changes;
            }

            if (silent)
            {
                quietLocks += count.locks();
                quietChanges += changes;
                ++quietProcessed;
            }
        }

        if (talking)
            answers += lv2.receivedEvents().size();
    }

    EXPECT_EQ (answers, 9u) << "every request answered within its run";

    EXPECT_EQ (allocations, 0u);

    // The client takes no lock of its own. The framework takes its parameter's
    // listener lock (uncontended: nothing else touches the plug-in's parameters
    // while it runs), and its parameter state's listener lock, for each value a
    // port hands on, and three times a processed block to tell of the
    // gain-reduction meter (four while the meter moves). A bypassed run tells of
    // no meter.
    EXPECT_EQ (quietLocks, 2 * quietChanges + 3 * quietProcessed);
    EXPECT_EQ (bypassedLocks, 2 * bypassedChanges);
}
