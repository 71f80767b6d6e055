#include "Toggle.h"

#include "Pictures.h"

namespace QLM
{
Toggle::Toggle (const juce::String& resourceName, juce::Rectangle<int> bounds, bool)
    : picture (Pictures::plugin (resourceName))
{
    if (picture.isValid())
    {
        frameWidth = picture.getWidth();
        frameHeight = picture.getHeight() / 2;
    }

    setBounds (bounds);
}

Toggle::~Toggle() = default;

void Toggle::setNumColumns (int count)
{
    if (count == numColumns || count <= 0)
        return;

    numColumns = count;
    frameWidth = picture.isValid() ? picture.getWidth() / numColumns : 0;
}

void Toggle::setColumn (int index)
{
    if (index == column)
        return;

    column = index;
    repaint();
}

void Toggle::mouseDoubleClick (const juce::MouseEvent& event)
{
    if (onDoubleClick)
        onDoubleClick();

    juce::ToggleButton::mouseDown (event);
}

juce::Rectangle<int> Toggle::getSourceArea() const
{
    const bool lit = getToggleState() != invertFrames;
    return { column * frameWidth, lit ? 0 : frameHeight, frameWidth, frameHeight };
}

// Drawn in the button's paint hook rather than over the whole paint, so that the
// framework's own press bookkeeping (a programmatic click's flash) still runs.
void Toggle::paintButton (juce::Graphics& g, bool, bool)
{
    if (frameWidth <= 0 || frameHeight <= 0)
        return;

    const auto source = getSourceArea();
    g.drawImage (picture, 0, 0, getWidth(), getHeight(), source.getX(), source.getY(), source.getWidth(), source.getHeight());
}
} // namespace QLM
