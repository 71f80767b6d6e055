// What the engine does with a parameter change it cannot use: an index outside its
// twelve parameters, or a value that is not finite. Nothing it steers may move.

#include "EngineHarness.h"

#include <gtest/gtest.h>

#include <array>
#include <iterator>
#include <limits>

using namespace QLM;
using namespace QLM::Harness;

namespace
{
constexpr PlovexDsp::Slot allSlots[] = {
    PlovexDsp::powerFade,          PlovexDsp::inputLevel,    PlovexDsp::keyHighPassB0,    PlovexDsp::keyHighPassB1,
    PlovexDsp::keyHighPassA1,    PlovexDsp::keyHighPassB2,  PlovexDsp::keyHighPassA2,    PlovexDsp::ratioSend,
    PlovexDsp::ratioBias,      PlovexDsp::attackRate,   PlovexDsp::autoAttackRate, PlovexDsp::releaseRate,
    PlovexDsp::autoReleaseRate, PlovexDsp::outputLevel,  PlovexDsp::linkAmount,           PlovexDsp::keyAmount,
    PlovexDsp::wetAmount
};
static_assert (std::size (allSlots) == PlovexDsp::smoothedCount, "every slot is listed");

std::array<double, PlovexDsp::smoothedCount> targetsOf (const PlovexDsp& engine)
{
    std::array<double, PlovexDsp::smoothedCount> targets {};
    for (const auto slot : allSlots)
        targets[(size_t) slot] = engine.getTarget (slot);
    return targets;
}

/** Settings away from the defaults on every parameter, so that a change handed to
    the wrong slot or a reset to a default shows. */
const std::vector<Setting> away { { Parameter::power, 0.0f },     { Parameter::link, 0.0f },      { Parameter::externalSidechain, 1.0f },
                                  { Parameter::autoFast, 1.0f },  { Parameter::ratio, 3.0f },     { Parameter::meterMode, 2.0f },
                                  { Parameter::inputGain, 0.8f }, { Parameter::outputGain, 0.3f }, { Parameter::attack, 0.2f },
                                  { Parameter::release, 0.9f },   { Parameter::sidechainHighpass, 0.7f }, { Parameter::mix, 0.4f } };
} // namespace

TEST (EngineParameterIndex, UnusableChangesLeaveEveryTargetAlone)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();

    const Setting unusable[] = {
        { -1, 0.0f }, { -1, 1.0f }, { 12, 0.0f }, { 12, 1.0f }, { 1000, 0.5f }, { -1000, 0.5f },
        { Parameter::power, nan }, { Parameter::link, inf }, { Parameter::externalSidechain, inf }, { Parameter::autoFast, nan }, { Parameter::ratio, -inf },
        { Parameter::meterMode, nan }, { Parameter::inputGain, nan }, { Parameter::outputGain, inf }, { Parameter::attack, -inf }, { Parameter::release, nan },
        { Parameter::sidechainHighpass, inf }, { Parameter::mix, nan }, { 12, nan }, { -1, inf }
    };

    for (const bool defaults : { true, false })
    {
        auto engine = makeEngine (48000, 2, 2, defaults ? std::vector<Setting> {} : away);
        const auto before = targetsOf (*engine);

        for (const auto& change : unusable)
        {
            engine->parameterChanged (change.index, change.value);
            const auto after = targetsOf (*engine);

            for (const auto slot : allSlots)
                EXPECT_EQ (after[(size_t) slot], before[(size_t) slot])
                    << "slot " << slot << " after index " << change.index << " value " << change.value
                    << (defaults ? " from the defaults" : " from changed settings");
        }
    }
}

TEST (EngineParameterIndex, UsableChangesStillArriveAfterUnusableOnes)
{
    // The guard drops only the bad change: the next good one for the same parameter
    // and for its neighbours across the ends of the index range is taken as usual.
    auto engine = makeEngine (48000, 2, 2);
    engine->parameterChanged (-1, 0.0f);
    engine->parameterChanged (Parameter::count, 0.0f);
    engine->parameterChanged (Parameter::mix, std::numeric_limits<float>::quiet_NaN());

    engine->parameterChanged (Parameter::power, 0.0f);
    engine->parameterChanged (Parameter::mix, 0.25f);
    EXPECT_EQ (engine->getTarget (PlovexDsp::powerFade), 0.0);
    EXPECT_EQ (engine->getTarget (PlovexDsp::wetAmount), 0.25);
}
