// How the knobs can be handled beyond a plain drag: shift for fine drags (pressed or
// let go mid-drag without a jump), the wheel on each knob's own scale, the value
// read-out while turning, and typed values through each parameter's own rule.

#include "EditorHarness.h"

#include "product/PlovexLayout.h"
#include "product/PlovexParameterText.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace QLM;
using namespace QLM::Test;
using P = Plovex::Parameter::Index;

namespace
{
const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
const auto shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
const auto leftWithShift = shift.withFlags (juce::ModifierKeys::leftButtonModifier);

const char* nameOf (P index)
{
    return QLM::Plovex::Parameter::IDS[index];
}

struct KnobHandling : WindowTest
{
    void SetUp() override
    {
        WindowTest::SetUp();
        open();
    }

    float value (P index) { return parameter (index).getValue(); }
    void set (P index, float v) { parameter (index).setValueNotifyingHost (v); }
    juce::Point<float> centreOf (P index) { return knob (index).getLocalBounds().getCentre().toFloat(); }

    /** Waits until the typed-value field has closed (it hears of its keys through the
        message loop) and the keyboard it borrowed has gone back through the display. */
    bool fieldClosed()
    {
        return runMessagesUntil ([this] { return ! editor->valueEntry.isVisible(); }) && syncDisplay();
    }
};

/** Records the values a parameter takes and the host gestures around them. */
struct HostRecorder : juce::AudioProcessorParameter::Listener
{
    explicit HostRecorder (juce::RangedAudioParameter& p) : parameter (p) { parameter.addListener (this); }
    ~HostRecorder() override { parameter.removeListener (this); }

    void parameterValueChanged (int, float v) override { values.add (v); }
    void parameterGestureChanged (int, bool starting) override { gestures << (starting ? "(" : ")"); }

    juce::RangedAudioParameter& parameter;
    juce::Array<float> values;
    juce::String gestures;
};

// The arc the knobs turn over: the one their pictures and printed scales are drawn over.
const double arc = Plovex::Layout::knobArcEnd() - Plovex::Layout::knobArcStart();
} // namespace

//==============================================================================
TEST_F (KnobHandling, ShiftDragIsFourTimesFinerInEveryModeAndSensitivity)
{
    const Menu::MenuChoice sensitivities[] = { Menu::sensitivityNormal, Menu::sensitivityMedium, Menu::sensitivityLow };
    auto& attack = knob (P::attack);

    for (auto sensitivity : sensitivities)
    {
        editor->menu.setKnobSensitivity (sensitivity);
        const double distance = Menu::dragDistanceFor (sensitivity);

        editor->menu.setKnobMode (Menu::knobLinear);
        set (P::attack, 0.2f);
        mouse->press (attack, centreOf (P::attack), leftWithShift);
        mouse->dragBy (attack, { 0, -100 });
        mouse->release();
        EXPECT_NEAR (value (P::attack), 0.2 + 100.0 / (4.0 * distance), 1.0e-4) << "linear, " << distance << " pixels";

        // Circular: a quarter turn with shift moves a quarter of what it would without.
        editor->menu.setKnobMode (Menu::knobCircular);
        set (P::attack, 0.5f);
        mouse->press (attack, centreOf (P::attack) + juce::Point<float> (0, -40), leftWithShift);
        mouse->dragBy (attack, { 40, 40 }, 40);
        mouse->release();
        EXPECT_NEAR (value (P::attack), 0.5 + 0.5 * juce::MathConstants<double>::pi / arc / 4.0, 1.0e-4)
            << "circular, " << distance << " pixels";
    }
}

TEST_F (KnobHandling, InCircularModeThePointerAtAPrintedMarkSetsThatMarksValue)
{
    // The knob turns under the mouse over the arc its film strip and its printed
    // scale are drawn over: a press at the angle of a mark on the faceplate leaves
    // the knob on that mark's value, and shows the frame drawn for it.
    editor->menu.setKnobMode (Menu::knobCircular);

    for (const auto& placement : Plovex::Layout::knobs())
    {
        auto& k = knob (placement.parameter);
        const float radius = (float) placement.bounds.getWidth() * 0.4f;

        for (const auto& mark : Plovex::Layout::scaleMarks (placement.scale))
        {
            set (placement.parameter, mark.value < 0.5 ? 0.9f : 0.1f);
            const double angle = Plovex::Layout::knobAngle (mark.value);
            const auto at = centreOf (placement.parameter)
                            + juce::Point<float> (radius * (float) std::sin (angle), -radius * (float) std::cos (angle));
            mouse->click (k, at);

            EXPECT_NEAR (value (placement.parameter), mark.value, 0.004)
                << placement.title << " at the mark for " << mark.value << " (" << mark.label << ")";
            EXPECT_LE (std::abs (k.getFrameIndex() - mark.value * (Plovex::Layout::knobFrames - 1)), 1.0)
                << placement.title << " shows frame " << k.getFrameIndex() << " at the mark for " << mark.value;
        }
    }
}

TEST_F (KnobHandling, ShiftPressedOrLetGoMidDragNeverMakesTheValueJump)
{
    struct Step
    {
        bool shiftHeld;
        juce::Point<float> drag;
        double expected; // the value after the step
    };

    struct Case
    {
        Menu::MenuChoice mode;
        juce::Point<float> pressAt; // from the centre
        float start;
        std::vector<Step> steps;
    };

    const double quarterTurn = 0.5 * juce::MathConstants<double>::pi / arc;
    const Case cases[] = {
        { Menu::knobLinear, { 0, 0 }, 0.3f,
          { { false, { 0, -43 }, 0.5 }, { true, { 0, -86 }, 0.6 }, { false, { 0, -43 }, 0.8 }, { true, { 43, 0 }, 0.85 } } },
        // Without the rule a circular knob would jump to the pointer's angle when shift
        // is let go (here: past the end of the arc, to 1.0).
        { Menu::knobCircular, { 0, -40 }, 0.5f,
          { { false, { 40, 40 }, 0.5 + quarterTurn },
            { true, { -40, 40 }, 0.5 + quarterTurn * 1.25 },
            { false, { 40, -40 }, 0.5 + quarterTurn * 0.25 } } },
    };

    auto& attack = knob (P::attack);

    for (const auto& c : cases)
    {
        editor->menu.setKnobMode (c.mode);
        set (P::attack, c.start);
        HostRecorder host (parameter (P::attack));

        mouse->press (attack, centreOf (P::attack) + c.pressAt, left);
        bool shiftDown = false;

        for (const auto& step : c.steps)
        {
            if (step.shiftHeld != shiftDown)
            {
                const float before = value (P::attack);
                mouse->hold (step.shiftHeld ? shift : juce::ModifierKeys());
                shiftDown = step.shiftHeld;
                EXPECT_EQ (value (P::attack), before) << "shift " << (shiftDown ? "pressed" : "let go") << " alone moves nothing";
            }

            const float before = value (P::attack);
            mouse->dragBy (attack, step.drag, 40);
            EXPECT_NEAR (value (P::attack), step.expected, 2.0e-4) << (c.mode == Menu::knobLinear ? "linear" : "circular");

            // No single mouse step of 1/40 of the drag moves it by more than its share.
            const double largestStep = std::abs (step.expected - before) / 40.0 * 1.5 + 1.0e-4;
            for (int i = 1; i < host.values.size(); ++i)
                EXPECT_LE (std::abs (host.values[i] - host.values[i - 1]), largestStep) << "at move " << i;
            host.values.clearQuick();
            host.values.add (value (P::attack));
        }

        mouse->release();
        EXPECT_EQ (host.gestures, "()") << "the whole drag is one gesture";
    }
}

//==============================================================================
TEST_F (KnobHandling, AWheelNotchIsOneStepOfTheKnobsOwnScale)
{
    using Plovex::gainForDecibels;

    struct Case
    {
        P index;
        float start;
        int notches;
        bool fine;
        float expected;
        const char* gestures;
    };

    const Case cases[] = {
        // Gains: whole decibels (a quarter with shift), on from the nearest whole one.
        { P::inputGain, gainForDecibels (-12.0), 1, false, gainForDecibels (-11.0), "()" },
        { P::inputGain, gainForDecibels (-12.0), -3, false, gainForDecibels (-15.0), "()()()" },
        { P::outputGain, gainForDecibels (-12.4), 1, false, gainForDecibels (-11.0), "()" },
        { P::outputGain, gainForDecibels (-12.6), 1, false, gainForDecibels (-12.0), "()" },
        { P::inputGain, 0.555f, 1, false, gainForDecibels (-23.0), "()" }, // the default, -24.03 dB
        { P::outputGain, gainForDecibels (-12.0), 1, true, gainForDecibels (-11.75), "()" },
        { P::inputGain, gainForDecibels (-60.0), 1, false, gainForDecibels (-59.0), "()" },
        // ...and the ends of the range: nothing past them, and no gesture for nothing.
        { P::inputGain, 1.0f, 1, false, 1.0f, "" },
        { P::inputGain, 1.0f, -1, false, gainForDecibels (-1.0), "()" },
        { P::outputGain, 0.0f, -1, false, 0.0f, "" },
        { P::outputGain, 0.0f, 1, false, gainForDecibels (-143.0), "()" },
        { P::inputGain, gainForDecibels (-1.4), 2, false, 1.0f, "()" },
        // Attack and release: the printed positions 1 to 7.
        { P::attack, 0.5f, 1, false, 4.0f / 6.0f, "()" },
        { P::release, 0.5f, -1, true, 2.75f / 6.0f, "()" },
        { P::attack, 0.55f, -1, false, 2.0f / 6.0f, "()" },
        { P::release, 1.0f, 1, false, 1.0f, "" },
        { P::attack, 0.0f, -1, false, 0.0f, "" },
        // The others: a hundredth of the travel.
        { P::mix, 0.5f, 1, false, 0.51f, "()" },
        { P::mix, 0.5f, -1, true, 0.4975f, "()" },
        { P::mix, 1.0f, 1, false, 1.0f, "" },
        { P::sidechainHighpass, 0.0f, 2, false, 0.02f, "()()" },
        { P::sidechainHighpass, 0.0f, -1, false, 0.0f, "" },
    };

    for (const auto& c : cases)
    {
        set (c.index, c.start);
        HostRecorder host (parameter (c.index));
        mouse->wheel (knob (c.index), centreOf (c.index), c.notches, c.fine ? shift : juce::ModifierKeys());

        EXPECT_NEAR (value (c.index), c.expected, 2.0e-6) << nameOf (c.index) << " from " << c.start << ", " << c.notches
                                                          << (c.fine ? " fine" : "") << " notches";
        EXPECT_EQ (host.gestures, c.gestures) << nameOf (c.index) << " from " << c.start;
    }
}

//==============================================================================
TEST_F (KnobHandling, TheReadOutShowsTheParametersOwnTextAtTheEndsAndDefaults)
{
    struct Case
    {
        P index;
        const char* atMinimum;
        const char* atDefault;
        const char* atMaximum;
    };

    const Case cases[] = {
        { P::inputGain, "-144 dB", "-24 dB", "0.0 dB" },
        { P::outputGain, "-144 dB", "-24 dB", "0.0 dB" },
        { P::attack, "1", "4", "7" },
        { P::release, "1", "4", "7" },
        { P::sidechainHighpass, "7.5 Hz", "7.5 Hz", "1000 Hz" },
        { P::mix, "0.0 %", "100 %", "100 %" },
    };

    auto& bubble = editor->valueBubble;
    EXPECT_FALSE (bubble.isVisible()) << "nothing is shown before a knob is turned";

    for (const auto& c : cases)
    {
        auto& k = knob (c.index);

        // A wheel notch against an end shows the value without changing it.
        set (c.index, 0.0f);
        mouse->wheel (k, centreOf (c.index), -1);
        EXPECT_TRUE (bubble.isVisible()) << nameOf (c.index);
        EXPECT_EQ (bubble.getText(), c.atMinimum) << nameOf (c.index);

        set (c.index, 1.0f);
        mouse->wheel (k, centreOf (c.index), 1);
        EXPECT_EQ (bubble.getText(), c.atMaximum) << nameOf (c.index);

        mouse->doubleClick (k, centreOf (c.index));
        EXPECT_FLOAT_EQ (value (c.index), parameter (c.index).getDefaultValue());
        EXPECT_EQ (bubble.getText(), c.atDefault) << nameOf (c.index) << " reset to its default";

        // Beside the knob, inside the faceplate, never over the VU meter.
        const auto placed = bubble.getBounds();
        const juce::Rectangle<int> faceplate (0, 0, editor->baseWidth, editor->baseHeight - editor->bottomBarHeight);
        const auto meter = Plovex::Layout::meterHousing;
        EXPECT_TRUE (faceplate.contains (placed)) << nameOf (c.index) << " " << placed.toString();
        EXPECT_FALSE (placed.intersects (meter)) << nameOf (c.index) << " " << placed.toString();
        EXPECT_LE (placed.getCentre().getDistanceFrom (k.getBounds().getCentre()), k.getHeight())
            << nameOf (c.index) << " " << placed.toString();
    }
}

TEST_F (KnobHandling, TheReadOutFollowsADragAndGoesHalfASecondAfterTheLastMove)
{
    auto& bubble = editor->valueBubble;
    set (P::mix, 0.5f);

    mouse->press (knob (P::mix), centreOf (P::mix), left);
    mouse->dragBy (knob (P::mix), { 0, -43 });
    EXPECT_TRUE (bubble.isVisible());
    EXPECT_EQ (bubble.getText(), "70.0 %") << "the value while dragging";
    mouse->release();

    // How long it stays is what is checked here: it goes on its own timer, still there
    // a moment after the last move and gone not long after half a second.
    const double released = juce::Time::getMillisecondCounterHiRes();
    double shownFor = 0.0;
    EXPECT_TRUE (runMessagesUntil ([&] {
        shownFor = juce::Time::getMillisecondCounterHiRes() - released;
        return ! bubble.isVisible();
    }, 2200)) << "gone after half a second";
    EXPECT_GE (shownFor, 200.0) << "still there a moment after the last move";

    // Host automation is not the user turning a knob: once the knob shows the host's
    // value and all it set off has been handled, there is no read-out.
    set (P::mix, 0.2f);
    const double hostValue = parameter (P::mix).convertFrom0to1 (0.2f);
    EXPECT_TRUE (runMessagesUntil ([&] { return std::abs (knob (P::mix).getValue() - hostValue) < 1.0e-4; }))
        << knob (P::mix).getValue();
    EXPECT_TRUE (runPendingMessages());
    EXPECT_FALSE (bubble.isVisible());
}

TEST_F (KnobHandling, TheReadOutKeepsClearOfTheMeterWhereverAKnobSits)
{
    // A knob moved just above the meter: below it would cover the face, so the
    // read-out goes above.
    auto& mix = knob (P::mix);
    mix.setBounds (970, 0, 60, 36);
    mouse->wheel (mix, mix.getLocalBounds().getCentre().toFloat(), 1);

    const auto placed = editor->valueBubble.getBounds();
    EXPECT_TRUE (editor->valueBubble.isVisible());
    EXPECT_FALSE (placed.intersects (Plovex::Layout::meterHousing)) << placed.toString();
    EXPECT_TRUE (juce::Rectangle<int> (0, 0, 1280, 240).contains (placed)) << placed.toString();
}

//==============================================================================
TEST_F (KnobHandling, TypedValuesGoThroughTheParametersOwnRule)
{
    using Plovex::gainForDecibels;

    struct Case
    {
        P index;
        const char* typed;
        float expected; // negative: the value stays as it was
    };

    const Case cases[] = {
        { P::inputGain, "-6", gainForDecibels (-6.0) },
        { P::outputGain, "-6 dB", gainForDecibels (-6.0) },
        { P::inputGain, " -12.5dB ", gainForDecibels (-12.5) },
        { P::outputGain, "+3", 1.0f },
        { P::attack, "4.5", 3.5f / 6.0f },
        { P::release, "7", 1.0f },
        { P::release, "12", 1.0f },
        { P::sidechainHighpass, "120", Plovex::textToCutoff ("120") },
        { P::sidechainHighpass, "250 Hz", Plovex::textToCutoff ("250") },
        { P::mix, "50%", 0.5f },
        { P::mix, "50 %", 0.5f },
        { P::mix, ".5", 0.005f },
        // Texts the rule cannot read leave the value unchanged.
        { P::mix, "half", -1.0f },
        { P::inputGain, "", -1.0f },
        { P::inputGain, "dB", -1.0f },
        { P::attack, "fast", -1.0f },
        { P::sidechainHighpass, "-", -1.0f },
    };

    auto& entry = editor->valueEntry;

    for (const auto& c : cases)
    {
        set (c.index, 0.3f);
        mouse->doubleClick (knob (c.index), centreOf (c.index), shift);
        ASSERT_TRUE (entry.isVisible()) << nameOf (c.index) << ": shift-double-click opens the field";
        EXPECT_EQ (entry.getKnob(), &knob (c.index));
        EXPECT_FLOAT_EQ (value (c.index), 0.3f) << "opening the field changes nothing";

        HostRecorder host (parameter (c.index));
        entry.setText (c.typed, true);
        entry.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        EXPECT_TRUE (fieldClosed()) << nameOf (c.index) << " typed \"" << c.typed << "\"";

        EXPECT_FALSE (entry.isVisible());
        const bool read = c.expected >= 0.0f;
        EXPECT_NEAR (value (c.index), read ? c.expected : 0.3f, 1.0e-6) << nameOf (c.index) << " typed \"" << c.typed << "\"";
        EXPECT_EQ (host.gestures, read ? "()" : "") << nameOf (c.index) << " typed \"" << c.typed << "\"";
    }
}

TEST_F (KnobHandling, EscapeOrAClickElsewhereClosesTheFieldWithoutAChange)
{
    auto& entry = editor->valueEntry;
    set (P::release, 0.3f);

    // A right click that does not drag is the knob's own way to the field.
    mouse->click (knob (P::release), centreOf (P::release), juce::ModifierKeys::rightButtonModifier);
    ASSERT_TRUE (entry.isVisible()) << "a right click without a drag opens the field";
    entry.setText ("6", true);
    entry.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_TRUE (fieldClosed()) << "escape";
    EXPECT_FALSE (entry.isVisible());
    EXPECT_FLOAT_EQ (value (P::release), 0.3f);

    mouse->doubleClick (knob (P::release), centreOf (P::release), shift);
    ASSERT_TRUE (entry.isVisible());
    entry.setText ("6", true);
    mouse->click (*editor, { 600, 210 });
    EXPECT_TRUE (fieldClosed()) << "a click elsewhere";
    EXPECT_FALSE (entry.isVisible());
    EXPECT_FLOAT_EQ (value (P::release), 0.3f);

    // A right drag still drags, and a plain double click still resets.
    mouse->drag (knob (P::release), { 0, -43 }, juce::ModifierKeys::rightButtonModifier);
    EXPECT_FALSE (entry.isVisible());
    EXPECT_NEAR (value (P::release), 0.5f, 1.0e-4);
    mouse->doubleClick (knob (P::release), centreOf (P::release));
    EXPECT_FALSE (entry.isVisible());
    EXPECT_FLOAT_EQ (value (P::release), parameter (P::release).getDefaultValue());
}

TEST_F (KnobHandling, ARightClickOrAShiftPressNeverTurnsTheKnobInEitherMode)
{
    // In "Circular" mode a press turns the knob to the pointer. A right click asks for
    // a typed value and a shift press starts a fine drag from where the knob stands:
    // neither may move it, even pressed far from the angle the knob shows.
    auto& entry = editor->valueEntry;
    const auto right = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
    const auto closeField = [&] {
        entry.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        EXPECT_TRUE (fieldClosed()) << "escape";
    };

    for (const auto mode : { Menu::knobLinear, Menu::knobCircular })
    {
        editor->menu.setKnobMode (mode);
        set (P::release, 0.3f);
        const auto offAngle = centreOf (P::release) + juce::Point<float> (40.0f, 0.0f);
        HostRecorder host (parameter (P::release));

        mouse->click (knob (P::release), offAngle, right);
        EXPECT_TRUE (entry.isVisible()) << "right click, mode " << (int) mode;
        const auto shown = entry.getText();
        closeField();

        mouse->press (knob (P::release), offAngle, right);
        mouse->dragBy (knob (P::release), { 0.0f, -2.0f }, 1);
        mouse->release();
        EXPECT_TRUE (entry.isVisible()) << "a right drag too short to be one is a click, mode " << (int) mode;
        closeField();

        mouse->doubleClick (knob (P::release), offAngle, {}, juce::ModifierKeys::rightButtonModifier);
        EXPECT_TRUE (entry.isVisible()) << "two right clicks leave the field open, mode " << (int) mode;
        EXPECT_EQ (entry.getText(), shown) << "showing the value as it is, mode " << (int) mode;
        closeField();

        mouse->click (knob (P::release), offAngle, leftWithShift);
        EXPECT_FALSE (entry.isVisible());

        EXPECT_FLOAT_EQ (value (P::release), 0.3f) << "mode " << (int) mode;
        EXPECT_TRUE (host.values.isEmpty()) << host.values.size() << " changes, mode " << (int) mode;
    }

    // A right drag in "Circular" mode still turns the knob with the pointer.
    mouse->press (knob (P::release), centreOf (P::release) + juce::Point<float> (0.0f, -40.0f), right);
    mouse->dragBy (knob (P::release), { 40.0f, 40.0f });
    mouse->release();
    EXPECT_NEAR (value (P::release), 0.5 + 0.25 * juce::MathConstants<double>::twoPi / arc, 0.01);
    EXPECT_FALSE (entry.isVisible());
}
