#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace QLM
{
/** A push button drawn from a film strip: the top frame while up, the second while
    it is held down. Hovering changes nothing. The owner sets `onClick`. */
class ImageButton : public juce::Button
{
public:
    ImageButton (juce::Image image = {}, int frameCount = 1, juce::Rectangle<int> bounds = {});
    ~ImageButton() override;

    void setImage (juce::Image image, int frameCount);
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    /** The frame drawn in the given state. */
    int getFrameIndex (bool down) const;

    int upFrame = 0;
    int downFrame = 1;
    juce::Image picture;
    int numFrames = 1;
    int frameWidth = 0;
    int frameHeight = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageButton)
};
} // namespace QLM
