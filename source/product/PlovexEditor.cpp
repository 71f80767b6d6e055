#include "PlovexEditor.h"

#include "PlovexParameterText.h"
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

constexpr int meterModeRadioGroup = 1002;
constexpr int knobFrames = 101;

/** Equal within a rounding step of a float: relative float epsilon or the smallest
    normal float; a value that is not finite equals only itself. */
bool approximatelyEqual (float a, float b) noexcept
{
    if (! std::isfinite (a) || ! std::isfinite (b))
        return a == b;

    const float difference = std::fabs (a - b);
    return difference <= FLT_MIN || difference <= FLT_EPSILON * std::fmax (std::fabs (a), std::fabs (b));
}

struct SwitchPlacement
{
    const char* picture;
    juce::Rectangle<int> bounds;
    P index;
    int columns;
};

struct KnobPlacement
{
    const char* picture;
    juce::Rectangle<int> bounds;
    P index;
    const char* unit;
};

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

/** The VU meter's housing, face and glass: no read-out ever covers it. */
const juce::Rectangle<int> meterHousing { 898, 40, 203, 102 };
} // namespace

PlovexEditor::PlovexEditor (PlovexProcessor& owner) : BaseEditor (owner)
{
    static const SwitchPlacement switches[] = {
        { "Power_png", { 23, 43, 32, 32 }, P::power, 1 },
        { "Link_png", { 23, 120, 32, 32 }, P::link, 2 },
        { "ExtSc_png", { 23, 164, 32, 32 }, P::externalSidechain, 2 },
        { "AutoFast_png", { 731, 43, 32, 32 }, P::autoFast, 2 },
    };

    for (const auto& s : switches)
    {
        auto* toggle = new Toggle (s.picture, s.bounds, false);
        toggle->invertFrames = true;

        if (s.columns != 1)
        {
            toggle->setNumColumns (s.columns);
            toggle->setColumn (0);
        }

        addToggle (toggle, s.index);
    }

    auto* ratio4 = createRatioToggle ("Ratio4_png", { 441, 39, 32, 32 }, 1);
    createRatioToggle ("Ratio8_png", { 441, 73, 32, 32 }, 2);
    createRatioToggle ("Ratio12_png", { 441, 108, 32, 32 }, 3);
    auto* ratio20 = createRatioToggle ("Ratio20_png", { 441, 143, 32, 32 }, 4);

    // Double clicks reach the ends of the ratio choice: "1:1" (all off) and "All".
    ratio4->onDoubleClick = [this] { setChoice (P::ratio, 0); };
    ratio20->onDoubleClick = [this] { setChoice (P::ratio, 5); };

    createAttachment (P::ratio, [this] (float value) { showRatio (value); });

    createMeterToggle ("VUIn_png", { 1106, 72, 32, 32 }, 0);
    createMeterToggle ("VUGR_png", { 1106, 108, 32, 32 }, 1);
    createMeterToggle ("VUOut_png", { 1106, 144, 32, 32 }, 2);

    createAttachment (P::meterMode, [this] (float value) { showMeterMode (value); });

    static const KnobPlacement knobPlacements[] = {
        { "KnobInput_png", { 77, 50, 150, 150 }, P::inputGain, " dB" },
        { "KnobOutput_png", { 266, 50, 150, 150 }, P::outputGain, " dB" },
        { "KnobAttack_png", { 496, 69, 95, 95 }, P::attack, "" },
        { "KnobRelease_png", { 635, 69, 95, 95 }, P::release, "" },
        { "KnobSCHP_png", { 775, 69, 95, 95 }, P::sidechainHighpass, " Hz" },
        { "KnobMix_png", { 1155, 69, 95, 95 }, P::mix, " %" },
    };

    for (const auto& k : knobPlacements)
    {
        auto* knob = new Knob (k.picture, knobFrames, k.bounds, false);

        if (k.index == P::inputGain)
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

        addKnob (knob, k.index);
        knob->setTextValueSuffix (k.unit);
        knob->wheelScale = wheelScaleFor (k.index);
    }

    keepClearOfValueBubble.add (meterHousing);

    auto* needle = new NeedleMeter ({ 912, 50, 171, 75 });
    addAndMakeVisible (needle);
    meters[0].reset (needle);

    startTimer (meterIntervalMs);

    // Over the maker's logo printed on the faceplate.
    aboutButton.setBounds (1144, 9, 121, 58);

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
