#include "Meter.h"

#include <cfloat>
#include <cmath>

namespace QLM
{
Meter::Meter (juce::Rectangle<int> bounds)
{
    setBounds (bounds);
    // The stored value starts at 0, so this first call changes nothing.
    setValue (0.0);
}

Meter::~Meter() = default;

bool Meter::approximatelyEqual (double a, double b) noexcept
{
    if (! std::isfinite (a) || ! std::isfinite (b))
        return a == b;

    const double difference = std::fabs (a - b);
    return difference <= DBL_MIN || difference <= DBL_EPSILON * std::fmax (std::fabs (a), std::fabs (b));
}

void Meter::setValue (double newValue)
{
    // Compared once clamped, so that a value beyond the scale repaints nothing
    // while the needle already rests at its end. NaN ends at 0.
    const double clamped = newValue > 1.0 ? 1.0 : std::fmax (0.0, newValue);

    if (approximatelyEqual (clamped, value))
        return;

    value = clamped;

    if (valueLabel != nullptr)
        valueLabel->setText (textFunction ? textFunction (value) : juce::String (value), juce::dontSendNotification);

    repaint();
}
} // namespace QLM
