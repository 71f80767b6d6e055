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
} // namespace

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

    if (updating || ! enabled)
    {
        lastValues[side] = v;
        return;
    }

    const juce::ScopedValueSetter<bool> partnerUpdate (updating, true);

    auto* partner = state.getParameter (side == 0 ? secondId : firstId);

    if (partner == nullptr)
        return;

    const float delta = v - lastValues[side].load();
    const float p = partner->getValue();

    float partnerValue = v;

    if (linkMode == 2)
        partnerValue = p - delta;
    else if (linkMode == 1)
        partnerValue = p + delta;

    lastValues[side] = v;

    partner->beginChangeGesture();
    partner->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, partnerValue));
    partner->endChangeGesture();
}
} // namespace QLM
