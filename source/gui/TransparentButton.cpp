/*
 * Leaves painting empty, so juce::Button supplies all the behaviour and nothing shows.
 */
#include "TransparentButton.h"

namespace QLM
{
TransparentButton::TransparentButton (const juce::String& name) : juce::Button (name) {}

TransparentButton::~TransparentButton() = default;

void TransparentButton::paintButton (juce::Graphics&, bool, bool) {}
} // namespace QLM
