// Plovex's controls in the window: the ratio and meter-mode buttons under clicks,
// double clicks and host automation from any thread, knob drags in each mode and
// sensitivity, the reset to default, the right-button gain link and the needle at
// rest.

#include "EditorHarness.h"

#include "gui/NeedleMeter.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace QLM;
using namespace QLM::Test;
using P = Plovex::Parameter::Index;

namespace
{
// Button rows are compared as strings, one digit per button in array order, so "0010" means that
// the third is lit and the other three are dark. One comparison thus catches a button wrongly left
// on as well as one that failed to light.
struct PlovexWindow : WindowTest
{
    float plain (P index) { return parameter (index).convertFrom0to1 (parameter (index).getValue()); }

    juce::String ratioButtons()
    {
        juce::String lit;
        for (auto* t : editor->ratioToggles)
            lit << (t->getToggleState() ? "1" : "0");
        return lit;
    }

    juce::String meterButtons()
    {
        juce::String lit;
        for (auto* t : editor->meterToggles)
            lit << (t->getToggleState() ? "1" : "0");
        return lit;
    }

    /** Automation of a parameter from a thread other than the message thread. */
    void automateFromAnotherThread (P index, float plainValue)
    {
        // The lambda captures by reference, which holds because join() waits for the thread before
        // the arguments go out of scope. automate() has therefore returned when the caller goes
        // on, and what may still be pending is the window's own update.
        std::thread host ([&] { automate (index, plainValue); });
        host.join();
    }
};

/** Records the plain values a parameter is set to and the host gestures around them. */
struct HostRecorder : juce::AudioProcessorParameter::Listener
{
    explicit HostRecorder (juce::RangedAudioParameter& p) : parameter (p) { parameter.addListener (this); }
    ~HostRecorder() override { parameter.removeListener (this); }

    void parameterValueChanged (int, float value) override { values.add (parameter.convertFrom0to1 (value)); }
    // One complete gesture reads "()", two read "()()", and one that was never ended leaves a lone
    // "(".
    void parameterGestureChanged (int, bool starting) override { gestures << (starting ? "(" : ")"); }

    juce::RangedAudioParameter& parameter;
    juce::Array<float> values;
    juce::String gestures;
};
} // namespace

TEST_F (PlovexWindow, RatioButtonsShowTheRatioWhereverItIsSet)
{
    struct Case { float ratio; const char* lit; };
    // Position 0 (1:1) lights nothing, 1 to 4 light one button each and 5 (All) lights the whole
    // row. The position a button sets is thus its index plus one.
    const Case cases[] = { { 0, "0000" }, { 1, "1000" }, { 2, "0100" }, { 3, "0010" }, { 4, "0001" }, { 5, "1111" } };

    open();
    EXPECT_EQ (ratioButtons(), "1000") << "the default 4:1";

    for (const auto& c : cases)
    {
        automate (P::ratio, c.ratio);
        EXPECT_EQ (ratioButtons(), c.lit) << "on the message thread, ratio " << c.ratio;
    }

    for (const auto& c : cases)
    {
        // Moves the ratio to its mirror position first, 4 for 1 or 3 for 2, so that the other
        // thread makes a real change. No position is its own mirror, as that would be 2.5, so the
        // wait below cannot be satisfied by what the row already showed.
        automate (P::ratio, 5.0f - c.ratio);
        automateFromAnotherThread (P::ratio, c.ratio);
        // A change from another thread may reach the buttons only after messages have run, so this
        // polls while the loop above compares straight away.
        EXPECT_TRUE (runMessagesUntil ([&] { return ratioButtons() == c.lit; }))
            << "from another thread, ratio " << c.ratio << ": " << ratioButtons();
    }

    // A window opened later shows the ratio at once.
    automate (P::ratio, 3);
    open();
    EXPECT_EQ (ratioButtons(), "0010");
}

TEST_F (PlovexWindow, MeterModeButtonsShowTheModeWhereverItIsSet)
{
    struct Case { float mode; const char* lit; };
    // The order 2, 0, 1 makes each step of both loops a change: the window starts at 1, and the
    // first loop ends at 1 again before the second begins with 2.
    const Case cases[] = { { 2, "001" }, { 0, "100" }, { 1, "010" } };

    open();
    EXPECT_EQ (meterButtons(), "010") << "the default GR";

    for (const auto& c : cases)
    {
        automate (P::meterMode, c.mode);
        EXPECT_EQ (meterButtons(), c.lit) << "on the message thread, mode " << c.mode;
    }

    for (const auto& c : cases)
    {
        automateFromAnotherThread (P::meterMode, c.mode);
        EXPECT_TRUE (runMessagesUntil ([&] { return meterButtons() == c.lit; }))
            << "from another thread, mode " << c.mode << ": " << meterButtons();
    }

    // Calls the display directly, past the parameter, with a position above the last button's 2.
    // Mode 1 is still lit from the last case, so an unchanged "010" shows that the call did
    // nothing.
    editor->showMeterMode (7.0f);
    EXPECT_EQ (meterButtons(), "010") << "a position beyond the buttons is ignored";
}

TEST_F (PlovexWindow, ClickOnARatioButtonSetsItsRatioAsOneGesture)
{
    open();
    HostRecorder host (parameter (P::ratio));

    mouse->click (*editor->ratioToggles[2], { 16, 16 });
    EXPECT_EQ (plain (P::ratio), 3.0f) << "12:1";
    EXPECT_EQ (ratioButtons(), "0010");
    EXPECT_EQ (host.gestures, "()");

    // The lit button stays lit: the ratio does not change and the host hears nothing.
    mouse->click (*editor->ratioToggles[2], { 16, 16 });
    EXPECT_EQ (plain (P::ratio), 3.0f);
    EXPECT_EQ (ratioButtons(), "0010");
    EXPECT_EQ (host.values, juce::Array<float> { 3.0f });
}

TEST_F (PlovexWindow, DoubleClicksReachOneToOneAndAll)
{
    open();
    HostRecorder host (parameter (P::ratio));

    mouse->doubleClick (*editor->ratioToggles[3], { 16, 16 });
    EXPECT_EQ (plain (P::ratio), 5.0f) << "All";
    EXPECT_EQ (ratioButtons(), "1111");
    EXPECT_EQ (host.values, (juce::Array<float> { 4.0f, 5.0f })) << "first its own 20:1, then All";

    // Cleared so that the next list covers the second double click alone. The ratio stands at 5
    // here, so the 1 of the first click and the 0 that follows are both real changes.
    host.values.clear();
    mouse->doubleClick (*editor->ratioToggles[0], { 16, 16 });
    EXPECT_EQ (plain (P::ratio), 0.0f) << "1:1";
    EXPECT_EQ (ratioButtons(), "0000");
    EXPECT_EQ (host.values, (juce::Array<float> { 1.0f, 0.0f }));

    // The middle buttons have no double click of their own.
    mouse->doubleClick (*editor->ratioToggles[1], { 16, 16 });
    EXPECT_EQ (plain (P::ratio), 2.0f);
    EXPECT_EQ (ratioButtons(), "0100");
}

TEST_F (PlovexWindow, MeterModeButtonsAreARadioGroup)
{
    open();

    struct Case { int button; float mode; const char* lit; };
    // Button 2 comes twice because a click on the lit button must not switch it off, which would
    // leave the row without a mode. Index and mode are equal here, unlike the ratio buttons.
    const Case cases[] = { { 2, 2, "001" }, { 2, 2, "001" }, { 0, 0, "100" }, { 1, 1, "010" } };

    for (const auto& c : cases)
    {
        mouse->click (*editor->meterToggles[c.button], { 16, 16 });
        EXPECT_EQ (plain (P::meterMode), c.mode);
        EXPECT_EQ (meterButtons(), c.lit);
    }
}

TEST_F (PlovexWindow, SwitchesAndKnobsFollowTheHostAndTheHostFollowsThem)
{
    open();

    automate (P::autoFast, 1);
    EXPECT_TRUE (toggle (P::autoFast).getToggleState());
    automateFromAnotherThread (P::power, 0);
    EXPECT_TRUE (runMessagesUntil ([&] { return ! toggle (P::power).getToggleState(); }));

    automateFromAnotherThread (P::release, 0.8f);
    EXPECT_TRUE (runMessagesUntil ([&] { return knob (P::release).getValue() == 0.8f; }));
    // The frame is the whole part of 100 times the value, as in the reset test below: 0.8f lies
    // just above 0.8, so the product truncates to 80 and not 79.
    EXPECT_EQ (knob (P::release).getFrameIndex(), 80);

    HostRecorder host (parameter (P::externalSidechain));
    mouse->click (toggle (P::externalSidechain), { 16, 16 });
    EXPECT_EQ (plain (P::externalSidechain), 1.0f);
    EXPECT_EQ (host.gestures, "()");
}

//==============================================================================
TEST_F (PlovexWindow, KnobDragsFollowTheModeAndSensitivity)
{
    struct Case
    {
        Menu::MenuChoice mode, sensitivity;
        float start;
        juce::Point<float> drag;   // from the knob's centre, in window units
        float expected;
    };

    // Linear mode adds the movement right and the movement up, divided by the sensitivity's
    // distance of 215, 290 or 370. { 115, -100 } gives 215 / 215 = 1, { -43, 0 } takes 0.2 from
    // 0.5, and { 50, 50 } cancels out. { 0, 500 } would end far below zero and stops at 0.
    const Case cases[] = {
        { Menu::knobLinear, Menu::sensitivityNormal, 0.0f, { 0, -215 }, 1.0f },
        { Menu::knobLinear, Menu::sensitivityNormal, 0.0f, { 115, -100 }, 1.0f },
        { Menu::knobLinear, Menu::sensitivityNormal, 0.0f, { 0, -43 }, 0.2f },
        { Menu::knobLinear, Menu::sensitivityNormal, 0.5f, { -43, 0 }, 0.3f },
        { Menu::knobLinear, Menu::sensitivityNormal, 0.5f, { 50, 50 }, 0.5f },
        { Menu::knobLinear, Menu::sensitivityNormal, 0.5f, { 0, 500 }, 0.0f },
        { Menu::knobLinear, Menu::sensitivityMedium, 0.0f, { 0, -145 }, 0.5f },
        { Menu::knobLinear, Menu::sensitivityLow, 0.0f, { 0, -370 }, 1.0f },
        { Menu::knobLinear, Menu::sensitivityLow, 0.0f, { 0, -215 }, 215.0f / 370.0f },
        // Circular: the value follows the mouse's angle around the centre over the
        // knobs' printed arc (135 degrees either side of the top), however far it
        // moves: a quarter turn right of the top is 0.5 + 90 / 270.
        { Menu::knobCircular, Menu::sensitivityNormal, 0.5f, { 40, 40 }, 5.0f / 6.0f },
        { Menu::knobCircular, Menu::sensitivityLow, 0.5f, { 40, 40 }, 5.0f / 6.0f },
        { Menu::knobCircular, Menu::sensitivityNormal, 0.5f, { -40, 40 }, 1.0f / 6.0f },
    };

    open();

    for (const auto& c : cases)
    {
        editor->menu.setKnobMode (c.mode);
        editor->menu.setKnobSensitivity (c.sensitivity);
        parameter (P::attack).setValueNotifyingHost (c.start);

        auto& attack = knob (P::attack);
        // With the value at 0.5 the knob points straight up, so a press 40 above the centre lies
        // on its present angle and changes nothing by itself. The centre has no angle to start
        // from.
        if (c.mode == Menu::knobCircular)
        {
            // Press straight above the centre, then swing round.
            mouse->press (attack, attack.getLocalBounds().getCentre().toFloat() + juce::Point<float> (0, -40),
                          juce::ModifierKeys::leftButtonModifier);
            // The drag is counted from the press: (0, -40) plus { 40, 40 } ends at (40, 0),
            // directly right of the centre, and { -40, 40 } ends directly left, a quarter turn the
            // other way.
            mouse->dragBy (attack, c.drag);
            mouse->release();
        }
        else
        {
            mouse->drag (attack, c.drag);
        }

        EXPECT_NEAR (parameter (P::attack).getValue(), c.expected, 1.0e-4f)
            << (c.mode == Menu::knobCircular ? "circular" : "linear") << ", " << Menu::dragDistanceFor (c.sensitivity)
            << " pixels, drag " << c.drag.toString();
    }
}

TEST_F (PlovexWindow, KnobDragIsOneHostGesture)
{
    open();
    HostRecorder host (parameter (P::mix));
    mouse->drag (knob (P::mix), { 0, 100 });
    // Read this with the count below: several values inside a single pair of brackets, so the
    // gesture spans the whole drag and is not opened anew for each step.
    EXPECT_EQ (host.gestures, "()");
    EXPECT_GT (host.values.size(), 1);
}

TEST_F (PlovexWindow, DoubleClickOrAltClickReturnsAKnobToItsDefault)
{
    open();

    for (auto index : { P::inputGain, P::outputGain, P::attack, P::release, P::sidechainHighpass, P::mix })
    {
        auto& p = parameter (index);
        auto& k = knob (index);
        const auto centre = k.getLocalBounds().getCentre().toFloat();

        // Moves the knob away first. The alt-click needs the same again, since the double click
        // has just restored the default and a reset that did nothing would pass.
        p.setValueNotifyingHost (0.9f);
        mouse->doubleClick (k, centre);
        EXPECT_FLOAT_EQ (p.getValue(), p.getDefaultValue()) << QLM::Plovex::Parameter::IDS[index];
        EXPECT_EQ (k.getFrameIndex(), (int) (100.0 * (double) p.getDefaultValue())) << QLM::Plovex::Parameter::IDS[index];

        p.setValueNotifyingHost (0.9f);
        mouse->click (k, centre, juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier);
        EXPECT_FLOAT_EQ (p.getValue(), p.getDefaultValue()) << "alt-click, " << QLM::Plovex::Parameter::IDS[index];
    }
}

//==============================================================================
TEST_F (PlovexWindow, RightButtonOnTheInputKnobLinksTheOutputTheOtherWay)
{
    open();
    auto& input = parameter (P::inputGain);
    auto& output = parameter (P::outputGain);
    auto& link = *processor->gainLink;
    input.setValueNotifyingHost (0.5f);
    output.setValueNotifyingHost (0.5f);

    // 21.5 units up at 215 pixels for the full range: a tenth.
    mouse->press (knob (P::inputGain), { 75, 75 }, juce::ModifierKeys::rightButtonModifier);
    EXPECT_TRUE (link.enabled) << "on as soon as the right button goes down";
    mouse->dragBy (knob (P::inputGain), { 0, -21.5f });
    EXPECT_TRUE (link.enabled);
    mouse->release();
    EXPECT_FALSE (link.enabled) << "off again once it is released";

    EXPECT_NEAR (input.getValue(), 0.6f, 1.0e-4f);
    EXPECT_NEAR (output.getValue(), 0.4f, 1.0e-4f);
    EXPECT_NEAR (knob (P::outputGain).getValue(), 0.4, 1.0e-4) << "the output knob follows";

    // The left button moves the input alone.
    mouse->drag (knob (P::inputGain), { 0, -21.5f });
    EXPECT_NEAR (input.getValue(), 0.7f, 1.0e-4f);
    EXPECT_NEAR (output.getValue(), 0.4f, 1.0e-4f);

    // The right button on the output knob links nothing.
    mouse->drag (knob (P::outputGain), { 0, 21.5f }, juce::ModifierKeys::rightButtonModifier);
    EXPECT_NEAR (output.getValue(), 0.3f, 1.0e-4f);
    EXPECT_NEAR (input.getValue(), 0.7f, 1.0e-4f);
    EXPECT_FALSE (link.enabled);
}

TEST_F (PlovexWindow, ClosingTheWindowWhileTheRightButtonIsHeldLeavesTheLinkOff)
{
    open();
    mouse->press (knob (P::inputGain), { 75, 75 }, juce::ModifierKeys::rightButtonModifier);
    ASSERT_TRUE (processor->gainLink->enabled);
    // No release will reach the knob, so closing has to switch the link off. The link belongs to
    // the processor, which is still there afterwards.
    close();
    EXPECT_FALSE (processor->gainLink->enabled);

    parameter (P::inputGain).setValueNotifyingHost (0.9f);
    // The output still has its default: with the link on, moving the input to 0.9 would have
    // shifted it the other way.
    EXPECT_FLOAT_EQ (parameter (P::outputGain).getValue(), 0.555f) << "automation moves only its own parameter";
}

//==============================================================================
struct PlovexWithItsEngine : WindowTest
{
    PlovexWithItsEngine() : WindowTest (true) {}
};

TEST_F (PlovexWithItsEngine, NeedleRestsAtItsZeroMarkInGainReductionModeWithoutAudio)
{
    processor->prepareToPlay (48000.0, 512);
    auto& e = open();
    auto& needle = dynamic_cast<NeedleMeter&> (*e.meters.at (0));

    ASSERT_TRUE (e.meterToggles[1]->getToggleState()) << "GR, the default";
    EXPECT_TRUE (runMessagesUntil ([&] { return needle.value > 0.0; }));
    // Compared right after the wait for anything above zero, so a needle still climbing towards
    // 0.7 would fail.
    EXPECT_NEAR (needle.value, 0.7, 1.0e-6);
    EXPECT_NEAR (juce::radiansToDegrees (needle.getAngle()), 17.1f, 1.0e-3f);
    processor->releaseResources();
}
