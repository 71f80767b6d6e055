// The plug-in window inside a host: the built VST3 and LV2 open their editors
// through the framework's plug-in hosting, on the virtual display, as a DAW does.
// Their size at 100 % and at the "xl" setting, controls that follow the host's
// parameter changes, many openings and closings while audio runs, and the views the
// manual shows, walked as the screenshot tool walks them.

#include "AudioThread.h"
#include "HostFrame.h"
#include "HostedPlugin.h"
#include "ManualViews.h"
#include "product/PlovexLayout.h"
#include "Screen.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <functional>
#include <thread>
#include <unistd.h>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

using namespace QLM::Test;

namespace
{
// Before the framework or the plug-in talks to the display.
const bool displayReady = [] {
    Screen::tolerateErrors();
    return true;
}();

juce::File settingsFile()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Quillmere/settings.json");
}

void chooseSize (const char* size)
{
    settingsFile().getParentDirectory().deleteRecursively();

    if (size != nullptr)
    {
        settingsFile().getParentDirectory().createDirectory();
        settingsFile().replaceWithText (juce::String (R"({"gui_size": ")") + size + "\"}");
    }
}

/** Handles every message and display event that has come, and returns when none is left. */
void handlePendingMessages()
{
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }
}

long residentKilobytes()
{
    long pages = 0, resident = 0;
    if (auto* statm = std::fopen ("/proc/self/statm", "r"))
    {
        if (std::fscanf (statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose (statm);
    }
    return resident * (sysconf (_SC_PAGESIZE) / 1024);
}

struct HostedEditor : testing::TestWithParam<Format>, ViewsHost
{
    void SetUp() override
    {
        ASSERT_TRUE (displayReady && isolateHome());
        chooseSize (nullptr);
        instance = load (GetParam());
        ASSERT_NE (instance, nullptr) << "the built plug-in did not load";
    }

    void TearDown() override
    {
        close();
        instance.reset();
        chooseSize (nullptr);
    }

    juce::AudioProcessorEditor& open()
    {
        close();
        editor.reset (instance->createEditorIfNeeded());
        EXPECT_NE (editor, nullptr);
        frame = std::make_unique<HostFrame> (*editor);

        // It has drawn itself: not one colour, and the same in two looks in a row.
        Screen::Pixels last;
        EXPECT_TRUE (settleUntil ([&] {
            auto now = captureDesign (editor->getLocalBounds());
            const bool drawn = ! Screen::isOneColour (now) && differingShare (last, now) == 0.0;
            last = std::move (now);
            return drawn;
        })) << "the window never drew itself";
        return *editor;
    }

    void close() override
    {
        if (frame == nullptr)
            return;

        // The framework's embedding answers some of what the display tells it of the
        // plug-in's window later, on the message loop, and only while the window is
        // there: everything that has come is handled before it goes.
        handlePendingMessages();
        const auto window = frame->getPeer() != nullptr ? (unsigned long) (juce::pointer_sized_uint) frame->getPeer()->getNativeHandle() : 0ul;
        frame.reset();
        editor.reset();
        EXPECT_TRUE (settleUntil ([&] { return window == 0 || ! Screen::exists (window); })) << "the window stayed";
        handlePendingMessages();
    }

    /** One turn of the host: a block of audio while the plug-in plays (an LV2 plug-in
        exchanges values with its window through them), and the message loop, which
        also serves the plug-in's window. */
    void turn()
    {
        if (playing)
        {
            juce::AudioBuffer<float> buffer (juce::jmax (instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels()),
                                             hostBlockSize);
            juce::MidiBuffer midi;
            instance->processBlock (buffer, midi);
        }

        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    bool settleUntil (const std::function<bool()>& condition) override
    {
        return waitUntil (condition, eventDeadline, [this] { turn(); });
    }

    void play()
    {
        instance->prepareToPlay (hostSampleRate, hostBlockSize);
        playing = true;
    }

    // The walk through the manual's views.
    juce::AudioPluginInstance& plugin() override { return *instance; }
    void open (const char* size) override
    {
        close();
        chooseSize (size);
        open();
    }

    Screen::Pixels captureDesign (juce::Rectangle<int> area) const
    {
        return Screen::capture ({ area.getX(), area.getY(), area.getWidth(), area.getHeight() });
    }

    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<HostFrame> frame;
    bool playing = false;
};
} // namespace

TEST_P (HostedEditor, OpensAtItsDesignSizeAndAtTheChosenScale)
{
    struct Case { const char* size; int width, height; };
    const Case cases[] = { { nullptr, 1280, 269 }, { "m", 1280, 269 }, { "xl", 1920, 404 }, { "xs", 1024, 216 }, { "xxl", 2560, 538 } };

    for (const auto& c : cases)
    {
        chooseSize (c.size);
        auto& e = open();
        EXPECT_EQ (e.getWidth(), c.width) << (c.size != nullptr ? c.size : "no settings");
        EXPECT_EQ (e.getHeight(), c.height) << (c.size != nullptr ? c.size : "no settings");
        close();
    }
}

TEST_P (HostedEditor, TheBottomBarOffersAAndBOnceThePluginKeepsThem)
{
    // Both formats' windows show the A|B switch and COPY beside the preset's name.
    // The LV2's window keeps its slots in the plug-in, whose state the host saves,
    // through the plug-in's atom ports: it shows them once the running plug-in has
    // answered, never before.
    namespace Layout = QLM::Plovex::Layout;
    open();

    const auto drawn = [&] (juce::Rectangle<int> area) { return ! Screen::isOneColour (captureDesign (area)); };
    ASSERT_TRUE (settleUntil ([&] { return drawn (Layout::presetFieldBounds); })) << "the preset's name";

    if (GetParam() == Format::lv2)
    {
        // Nothing can show that the switch will never come while the plug-in has not
        // run: the window is watched for as many turns of the host as it takes the
        // running plug-in to answer on a quiet machine, several times over.
        for (int turns = 0; turns < 25; ++turns)
        {
            turn();
            ASSERT_FALSE (drawn (Layout::compareSwitchBounds)) << "the A|B switch, before the plug-in has run";
        }
    }

    play();
    EXPECT_TRUE (settleUntil ([&] { return drawn (Layout::compareSwitchBounds); })) << "the A|B switch";
    EXPECT_FALSE (Screen::isOneColour (captureDesign (Layout::copyButtonBounds))) << "COPY";
}

TEST_P (HostedEditor, ControlsFollowTheHostsParameterChanges)
{
    play();
    open();

    // An LV2 host hands control values over with the blocks of audio; the window
    // shows a change at its next repaint.
    const auto change = [this] (juce::AudioProcessorParameter& parameter, float value,
                                juce::Rectangle<int> area, std::function<bool (const Screen::Pixels&)> shown) {
        parameter.setValueNotifyingHost (value);
        return settleUntil ([&] { return shown (captureDesign (area)); });
    };

    namespace Layout = QLM::Plovex::Layout;
    struct Case { const char* parameter; float from, to; juce::Rectangle<int> area; };
    const Case cases[] = { { "Mix", 1.0f, 0.0f, Layout::knobs()[5].bounds },
                           { "Input gain", 0.555f, 1.0f, Layout::knobs()[0].bounds },
                           { "Power", 1.0f, 0.0f, Layout::toggles()[0].bounds },
                           { "Ratio", 0.2f, 1.0f, { 441, 73, 32, 102 } },
                           { "Meter Mode", 0.5f, 1.0f, { 1106, 108, 32, 68 } } };

    for (const auto& c : cases)
    {
        auto* parameter = findParameter (*instance, c.parameter);
        ASSERT_NE (parameter, nullptr) << c.parameter;

        // The picture to come back to, once the control has settled on it (a window
        // that is still drawing itself on a loaded machine is not yet the picture,
        // and one that has not drawn at all is one colour).
        // It holds still through several turns of the host in a row.
        auto last = captureDesign (c.area);
        int stillTurns = 0;
        ASSERT_TRUE (change (*parameter, c.from, c.area, [&] (const Screen::Pixels& now) {
            stillTurns = differingShare (last, now) == 0.0 && ! isOneColour (now) ? stillTurns + 1 : 0;
            last = now;
            return stillTurns >= 5;
        })) << c.parameter << "'s control was never drawn";
        const auto before = captureDesign (c.area);

        // A knob's pointer is a small part of its picture.
        EXPECT_TRUE (change (*parameter, c.to, c.area, [&] (const Screen::Pixels& now) { return differingShare (before, now) > 0.004; }))
            << c.parameter << " moved its control";

        EXPECT_TRUE (change (*parameter, c.from, c.area, [&] (const Screen::Pixels& now) { return differingShare (before, now) < 0.0005; }))
            << c.parameter << " moved it back";
    }

    close();
    instance->releaseResources();
}

TEST_P (HostedEditor, OpensAndClosesManyTimesWhileAudioRuns)
{
    instance->prepareToPlay (hostSampleRate, hostBlockSize);
    long settled = 0;
    int blocksWhileOpen = 0;

    {
        AudioThread audio (*instance, hostBlockSize, hostSampleRate);

        for (int round = 0; round < 40; ++round)
        {
            const int before = audio.blocks.load();
            open();
            // Open while the audio thread plays on.
            EXPECT_TRUE (settleUntil ([&] { return audio.blocks.load() > before + 1; })) << "audio stopped while the window was open";
            blocksWhileOpen += audio.blocks.load() - before;
            close();

            if (round == 9)
                settled = residentKilobytes();
        }

        EXPECT_GT (audio.blocks.load(), 100) << "the audio thread kept running";
    }

    EXPECT_GT (blocksWhileOpen, 40) << "audio never waited for the window";

    // The pictures stay decoded between openings (the image cache); thirty more
    // openings must not grow the process by anything like one window's pictures.
    const long grown = residentKilobytes() - settled;
    EXPECT_LT (grown, 40 * 1024) << grown << " kB more after 30 more openings";
    instance->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedEditor, testing::Values (Format::vst3, Format::lv2), formatName);

//==============================================================================
struct HostedVst3Editor : HostedEditor
{
    void SetUp() override
    {
        ASSERT_TRUE (displayReady && isolateHome());
        chooseSize (nullptr);
        instance = load (Format::vst3);
        ASSERT_NE (instance, nullptr);
        // Prepared, but the host's turns play no audio: the VST3's window needs none,
        // and the views' walk plays on an audio thread of its own.
        instance->prepareToPlay (hostSampleRate, hostBlockSize);
    }

    void TearDown() override
    {
        close();
        instance->releaseResources();
        HostedEditor::TearDown();
    }
};

// The views the manual shows, walked as the screenshot tool walks them (it saves the
// pictures; here each view is checked, and the pictures are left in the build tree).
TEST_F (HostedVst3Editor, TheManualsViews)
{
    const juce::File folder (PLOVEX_SCREENSHOT_BUILD_DIR);
    folder.createDirectory();

    EXPECT_TRUE (walkTheManualsViews (
        *this,
        [&] (const juce::Image& picture, const char* name) {
            const auto file = folder.getChildFile (name);
            file.deleteFile();
            juce::FileOutputStream stream (file);
            juce::PNGImageFormat().writeImageToStream (picture, stream);
        },
        [] (bool shown, const char* what) { EXPECT_TRUE (shown) << what; }))
        << "a view could not be reached";
}

//==============================================================================
// A host that reports the display's scale (VST3 content scale) gets a window of
// that scale, times the size the user chose; back at 1.0 it is as before.
TEST_F (HostedVst3Editor, FollowsTheHostsDisplayScaleTimesTheUsersSize)
{
    struct Case { const char* size; float hostScale; int width, height; };
    const Case cases[] = { { nullptr, 1.5f, 1920, 404 }, { nullptr, 2.0f, 2560, 538 }, { "xl", 1.5f, 2880, 605 },
                           { "xs", 2.0f, 2048, 430 }, { nullptr, 1.0f, 1280, 269 } };

    for (const auto& c : cases)
    {
        chooseSize (c.size);
        auto& e = open();
        e.setScaleFactor (c.hostScale);

        // The faceplate fills the scaled window: low on its left third the screen shows
        // the grey plate, not the black behind a window that kept its size.
        const auto plateShown = [&] {
            const auto corner = Screen::capture ({ c.width * 3 / 10, c.height * 8 / 10, 8, 8 });
            double level = 0.0;
            for (auto argb : corner.argb)
                level += juce::Colour (argb).getBrightness();
            return level / (double) juce::jmax<size_t> (1, corner.argb.size()) > 0.08;
        };
        const auto what = juce::String (c.size != nullptr ? c.size : "no size chosen") + " at " + juce::String (c.hostScale);
        settleUntil ([&] { return std::abs (e.getWidth() - c.width) <= 1 && std::abs (frame->getWidth() - c.width) <= 1 && plateShown(); });

        EXPECT_NEAR (e.getWidth(), c.width, 1) << what;
        EXPECT_NEAR (e.getHeight(), c.height, 1) << what;
        EXPECT_NEAR (frame->getWidth(), c.width, 1) << what << ": the host's window fits";
        EXPECT_TRUE (plateShown()) << what;
        close();
    }
}

// The read-out while the wheel turns a knob, and the typed-value field from a right
// click, as they appear on screen (and in the manual).
TEST_F (HostedVst3Editor, KnobReadOutAndTypedValueOnScreen)
{
    const juce::Rectangle<int> gains (60, 30, 380, 210);
    open();
    const auto before = captureDesign (gains);

    // Three notches up on the input knob: from its default (-24.03 dB) to -21 dB,
    // with its read-out.
    for (int notch = 0; notch < 3; ++notch)
        Screen::click (152, 125, 4);
    auto* input = findParameter (*instance, "Input gain");
    const auto threeDecibels = [&] { return std::abs (input->getValue() - (0.555f + 3.0f / 54.0f)) < 1.0e-3f; };
    Screen::Pixels turning;
    settleUntil ([&] { return threeDecibels() && differingShare (before, turning = captureDesign (gains)) > 0.01; });
    EXPECT_NEAR (input->getValue(), 0.555f + 3.0f / 54.0f, 1.0e-3f) << "three decibels";
    EXPECT_GT (differingShare (before, turning), 0.01) << "the read-out appeared";

    // Gone: the picture holds still, nearer the one before than with the read-out.
    Screen::Pixels rested;
    EXPECT_TRUE (settleUntil ([&] {
        auto now = captureDesign (gains);
        const bool gone = differingShare (rested, now) == 0.0 && differingShare (before, now) < differingShare (before, turning);
        rested = std::move (now);
        return gone;
    })) << "and went";

    // A right click without a drag: the field for a typed value.
    Screen::click (341, 125, 3);
    EXPECT_TRUE (settleUntil ([&] { return differingShare (rested, captureDesign (gains)) > 0.005; })) << "the field opened";

    Screen::click (640, 220, 1);
    EXPECT_TRUE (settleUntil ([&] { return differingShare (rested, captureDesign (gains)) < 0.001; })) << "a click elsewhere closed it";
}
