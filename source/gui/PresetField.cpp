/*
 * Draws a picture with one line of text over it and reports a completed left click through
 * onClick; the setters store new content and request the repaint that shows it.
 */
#include "PresetField.h"

#include "ProductFont.h"

namespace QLM
{
namespace
{
/** Room the display's chevron takes at its right end. */
constexpr int chevronWidth = 24;
} // namespace

PresetField::PresetField() : typeface (productTypeface())
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void PresetField::setImage (juce::Image display)
{
    picture = std::move (display);
    repaint();
}

void PresetField::setText (const juce::String& newText)
{
    if (newText != text)
    {
        text = newText;
        repaint();
    }
}

void PresetField::paint (juce::Graphics& g)
{
    if (picture.isValid())
        g.drawImage (picture, getLocalBounds().toFloat());

    g.setFont (fontOf (typeface, 13.0f));
    g.setColour (juce::Colour (0xffffb43c)); // the faceplate's amber lamps
    // The text loses 9 units on the left and 9 + 15 = 24 on the right, which keeps it off the
    // chevron. A long name is squeezed to 85 % of its width before it is shortened.
    g.drawFittedText (text, getLocalBounds().reduced (9, 0).withTrimmedRight (chevronWidth - 9),
                      juce::Justification::centredLeft, 1, 0.85f);
}

void PresetField::mouseUp (const juce::MouseEvent& event)
{
    // Releasing outside the field abandons the click.
    if (event.mods.isLeftButtonDown() && getLocalBounds().contains (event.getPosition()) && onClick != nullptr)
        onClick();
}
} // namespace QLM
