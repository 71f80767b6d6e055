/*
 * Places a short text next to a control, shows it and hides it again by timer. show does the work
 * in order: it sizes the box to the text, picks a place, then makes the box visible and starts the
 * countdown. Sizing and painting must use the same typeface and height, or the text would not fit
 * its box.
 */
#include "ValueBubble.h"

#include "ProductFont.h"

#include <cmath>

namespace QLM
{
namespace
{
const juce::Colour fill { 0xf01a1b1d };
const juce::Colour edge { 0xff5d6066 };
const juce::Colour ink { 0xfff3e7c4 }; // the VU meter's face

constexpr int gap = 2;
constexpr int padding = 8;
} // namespace

ValueBubble::ValueBubble() : typeface (productTypeface())
{
    setInterceptsMouseClicks (false, false);
    setOpaque (false);
}

ValueBubble::~ValueBubble() = default;

void ValueBubble::show (const juce::String& newText, juce::Rectangle<int> control, juce::Rectangle<int> area,
                        const juce::Array<juce::Rectangle<int>>& keepClear)
{
    text = newText;

    // Rounded up so that a fractional width is not cut: 30.2 becomes 31, plus 16 of padding gives
    // 47.
    const int width = (int) std::ceil (textWidth (text, fontOf (typeface, fontHeight))) + 2 * padding;
    const juce::Rectangle<int> box (width, height);
    const auto centre = control.getCentre();

    // In order of preference: below, above, right, left. With the control's bottom at 100, the
    // first is centred at 100 + 2 + 11 = 113, so its top is at 102.
    const juce::Rectangle<int> candidates[] = {
        box.withCentre ({ centre.x, control.getBottom() + gap + height / 2 }),
        box.withCentre ({ centre.x, control.getY() - gap - height / 2 }),
        box.withCentre ({ control.getRight() + gap + width / 2, centre.y }),
        box.withCentre ({ control.getX() - gap - width / 2, centre.y }),
    };

    const auto isClear = [&keepClear] (juce::Rectangle<int> r) {
        for (const auto& k : keepClear)
            if (r.intersects (k))
                return false;
        return true;
    };

    // The fallback when no candidate is clear: below the control, even if it covers something.
    auto chosen = candidates[0].constrainedWithin (area);

    for (const auto& c : candidates)
    {
        // Moving a box into the area can push it onto a rectangle it had cleared, so the test
        // comes after the move.
        const auto inside = c.constrainedWithin (area);

        if (isClear (inside))
        {
            chosen = inside;
            break;
        }
    }

    setBounds (chosen);
    setVisible (true);
    toFront (false);
    repaint();
    // Calling show again restarts the countdown, so the bubble stays up while the value keeps
    // changing.
    startTimer (lingerMs);
}

void ValueBubble::paint (juce::Graphics& g)
{
    // Half a unit in, so the one-unit outline falls wholly inside the component.
    const auto bounds = getLocalBounds().toFloat().reduced (0.5f);
    g.setColour (fill);
    g.fillRoundedRectangle (bounds, 4.0f);
    g.setColour (edge);
    g.drawRoundedRectangle (bounds, 4.0f, 1.0f);

    g.setColour (ink);
    g.setFont (fontOf (typeface, fontHeight));
    g.drawText (text, getLocalBounds(), juce::Justification::centred, false);
}

void ValueBubble::timerCallback()
{
    stopTimer();
    setVisible (false);
}
} // namespace QLM
