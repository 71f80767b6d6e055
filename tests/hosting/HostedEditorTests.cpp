// The plug-in window inside a host: the built VST3 and LV2 open their editors
// through the framework's plug-in hosting, on the virtual display, as a DAW does.
// Their size at 100 % and at the "xl" setting, controls that follow the host's
// parameter changes, many openings and closings while audio runs, and the
// screenshots in docs/images taken from the screen itself.

#include "HostFrame.h"
#include "HostedPlugin.h"
#include "product/PlovexLayout.h"
#include "Screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <functional>
#include <thread>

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

juce::Image toImage (const Screen::Pixels& pixels)
{
    juce::Image image (juce::Image::RGB, juce::jmax (1, pixels.area.width), juce::jmax (1, pixels.area.height), false);
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < pixels.area.height; ++y)
        for (int x = 0; x < pixels.area.width; ++x)
            data.setPixelColour (x, y, juce::Colour (pixels.argb[(size_t) (y * pixels.area.width + x)]));

    return image;
}

/** Saves a screenshot beside the test, and into the documentation's pictures when
    PLOVEX_SCREENSHOT_DIR names their folder. */
void save (const juce::Image& image, const char* name)
{
    juce::Array<juce::File> folders { juce::File (PLOVEX_SCREENSHOT_BUILD_DIR) };
    if (auto* docs = std::getenv ("PLOVEX_SCREENSHOT_DIR"))
        folders.add (juce::File::getCurrentWorkingDirectory().getChildFile (docs));

    for (auto f : folders)
    {
        f.createDirectory();
        const auto file = f.getChildFile (name);
        file.deleteFile();
        juce::FileOutputStream stream (file);
        juce::PNGImageFormat().writeImageToStream (image, stream);
    }
}

/** Share of pixels that differ noticeably between two captures of one area. */


/** Plays a loud tone through the plug-in on a thread of its own, as a host's audio thread. */
class AudioThread
{
public:
    explicit AudioThread (juce::AudioPluginInstance& p) : plugin (p)
    {
        thread = std::thread ([this] { run(); });
    }

    ~AudioThread()
    {
        stop = true;
        thread.join();
    }

    std::atomic<int> blocks { 0 };

private:
    void run()
    {
        const int channels = juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
        juce::AudioBuffer<float> buffer (channels, hostBlockSize);
        juce::MidiBuffer midi;
        double phase = 0.0;

        while (! stop)
        {
            buffer.clear();
            for (int s = 0; s < hostBlockSize; ++s)
            {
                const auto x = (float) (0.7 * std::sin (phase));
                phase += juce::MathConstants<double>::twoPi * 220.0 / hostSampleRate;
                for (int c = 0; c < juce::jmin (2, channels); ++c)
                    buffer.setSample (c, s, x);
            }

            plugin.processBlock (buffer, midi);
            ++blocks;

            // About as fast as real time, so that the needle moves as it would.
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
    }

    juce::AudioPluginInstance& plugin;
    std::atomic<bool> stop { false };
    std::thread thread;
};

struct HostedEditor : testing::TestWithParam<Format>
{
    void SetUp() override
    {
        ASSERT_TRUE (displayReady && isolateHome());
        chooseSize (nullptr);
        plugin = load (GetParam());
        ASSERT_NE (plugin, nullptr) << "the built plug-in did not load";
    }

    void TearDown() override
    {
        close();
        plugin.reset();
        chooseSize (nullptr);
    }

    juce::AudioProcessorEditor& open()
    {
        close();
        editor.reset (plugin->createEditorIfNeeded());
        EXPECT_NE (editor, nullptr);
        frame = std::make_unique<HostFrame> (*editor);
        settle();
        return *editor;
    }

    void close()
    {
        frame.reset();
        editor.reset();
        settle (50);
    }

    /** Runs the host's message loop, which also serves the plug-in's window. */
    static void settle (int milliseconds = 400) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); }

    Screen::Pixels captureDesign (juce::Rectangle<int> area) const
    {
        return Screen::capture ({ area.getX(), area.getY(), area.getWidth(), area.getHeight() });
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<HostFrame> frame;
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

    juce::AudioBuffer<float> buffer (juce::jmax (plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels()), hostBlockSize);
    juce::MidiBuffer midi;
    bool running = false;

    const auto drawn = [&] (juce::Rectangle<int> area, int attempts) {
        for (int attempt = 0; attempt < attempts; ++attempt)
        {
            if (running)
            {
                buffer.clear();
                plugin->processBlock (buffer, midi);
            }

            settle (100);
            if (! Screen::isOneColour (captureDesign (area)))
                return true;
        }
        return false;
    };

    ASSERT_TRUE (drawn (Layout::presetFieldBounds, 60)) << "the preset's name";

    if (GetParam() == Format::lv2)
        EXPECT_FALSE (drawn (Layout::compareSwitchBounds, 10)) << "the A|B switch, before the plug-in has run";

    plugin->prepareToPlay (hostSampleRate, hostBlockSize);
    running = true;
    EXPECT_TRUE (drawn (Layout::compareSwitchBounds, 60)) << "the A|B switch";
    EXPECT_FALSE (Screen::isOneColour (captureDesign (Layout::copyButtonBounds))) << "COPY";
}

TEST_P (HostedEditor, ControlsFollowTheHostsParameterChanges)
{
    plugin->prepareToPlay (hostSampleRate, hostBlockSize);
    open();
    settle (600);

    // An LV2 host hands control values over with the blocks of audio; the window
    // shows a change at its next repaint.
    const auto change = [this] (juce::AudioProcessorParameter& parameter, float value,
                                juce::Rectangle<int> area, std::function<bool (const Screen::Pixels&)> shown) {
        parameter.setValueNotifyingHost (value);
        juce::AudioBuffer<float> buffer (juce::jmax (plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels()),
                                         hostBlockSize);
        juce::MidiBuffer midi;

        for (int attempt = 0; attempt < 120; ++attempt) // up to 6 s on a loaded machine
        {
            buffer.clear();
            plugin->processBlock (buffer, midi);
            settle (50);

            if (shown (captureDesign (area)))
                return true;
        }

        return false;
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
        auto* parameter = findParameter (*plugin, c.parameter);
        ASSERT_NE (parameter, nullptr) << c.parameter;

        // The picture to come back to, once the control has settled on it (a window
        // that is still drawing itself on a loaded machine is not yet the picture,
        // and one that has not drawn at all is one colour).
        auto last = captureDesign (c.area);
        ASSERT_TRUE (change (*parameter, c.from, c.area, [&] (const Screen::Pixels& now) {
            const bool settled = differingShare (last, now) == 0.0 && ! isOneColour (now);
            last = now;
            return settled;
        })) << c.parameter << "'s control was never drawn";
        settle (300);
        const auto before = captureDesign (c.area);

        // A knob's pointer is a small part of its picture.
        EXPECT_TRUE (change (*parameter, c.to, c.area, [&] (const Screen::Pixels& now) { return differingShare (before, now) > 0.004; }))
            << c.parameter << " moved its control";

        EXPECT_TRUE (change (*parameter, c.from, c.area, [&] (const Screen::Pixels& now) { return differingShare (before, now) < 0.0005; }))
            << c.parameter << " moved it back";
    }

    close();
    plugin->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedEditor, testing::Values (Format::vst3, Format::lv2), formatName);

//==============================================================================
struct HostedVst3Editor : HostedEditor
{
    void SetUp() override
    {
        ASSERT_TRUE (displayReady && isolateHome());
        chooseSize (nullptr);
        plugin = load (Format::vst3);
        ASSERT_NE (plugin, nullptr);
        plugin->prepareToPlay (hostSampleRate, hostBlockSize);
    }

    void TearDown() override
    {
        close();
        plugin->releaseResources();
        HostedEditor::TearDown();
    }

    static long residentKilobytes()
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
};

TEST_F (HostedVst3Editor, OpensAndClosesManyTimesWhileAudioRuns)
{
    long settled = 0;
    int blocksWhileOpen = 0;

    {
        AudioThread audio (*plugin);

        for (int round = 0; round < 40; ++round)
        {
            const int before = audio.blocks.load();
            open();
            settle (60);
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
}

TEST_F (HostedVst3Editor, Screenshots)
{
    const juce::Rectangle<int> window (0, 0, 1280, 269), needle = QLM::Plovex::Layout::Needle::bounds;

    // At rest: "GR" and no audio leave the needle at its 0.7 mark.
    open();
    settle (800);
    const auto atRest = captureDesign (needle);

    // Playing: the input raised, the compressor at work, the needle off its rest.
    findParameter (*plugin, "Input gain")->setValueNotifyingHost (0.62f);
    findParameter (*plugin, "Attack")->setValueNotifyingHost (0.3f);
    {
        AudioThread audio (*plugin);
        settle (1500);
        const auto playing = captureDesign (window);
        EXPECT_GT (differingShare (atRest, captureDesign (needle)), 0.01) << "the needle left its rest";
        save (toImage (playing), "plovex-window.png");
    }

    // The about panel, from a click on the maker's logo.
    Screen::click (1200, 36, 1);
    settle (400);
    const auto about = captureDesign (window);
    save (toImage (about), "plovex-about.png");
    Screen::click (640, 120, 1);
    settle (400);
    EXPECT_GT (differingShare (about, captureDesign (window)), 0.2) << "the about panel was shown, and a click hid it";

    // The settings menu, from a right click on the faceplate: a window of its own
    // over the plug-in's (and the first submenu, which opens under the pointer),
    // put together as the screen shows them.
    Screen::click (560, 200, 3);
    settle (500);
    const auto menus = Screen::floatingWindows();
    ASSERT_FALSE (menus.empty()) << "the menu opened";
    EXPECT_TRUE (std::any_of (menus.begin(), menus.end(), [] (const Screen::Area& m) {
        return std::abs (m.x - 560) <= 2 && std::abs (m.y - 200) <= 2;
    })) << "at the pointer";

    auto area = window;
    for (const auto& m : menus)
        area = area.getUnion ({ m.x, m.y, m.width, m.height });

    juce::Image composite (juce::Image::RGB, area.getWidth(), area.getHeight(), true);
    {
        juce::Graphics g (composite);
        g.fillAll (juce::Colour (0xff1b1c1e));
        g.drawImageAt (toImage (captureDesign (window)), 0, 0);
        for (const auto& m : menus)
            g.drawImageAt (toImage (Screen::capture (m)), m.x, m.y);
    }
    save (composite, "plovex-settings-menu.png");

    // A click on the faceplate beside the menu closes it.
    Screen::click (610, 120, 1);
    settle (300);
    EXPECT_TRUE (Screen::floatingWindows().empty());

    // The bottom bar with B in use, then its preset menu opened from the preset's name.
    namespace Layout = QLM::Plovex::Layout;
    const juce::Rectangle<int> bar (0, Layout::designHeight, 1280, Layout::bottomBarHeight);
    const auto barBefore = captureDesign (bar);
    const auto& abSwitch = Layout::compareSwitchBounds;
    Screen::click (abSwitch.getX() + abSwitch.getWidth() * 3 / 4, abSwitch.getCentreY(), 1);
    settle (300);
    const auto barWithB = captureDesign (bar);
    EXPECT_GT (differingShare (barBefore, barWithB), 0.002) << "the switch shows B";
    save (toImage (barWithB), "plovex-bottom-bar.png");

    Screen::click (Layout::presetFieldBounds.getCentreX(), Layout::presetFieldBounds.getCentreY(), 1);
    settle (500);
    const auto presetMenus = Screen::floatingWindows();
    ASSERT_EQ (presetMenus.size(), 1u) << "the preset menu opened";
    const auto& m = presetMenus.front();
    auto menuArea = window.getUnion ({ m.x, m.y, m.width, m.height });
    juce::Image withMenu (juce::Image::RGB, menuArea.getWidth(), menuArea.getHeight(), true);
    {
        juce::Graphics g (withMenu);
        g.fillAll (juce::Colour (0xff1b1c1e));
        g.drawImageAt (toImage (captureDesign (window)), 0, 0);
        g.drawImageAt (toImage (Screen::capture (m)), m.x, m.y);
    }
    save (withMenu, "plovex-preset-menu.png");
    Screen::click (610, 120, 1);
    settle (300);
    EXPECT_TRUE (Screen::floatingWindows().empty());

    // The bar at the "XL" size (150 %), where its pictures are drawn from their
    // double-resolution frames: the test display's 1280 pixels show it from the
    // banner to COPY (the gear lies beyond).
    close();
    chooseSize ("xl");
    open();
    settle (800);
    save (toImage (Screen::capture ({ 0, 360, 1280, 44 })), "plovex-bottom-bar-xl.png");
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
        settle (300);

        const auto what = juce::String (c.size != nullptr ? c.size : "no size chosen") + " at " + juce::String (c.hostScale);
        EXPECT_NEAR (e.getWidth(), c.width, 1) << what;
        EXPECT_NEAR (e.getHeight(), c.height, 1) << what;
        EXPECT_NEAR (frame->getWidth(), c.width, 1) << what << ": the host's window fits";

        // The faceplate fills the scaled window: low on its left third the screen shows
        // the grey plate, not the black behind a window that kept its size.
        const auto corner = Screen::capture ({ c.width * 3 / 10, c.height * 8 / 10, 8, 8 });
        double level = 0.0;
        for (auto argb : corner.argb)
            level += juce::Colour (argb).getBrightness();
        EXPECT_GT (level / (double) juce::jmax<size_t> (1, corner.argb.size()), 0.08) << what;
        close();
    }
}

// The read-out while the wheel turns a knob, and the typed-value field from a right
// click, as they appear on screen (and in the manual).
TEST_F (HostedVst3Editor, KnobReadOutAndTypedValueOnScreen)
{
    const juce::Rectangle<int> gains (60, 30, 380, 210);
    open();
    settle (600);
    const auto before = captureDesign (gains);

    // Three notches up on the input knob: from its default (-24.03 dB) to -21 dB,
    // with its read-out.
    for (int notch = 0; notch < 3; ++notch)
        Screen::click (152, 125, 4);
    settle (150);
    const auto turning = captureDesign (gains);
    EXPECT_NEAR (findParameter (*plugin, "Input gain")->getValue(), 0.555f + 3.0f / 54.0f, 1.0e-3f) << "three decibels";
    EXPECT_GT (differingShare (before, turning), 0.01) << "the read-out appeared";
    save (toImage (turning), "plovex-knob-readout.png");

    settle (900);
    EXPECT_LT (differingShare (before, captureDesign (gains)), differingShare (before, turning)) << "and went";

    // A right click without a drag: the field for a typed value.
    Screen::click (341, 125, 3);
    settle (300);
    const auto typing = captureDesign (gains);
    EXPECT_GT (differingShare (before, typing), 0.005) << "the field opened";
    save (toImage (typing), "plovex-knob-typing.png");

    Screen::click (640, 220, 1);
    settle (200);
}
