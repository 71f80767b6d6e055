/*
 * Shows one half of a two-frame picture and turns clicks into a requested position. A click does
 * not change the stored position: onChoose passes the request to the owner, and the picture
 * changes only once setPosition is called.
 */
#include "SlotSwitch.h"

namespace QLM
{
SlotSwitch::SlotSwitch()
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void SlotSwitch::setImage (juce::Image strip)
{
    picture = std::move (strip);
    repaint();
}

void SlotSwitch::setPosition (int newPosition)
{
    // Out-of-range numbers go to the nearest end, so 5 becomes 1 and the frame offset in paint
    // stays inside the strip.
    newPosition = juce::jlimit (0, 1, newPosition);

    if (newPosition != position)
    {
        position = newPosition;
        repaint();
    }
}

void SlotSwitch::paint (juce::Graphics& g)
{
    if (! picture.isValid())
        return;

    // In a strip 60 rows high each frame has 30, and position 1 starts at row 30.
    const int frameHeight = picture.getHeight() / 2;
    g.drawImage (picture, 0, 0, getWidth(), getHeight(), 0, position * frameHeight, picture.getWidth(), frameHeight);
}

void SlotSwitch::mouseUp (const juce::MouseEvent& event)
{
    // A press that ends outside the switch (the user changed their mind) does nothing.
    if (! event.mods.isLeftButtonDown() || ! getLocalBounds().contains (event.getPosition()))
        return;

    if (onChoose != nullptr)
        onChoose (event.x < getWidth() / 2 ? 0 : 1);
}
} // namespace QLM
