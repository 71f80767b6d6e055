#pragma once

// What the window tests share: a processor whose engine meter the test sets, a
// stand-in for the host's window, mouse input injected through the window's peer
// (so that hit testing, capture, click counting and modifiers are the framework's
// own), and a way to run the message loop for a while.

#include "dsp/BaseDsp.h"
#include "gui/UserSettings.h"
#include "product/PlovexEditor.h"
#include "product/PlovexParameters.h"
#include "product/PlovexProcessor.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>
#include <string>

namespace QLM::Test
{
/** Runs the message loop for the given time: timers, repaints, asynchronous updates. */
void runMessages (int milliseconds);

/** Runs the message loop until the condition holds or the time is up; returns the condition. */
bool runMessagesUntil (const std::function<bool()>& condition, int milliseconds = 2000);

/** An engine that only answers meter reads, with values the test sets. */
class MeterEngine final : public BaseDsp
{
public:
    MeterEngine() { latency = 32; }

    void prepareToPlay (double rate, int block, const ChannelLayout& layout) override { storePreparation (rate, block, layout); }
    void releaseResources() override {}
    void parameterChanged (int, float) override {}
    void processFloat (int, const float* const*, float* const*) override {}
    void processDouble (int, const double* const*, double* const*) override {}
    void processBypassedFloat (int, const float* const*, float* const*) override {}
    void processBypassedDouble (int, const double* const*, double* const*) override {}
    double getMeterValue (int index) override { return index >= 0 && index < 4 ? meter[index].load() : 0.0; }
    double getHostMeterValue (int) override { return 0.0; }

    std::atomic<double> meter[4] { { 0.0 }, { 0.0 }, { 0.0 }, { 0.0 } };
};

/** Stands in for the host's window: holds the editor at its top left and follows
    its size on screen, as the plug-in wrappers do. */
class HostWindow : public juce::Component, private juce::ComponentListener
{
public:
    explicit HostWindow (juce::Component& content);
    ~HostWindow() override;

    void childBoundsChanged (juce::Component*) override { fit(); }

    /** Resizes the editor reported (as the LV2 wrapper listens for them). */
    int resizesReported = 0;

private:
    void componentMovedOrResized (juce::Component&, bool, bool wasResized) override;
    void fit();

    juce::Component& content;
};

/** Mouse input injected into a window's peer, at positions in a component's own
    coordinates. Each press starts a new click unless it is part of a double click. */
class Mouse
{
public:
    explicit Mouse (juce::Component& window);

    void moveTo (juce::Component& target, juce::Point<float> position);
    void press (juce::Component& target, juce::Point<float> position, juce::ModifierKeys buttons);
    void dragBy (juce::Component& target, juce::Point<float> offset, int steps = 10);
    void release();

    void click (juce::Component& target, juce::Point<float> position,
                juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier);
    void doubleClick (juce::Component& target, juce::Point<float> position, juce::ModifierKeys keys = {},
                      int button = juce::ModifierKeys::leftButtonModifier);

    /** Presses or lets go of modifier keys (shift, alt...) where the pointer is,
        keeping the mouse buttons held. */
    void hold (juce::ModifierKeys keys);

    /** Turns the wheel by whole notches (up raises) over a point of a component. */
    void wheel (juce::Component& target, juce::Point<float> position, int notches, juce::ModifierKeys keys = {});

    /** A drag from the centre of a component by an offset in its own units. */
    void drag (juce::Component& target, juce::Point<float> offset,
               juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier);

private:
    void send (juce::Point<float> windowPosition, juce::ModifierKeys modifiers);
    juce::Point<float> toWindow (juce::Component& target, juce::Point<float> position) const;

    juce::Component& window;
    juce::Point<float> position;
    juce::Component* target = nullptr;
    juce::ModifierKeys held;
    juce::int64 time;
};

/** A Plovex processor whose meter values the test sets, with an editor in a window
    on the (virtual) display. */
struct EditorFixture
{
    /** With `ownEngine`, the processor keeps Plovex's engine instead of one whose
        meters the test sets. */
    explicit EditorFixture (bool ownEngine = false);
    ~EditorFixture();

    /** Opens the editor the processor creates for a host (once the test has
        prepared what it should find). */
    PlovexEditor& open();

    /** Opens an editor of a test's own kind, built on this processor. */
    template <typename Editor>
    Editor& openAs()
    {
        close();
        auto* created = new Editor (*processor);
        show (created);
        return *created;
    }

    void close();

    juce::RangedAudioParameter& parameter (Plovex::Parameter::Index index);
    /** Sets a parameter's plain value as a host would, on the calling thread. */
    void automate (Plovex::Parameter::Index index, float plainValue);

    Knob& knob (Plovex::Parameter::Index index);
    Toggle& toggle (Plovex::Parameter::Index index);

    void show (PlovexEditor* created);

    std::unique_ptr<PlovexProcessor> processor = std::make_unique<PlovexProcessor>();
    MeterEngine* engine = nullptr;
    std::unique_ptr<PlovexEditor> editor;
    std::unique_ptr<HostWindow> window;
    std::unique_ptr<Mouse> mouse;
};

/** Counts the paints of a component and the area they covered. */
template <typename Base>
struct PaintCounting : Base
{
    using Base::Base;

    void paint (juce::Graphics& g) override
    {
        ++paints;
        painted = painted.getUnion (g.getClipBounds());
        Base::paint (g);
    }

    void resetCount()
    {
        paints = 0;
        painted = {};
    }

    int paints = 0;
    juce::Rectangle<int> painted;
};

/** Removes the user settings file and its folder, and resets the window scale. */
void forgetUserSettings();

/** Closes the message boxes and dialogs a test opened, which would otherwise take
    the clicks of the tests after it. */
void closeDialogs();

/** Writes these bytes as the user settings file. */
void writeUserSettings (const std::string& bytes);

/** A test with a Plovex window of its own, which finds no user settings file and
    leaves none behind. */
struct WindowTest : testing::Test, EditorFixture
{
    explicit WindowTest (bool ownEngine = false) : EditorFixture (ownEngine) {}

    void SetUp() override { forgetUserSettings(); }
    void TearDown() override
    {
        close();
        closeDialogs();
        forgetUserSettings();
    }
};
} // namespace QLM::Test
