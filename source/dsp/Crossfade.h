#pragma once

#include "LaneTypes.h"

QLM_LANE_KERNELS_BEGIN

namespace QLM::DSP
{
/** from + (to - from) x amount: the way from one signal to another, as far as amount
    goes. `AtOne`: the amount is known to be exactly 1, whose product changes nothing
    and is skipped. */
template <bool AtOne = false, typename V>
QLM_KERNEL V crossfade (V from, V to, double amount) noexcept
{
    if constexpr (AtOne)
        return from + (to - from);
    else
        return from + (to - from) * amount;
}
} // namespace QLM::DSP

QLM_LANE_KERNELS_END
