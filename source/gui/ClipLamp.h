#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace QLM
{
/** A clip indicator that the editor's timer lights while its meter value is 1.0 or
    more. Drawn as a small red lamp, dim while dark. */
class ClipLamp : public juce::Component
{
public:
    explicit ClipLamp (juce::Rectangle<int> bounds);
    ~ClipLamp() override;

    void paint (juce::Graphics& g) override;

    bool lit = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClipLamp)
};
} // namespace QLM
