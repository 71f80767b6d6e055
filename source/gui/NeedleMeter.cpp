/*
 * Turns the meter's value into an angle, the angle into a tip point, and pivot and tip into two
 * lines, all worked out afresh on each paint.
 */
#include "NeedleMeter.h"

#include <cmath>

namespace QLM
{
NeedleMeter::NeedleMeter (juce::Rectangle<int> bounds, Geometry g) : Meter (bounds), geometry (g) {}

NeedleMeter::~NeedleMeter() = default;

juce::Point<float> NeedleMeter::getPivot() const
{
    return { (float) getWidth() * 0.5f + 0.5f + geometry.pivotOffset.x, (float) getHeight() + 0.5f + geometry.pivotOffset.y };
}

float NeedleMeter::getAngle() const
{
    // The value 0.5 points straight up; with a sweep of 90 degrees, 1 gives pi/4 and 0 gives
    // -pi/4.
    return (float) (value - 0.5) * juce::MathConstants<float>::pi * geometry.sweepDegrees / 180.0f;
}

juce::Point<float> NeedleMeter::getTip() const
{
    const auto pivot = getPivot();
    const float angle = getAngle();
    // Component y grows downwards, so the cosine is subtracted to raise the tip above the pivot.
    return { pivot.x + geometry.length * std::sin (angle), pivot.y - geometry.length * std::cos (angle) };
}

void NeedleMeter::paint (juce::Graphics& g)
{
    const auto pivot = getPivot();
    const auto tip = getTip();

    // The shadow first, one unit left and down, so the needle covers it where they meet.
    g.setColour (shadowColour);
    g.drawLine (pivot.x - 1.0f, pivot.y + 1.0f, tip.x - 1.0f, tip.y + 1.0f, 1.75f);

    g.setColour (needleColour);
    g.drawLine (pivot.x, pivot.y, tip.x, tip.y, 1.35f);
}
} // namespace QLM
