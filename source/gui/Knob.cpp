#include "Knob.h"

#include "Pictures.h"

namespace QLM
{
Knob::Knob (const juce::String& resourceName, int frameCount, juce::Rectangle<int> bounds, bool)
    : juce::Slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox),
      drawSize (bounds),
      filmStrip (Pictures::plugin (resourceName)),
      numFrames (frameCount)
{
    if (filmStrip.isValid() && numFrames > 0)
    {
        frameWidth = filmStrip.getWidth() / numColumns;
        frameHeight = filmStrip.getHeight() / numFrames;
    }

    setBounds (bounds);
}

Knob::~Knob() = default;

void Knob::mouseDown (const juce::MouseEvent& event)
{
    if (event.mods.isRightButtonDown() && onRightButtonDown)
        onRightButtonDown();

    juce::Slider::mouseDown (event);
}

void Knob::mouseUp (const juce::MouseEvent& event)
{
    if (event.mods.isRightButtonDown() && onRightButtonUp)
        onRightButtonUp();

    juce::Slider::mouseUp (event);
}

int Knob::getFrameIndex() const
{
    const double minimum = getMinimum();
    const double maximum = getMaximum();

    if (numFrames <= 1 || ! (maximum > minimum))
        return 0;

    const double position = (double) (numFrames - 1) / (maximum - minimum) * (getValue() - minimum);
    return juce::jlimit (0, numFrames - 1, (int) position);
}

void Knob::paint (juce::Graphics& g)
{
    if (frameWidth > 0 && frameHeight > 0)
        g.drawImage (filmStrip, 0, 0, drawSize.getWidth(), drawSize.getHeight(),
                     column * frameWidth, getFrameIndex() * frameHeight, frameWidth, frameHeight);

    if (caption.isNotEmpty())
    {
        g.setFont (captionFont);
        g.setColour (captionColour);
        g.drawText (caption, juce::Rectangle<int> (captionOffset.x, captionOffset.y, drawSize.getWidth(), drawSize.getHeight()),
                    juce::Justification::centred, false);
    }
}

double Knob::snapValue (double attemptedValue, DragMode)
{
    if (snapEnabled == 0)
        return attemptedValue;

    for (int i = 0; i < snapThresholds.size(); ++i)
        if (snapThresholds.getUnchecked (i) >= attemptedValue)
            return i < snapTargets.size() ? snapTargets.getUnchecked (i) : 0.0;

    return 1.0;
}
} // namespace QLM
