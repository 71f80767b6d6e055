#include "ParameterLink.h"

namespace QLM
{
namespace
{
float normalisedValueOf (juce::AudioProcessorValueTreeState& state, const juce::String& id)
{
    if (auto* parameter = state.getParameter (id))
        return parameter->getValue();

    return 0.0f;
}

/** The link whose partner update is running on this thread: the partner's change
    notification comes back synchronously on the same thread and must not count as
    a movement of its own. */
thread_local const ParameterLink* partnerUpdateOnThisThread = nullptr;

void addTo (std::atomic<float>& target, float amount) noexcept
{
    auto current = target.load();
    while (! target.compare_exchange_weak (current, current + amount))
    {
    }
}
} // namespace

ParameterLink::ScopedRecordOnly::ScopedRecordOnly (const ParameterLink& link)
    : previous (partnerUpdateOnThisThread)
{
    partnerUpdateOnThisThread = &link;
}

ParameterLink::ScopedRecordOnly::~ScopedRecordOnly()
{
    partnerUpdateOnThisThread = previous;
}

ParameterLink::ParameterLink (juce::AudioProcessorValueTreeState& parameterState,
                              const juce::String& firstParameterId,
                              const juce::String& secondParameterId)
    : state (parameterState),
      firstId (firstParameterId),
      secondId (secondParameterId)
{
    state.addParameterListener (firstId, this);
    state.addParameterListener (secondId, this);
    lastValues[0] = normalisedValueOf (state, firstId);
    lastValues[1] = normalisedValueOf (state, secondId);
}

ParameterLink::~ParameterLink()
{
    state.removeParameterListener (firstId, this);
    state.removeParameterListener (secondId, this);
}

void ParameterLink::parameterChanged (const juce::String& parameterID, float newValue)
{
    auto* parameter = state.getParameter (parameterID);

    if (parameter == nullptr)
        return;

    const float v = parameter->convertTo0to1 (newValue);
    const int side = parameterID == firstId ? 0 : 1;
    const int other = 1 - side;

    // Exchanging the recorded value measures every movement exactly once, even when
    // two threads move the same parameter.
    const float previous = lastValues[side].exchange (v);

    if (partnerUpdateOnThisThread == this || ! enabled.load())
        return;

    if (linkMode != 1 && linkMode != 2)
    {
        setPartner (other, v);
        return;
    }

    const float delta = v - previous;
    addTo (pending[other], linkMode == 2 ? -delta : delta);
    applyPendingMovements();
}

void ParameterLink::applyPendingMovements()
{
    for (;;)
    {
        // Only one thread updates partners at a time; any other leaves its movement
        // in `pending` for this one, which looks again after letting go.
        bool expected = false;
        if (! updating.compare_exchange_strong (expected, true))
            return;

        for (int side = 0; side < 2; ++side)
        {
            const float amount = pending[side].exchange (0.0f);

            if (amount != 0.0f)
                if (auto* parameter = state.getParameter (side == 0 ? firstId : secondId))
                    setPartner (side, parameter->getValue() + amount);
        }

        updating.store (false);

        if (pending[0].load() == 0.0f && pending[1].load() == 0.0f)
            return;
    }
}

void ParameterLink::setPartner (int side, float normalisedValue)
{
    auto* partner = state.getParameter (side == 0 ? firstId : secondId);

    if (partner == nullptr)
        return;

    const float clamped = juce::jlimit (0.0f, 1.0f, normalisedValue);

    // Recorded before it is set, so that a movement another thread makes meanwhile
    // is measured from here rather than from before this update.
    lastValues[side].store (clamped);

    const juce::ScopedValueSetter<const ParameterLink*> ownChange (partnerUpdateOnThisThread, this);
    partner->beginChangeGesture();
    partner->setValueNotifyingHost (clamped);
    partner->endChangeGesture();
}
} // namespace QLM
