#pragma once

#include "Meter.h"

namespace QLM
{
/** The needle of a VU meter, drawn as two lines over the meter face of the
    background picture. The pivot lies below the display's lower edge, as in a real
    meter; only the part of the needle inside the display is visible. */
class NeedleMeter : public Meter
{
public:
    /** How the needle swings: its sweep over the meter's range, its length, and
        where it pivots relative to the display's lower middle. */
    struct Geometry
    {
        float sweepDegrees;
        float length;
        juce::Point<float> pivotOffset;
    };

    NeedleMeter (juce::Rectangle<int> bounds, Geometry geometry);
    ~NeedleMeter() override;

    void paint (juce::Graphics& g) override;

    /** Pivot and tip in the display's own coordinates, for the current value. */
    juce::Point<float> getPivot() const;
    juce::Point<float> getTip() const;
    /** Needle angle in radians, clockwise from straight up. */
    float getAngle() const;

    juce::Colour needleColour { 0xff000000 };
    juce::Colour shadowColour { 0x7d777a7d };
    Geometry geometry;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NeedleMeter)
};
} // namespace QLM
