/*
 * Draws a round lamp whose colour follows `lit`, read only while painting, so code that changes
 * the flag must also call repaint().
 */
#include "ClipLamp.h"

namespace QLM
{
ClipLamp::ClipLamp (juce::Rectangle<int> bounds)
{
    setBounds (bounds);
}

ClipLamp::~ClipLamp() = default;

void ClipLamp::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat().reduced (1.0f);
    g.setColour (lit ? juce::Colour (0xffff3b30) : juce::Colour (0xff4a1512));
    g.fillEllipse (area);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.drawEllipse (area, 1.0f);
}
} // namespace QLM
