#pragma once

// What the window tests share: a processor whose engine meter the test sets, a
// stand-in for the host's window, mouse input injected through the window's peer
// (so that hit testing, capture, click counting and modifiers are the framework's
// own), and ways to run the message loop until something has happened.

#include "dsp/BaseDsp.h"
#include "gui/UserSettings.h"
#include "product/PlovexEditor.h"
#include "product/PlovexParameters.h"
#include "product/PlovexProcessor.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace QLM::Test
{
/** The deadline of a wait for something that happens at once, in milliseconds. */
constexpr int eventDeadlineMs = static_cast<int> (eventDeadline.count());

/** Runs the message loop for the given time, whatever happens in it: only for a test
    whose subject is that time. A test that needs something to have happened waits
    for it with `runMessagesUntil`. */
void runMessages (int milliseconds);

/** Runs the message loop until the condition holds or the time is up; returns the condition. */
bool runMessagesUntil (const std::function<bool()>& condition, int milliseconds = eventDeadlineMs);

/** Runs the message loop until no message is waiting: every asynchronous update and
    call posted so far, and whatever those posted in turn, has been handled. */
bool runPendingMessages (int milliseconds = eventDeadlineMs);

/** Waits until the display has carried out everything the windows of this process
    asked of it (shown, moved, resized, focused) and the message loop has handled
    what it sent back, and every message pending. */
bool syncDisplay (int milliseconds = eventDeadlineMs);

/** Whether a pop-up menu's window exists: open, or dismissed and not yet gone. */
bool menuWindowExists();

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

/** A small opaque patch in a window that tells when the window has drawn what it was
    asked to: a window draws everything asked of it since its last drawing at once,
    so once the patch has been drawn again, so has every repaint asked for before.
    Nothing under it is drawn for it. */
class PaintMarker : public juce::Component
{
public:
    /** Lies over `parent`'s other children at `area` of it. */
    PaintMarker (juce::Component& parent, juce::Rectangle<int> area);

    void paint (juce::Graphics& g) override;

    /** Asks for the patch to be drawn again and waits until it has been. */
    bool flush (int milliseconds = eventDeadlineMs);

    int paints = 0;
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
