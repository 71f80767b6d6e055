#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace QLM
{
/** A display of one engine meter value between 0 and 1. The editor's timer feeds
    it; it repaints only when the value changes. The meter face is part of the
    background picture, so displays are not opaque. */
class Meter : public juce::Component
{
public:
    explicit Meter (juce::Rectangle<int> bounds);
    ~Meter() override;

    /** Clamps the value into 0..1, updates the optional value label and repaints;
        a value that clamps to the stored one changes nothing. */
    virtual void setValue (double newValue);

    /** Equal within a rounding step: relative double epsilon or the smallest normal
        double; a value that is not finite equals only itself. */
    static bool approximatelyEqual (double a, double b) noexcept;

    std::function<juce::String (double)> textFunction;
    juce::Label* valueLabel = nullptr;
    double value = 0.0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Meter)
};
} // namespace QLM
