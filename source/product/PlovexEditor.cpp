#include "PlovexEditor.h"

#include "PlovexParameterText.h"
#include "PlovexLayout.h"
#include "PlovexParameters.h"
#include "PlovexProcessor.h"

#include "gui/NeedleMeter.h"

#include <cfloat>
#include <cmath>

namespace QLM
{
namespace
{
using P = Plovex::Parameter::Index;
namespace Layout = Plovex::Layout;

constexpr int meterModeRadioGroup = 1002;

/** Equal within a rounding step of a float: relative float epsilon or the smallest
    normal float; a value that is not finite equals only itself. */
bool approximatelyEqual (float a, float b) noexcept
{
    if (! std::isfinite (a) || ! std::isfinite (b))
        return a == b;

    const float difference = std::fabs (a - b);
    return difference <= FLT_MIN || difference <= FLT_EPSILON * std::fmax (std::fabs (a), std::fabs (b));
}

/** What a wheel notch steps on: whole decibels on the gain knobs, the printed
    positions 1 to 7 on attack and release, else a hundredth of the travel. */
Knob::Scale wheelScaleFor (P index)
{
    if (index == P::inputGain || index == P::outputGain)
        return { [] (double v) { return Plovex::gainInDecibels ((float) v); },
                 [] (double dB) { return (double) Plovex::gainForDecibels (dB); },
                 1.0 };

    if (index == P::attack || index == P::release)
        return { [] (double v) { return 1.0 + 6.0 * v; }, [] (double position) { return (position - 1.0) / 6.0; }, 1.0 };

    return {};
}

/** A picture of the product's resource set by its layout name ("KnobInput"). */
juce::String resourceOf (const char* picture)
{
    return juce::String (picture) + "_png";
}
} // namespace

PlovexEditor::PlovexEditor (PlovexProcessor& owner) : BaseEditor (owner)
{
    for (const auto& t : Layout::toggles())
    {
        if (t.choice >= 0)
        {
            if (t.parameter == P::ratio)
                createRatioToggle (resourceOf (t.picture), t.bounds, t.choice);
            else
                createMeterToggle (resourceOf (t.picture), t.bounds, t.choice);
            continue;
        }

        auto* toggle = new Toggle (resourceOf (t.picture), t.bounds, false);
        toggle->invertFrames = true;

        if (t.columns != 1)
        {
            toggle->setNumColumns (t.columns);
            toggle->setColumn (0);
        }

        addToggle (toggle, t.parameter);
    }

    // Double clicks reach the ends of the ratio choice: "1:1" (all off) and "All".
    ratioToggles.getFirst()->onDoubleClick = [this] { setChoice (P::ratio, 0); };
    ratioToggles.getLast()->onDoubleClick = [this] { setChoice (P::ratio, 5); };

    createAttachment (P::ratio, [this] (float value) { showRatio (value); });
    createAttachment (P::meterMode, [this] (float value) { showMeterMode (value); });

    for (const auto& k : Layout::knobs())
    {
        auto* knob = new Knob (resourceOf (k.picture), Layout::knobFrames, k.bounds, false);
        // Turning under the mouse follows the arc the film strips and the printed
        // scales are drawn over.
        knob->setRotaryParameters ((float) Layout::knobArcStart(), (float) Layout::knobArcEnd(), true);

        if (k.parameter == P::inputGain)
        {
            // While the right button is held on the input knob, the output gain
            // follows it in the opposite direction.
            knob->onRightButtonDown = [&owner] {
                if (owner.gainLink != nullptr)
                    owner.gainLink->enabled = true;
            };
            knob->onRightButtonUp = [&owner] {
                if (owner.gainLink != nullptr)
                    owner.gainLink->enabled = false;
            };
        }

        addKnob (knob, k.parameter);
        knob->setTextValueSuffix (juce::String (k.unit).isEmpty() ? juce::String() : " " + juce::String (k.unit));
        knob->wheelScale = wheelScaleFor (k.parameter);
    }

    keepClearOfValueBubble.add (Layout::meterHousing);

    auto* needle = new NeedleMeter (Layout::Needle::bounds,
                                    { Layout::Needle::sweepDegrees, Layout::Needle::length, Layout::Needle::pivotOffset });
    addAndMakeVisible (needle);
    meters[0].reset (needle);

    startTimer (meterIntervalMs);

    // Over the maker's logo printed on the faceplate.
    aboutButton.setBounds (Layout::logoArea);

    presetField.setBounds (Layout::presetFieldBounds);
    compareSwitch.setBounds (Layout::compareSwitchBounds);
    copyButton.setBounds (Layout::copyButtonBounds);

    // Last, when every knob exists.
    menu.loadSettings();
}

PlovexEditor::~PlovexEditor()
{
    // A window closed while the right button is still held on the input knob gets
    // no button release: the link must not stay on for the host's automation.
    if (auto* link = static_cast<PlovexProcessor&> (processor).gainLink)
        link->enabled = false;

    attachments.clear();
    meterToggles.clear();
    ratioToggles.clear();
}

Toggle* PlovexEditor::createRatioToggle (const juce::String& resourceName, juce::Rectangle<int> bounds, int value)
{
    auto* toggle = new Toggle (resourceName, bounds, false);
    toggle->invertFrames = true;
    toggle->setNumColumns (2);
    toggle->setColumn (0);

    toggle->onClick = [this, value] { setChoice (P::ratio, value); };

    ratioToggles.add (toggle);
    addAndMakeVisible (toggle);
    return toggle;
}

void PlovexEditor::createMeterToggle (const juce::String& resourceName, juce::Rectangle<int> bounds, int position)
{
    auto* toggle = new Toggle (resourceName, bounds, false);
    toggle->invertFrames = true;
    toggle->setNumColumns (2);
    toggle->setColumn (0);
    toggle->setRadioGroupId (meterModeRadioGroup);

    addAndMakeVisible (toggle);
    // The radio group reports the buttons it turns off as clicks too; only the
    // button that comes on sets the mode.
    toggle->onClick = [this, toggle, position] {
        if (toggle->getToggleState())
            setChoice (P::meterMode, position);
    };
    meterToggles.add (toggle);
}

void PlovexEditor::createAttachment (int index, std::function<void (float)> displayRule)
{
    auto* parameter = processor.parameterState.getParameter (processor.parameterIds[index]);

    if (parameter == nullptr)
        return;

    auto attachment = std::make_unique<juce::ParameterAttachment> (*parameter, std::move (displayRule), nullptr);
    attachment->sendInitialUpdate();
    attachments[index] = std::move (attachment);
}

void PlovexEditor::setChoice (int index, int value)
{
    const auto found = attachments.find (index);

    if (found == attachments.end())
        return;

    found->second->setValueAsCompleteGesture ((float) value);

    // A click on a ratio button that is already lit turns it off, and the
    // parameter, which keeps its value, sends no change to turn it on again: the
    // buttons always show the parameter.
    if (auto* parameter = processor.parameterState.getParameter (processor.parameterIds[index]))
    {
        const float current = parameter->convertFrom0to1 (parameter->getValue());

        if (index == P::ratio)
            showRatio (current);
        else
            showMeterMode (current);
    }
}

void PlovexEditor::showRatio (float value)
{
    if (approximatelyEqual (value, 0.0f) || approximatelyEqual (value, 5.0f))
    {
        for (auto* toggle : ratioToggles)
            toggle->setToggleState (approximatelyEqual (value, 5.0f), juce::dontSendNotification);
        return;
    }

    if (! std::isfinite (value))
        return;

    const int lit = (int) value - 1;

    for (int i = 0; i < ratioToggles.size(); ++i)
        ratioToggles[i]->setToggleState (i == lit, juce::dontSendNotification);
}

void PlovexEditor::showMeterMode (float value)
{
    const int position = std::isfinite (value) ? (int) value : -1;

    if (! juce::isPositiveAndBelow (position, meterToggles.size()))
        return;

    // Each button is set, not only the one coming on: the radio group turns the
    // others off only when that one changes, and a button already on would leave
    // a stale neighbour lit.
    for (int i = 0; i < meterToggles.size(); ++i)
        meterToggles[i]->setToggleState (i == position, juce::dontSendNotification);
}
} // namespace QLM
