#pragma once

#include "gui/BaseEditor.h"

#include <map>
#include <memory>

namespace QLM
{
class PlovexProcessor;

/** Plovex's window: four on/off switches, four ratio buttons, three meter-mode
    buttons, six knobs and the VU needle over the faceplate, each bound to its
    parameter. Holding the right mouse button on the input knob couples the output
    gain to it in the opposite direction. */
class PlovexEditor : public BaseEditor
{
public:
    explicit PlovexEditor (PlovexProcessor& owner);
    ~PlovexEditor() override;

    /** The ratio buttons' display rule for the "Ratio" parameter's plain value. */
    void showRatio (float value);
    /** The meter-mode buttons' display rule for the "Meter Mode" parameter's plain value. */
    void showMeterMode (float value);

    /** Needle timer period: about 24 times a second. */
    static constexpr int meterIntervalMs = 41;

    std::map<int, std::unique_ptr<juce::ParameterAttachment>> attachments;
    juce::OwnedArray<Toggle> ratioToggles;
    juce::OwnedArray<Toggle> meterToggles;

private:
    Toggle* createRatioToggle (const juce::String& resourceName, juce::Rectangle<int> bounds, int value);
    void createMeterToggle (const juce::String& resourceName, juce::Rectangle<int> bounds, int position);
    void createAttachment (int index, std::function<void (float)> displayRule);
    void setChoice (int index, int value);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlovexEditor)
};
} // namespace QLM
