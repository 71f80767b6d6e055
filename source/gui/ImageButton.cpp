/*
 * Cuts a vertical film strip into equal frames and stretches the one for the button's state over
 * its whole bounds; without a valid picture it draws nothing.
 */
#include "ImageButton.h"

namespace QLM
{
ImageButton::ImageButton (juce::Image image, int frameCount, juce::Rectangle<int> bounds)
    : juce::Button ("ImageButton")
{
    setBounds (bounds);
    setImage (image, frameCount);
}

ImageButton::~ImageButton() = default;

void ImageButton::setImage (juce::Image image, int frameCount)
{
    picture = image;
    numFrames = frameCount;
    frameWidth = picture.isValid() ? picture.getWidth() : 0;
    // The division drops a remainder: a strip 101 pixels high with 2 frames gives frames of 50,
    // and its last row is never drawn.
    frameHeight = picture.isValid() && numFrames > 0 ? picture.getHeight() / numFrames : 0;
    repaint();
}

int ImageButton::getFrameIndex (bool down) const
{
    // A single-frame picture has nothing else to show while pressed.
    return juce::jlimit (0, juce::jmax (0, numFrames - 1), down ? downFrame : upFrame);
}

void ImageButton::paintButton (juce::Graphics& g, bool, bool down)
{
    if (frameWidth <= 0 || frameHeight <= 0)
        return;

    g.drawImage (picture, 0, 0, getWidth(), getHeight(), 0, getFrameIndex (down) * frameHeight, frameWidth, frameHeight);
}
} // namespace QLM
