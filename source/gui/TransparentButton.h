#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace QLM
{
/** An invisible click area: it draws nothing, takes clicks over its whole area and
    runs its `onClick`. */
class TransparentButton : public juce::Button
{
public:
    explicit TransparentButton (const juce::String& name);
    ~TransparentButton() override;

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TransparentButton)
};
} // namespace QLM
