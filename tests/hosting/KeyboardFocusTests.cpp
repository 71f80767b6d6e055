// The keyboard stays with the host. The built VST3 and LV2 open their windows inside
// a host's window that a window manager frames and focuses, as on a desktop, and the
// display server is asked which window has the keyboard after each thing a user does
// with the mouse in Plovex's window. Only what the user types into may take the
// keyboard (the typed-value field, the preset-name dialog), and each gives it back
// when it closes.

#include "HostFrame.h"
#include "HostedPlugin.h"
#include "Screen.h"
#include "support/WaitUntil.h"
#include "base/UserPresetStore.h"
#include "product/PlovexLayout.h"
#include "product/PlovexUserPresets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <functional>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

using namespace QLM::Test;

namespace
{
// Before the framework or the plug-in talks to the display.
const bool displayReady = [] {
    Screen::tolerateErrors();
    return true;
}();

/** A window manager on the display for as long as it lives, unless one runs already. */
class WindowManager
{
public:
    WindowManager()
    {
        // Right after the display server starts, a window manager may fail to
        // connect: try again until one runs.
        for (int attempt = 0; attempt < 20 && ! Screen::hasWindowManager(); ++attempt)
        {
            const char* const argv[] = { "openbox", "--sm-disable", nullptr };
            if (posix_spawnp (&process, "openbox", nullptr, nullptr, const_cast<char* const*> (argv), environ) != 0)
            {
                process = 0;
                return;
            }

            // It runs, or it has given up.
            waitUntil ([this] {
                int status = 0;
                if (waitpid (process, &status, WNOHANG) == process)
                    process = 0;
                return process == 0 || Screen::hasWindowManager();
            }, std::chrono::milliseconds (2000), pace (std::chrono::milliseconds (20)));
        }
    }

    ~WindowManager()
    {
        if (process == 0)
            return;

        kill (process, SIGTERM);
        int status = 0;
        waitpid (process, &status, 0);
    }

    bool runs() const { return Screen::hasWindowManager(); }

private:
    pid_t process = 0;
};

/** The host's window records the keys that reach it. */
struct KeyRecordingFrame : HostFrame
{
    explicit KeyRecordingFrame (juce::Component& editor)
        : HostFrame (editor, juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowAppearsOnTaskbar)
    {
        setWantsKeyboardFocus (true);
    }

    bool keyPressed (const juce::KeyPress& key) override
    {
        keys.add (key);
        return true;
    }

    juce::Array<juce::KeyPress> keys;
};

struct KeyboardStaysWithTheHost : testing::TestWithParam<Format>
{
    static void SetUpTestSuite() { windowManager = std::make_unique<WindowManager>(); }
    static void TearDownTestSuite() { windowManager.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE (displayReady && isolateHome());
        ASSERT_TRUE (windowManager != nullptr && windowManager->runs()) << "openbox did not start";
        plugin = load (GetParam());
        ASSERT_NE (plugin, nullptr) << "the built plug-in did not load";
        plugin->prepareToPlay (hostSampleRate, hostBlockSize);

        editor.reset (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        frame = std::make_unique<KeyRecordingFrame> (*editor);

        // The window manager has framed and shown the host's window, and Plovex has
        // drawn its faceplate into it.
        ASSERT_TRUE (settleUntil ([&] {
            if (frame->getPeer() == nullptr || ! frame->isShowing())
                return false;
            hostWindow = (unsigned long) (juce::pointer_sized_uint) frame->getPeer()->getNativeHandle();
            origin = Screen::placeOf (hostWindow);
            return ! Screen::isOneColour (Screen::capture ({ x (0), y (0), editor->getWidth(), editor->getHeight() }));
        })) << "the plug-in's window was never drawn";

        // The user works in the host: its window has the keyboard.
        frame->grabKeyboardFocus();
        ASSERT_TRUE (settleUntil ([&] { return hostHasKeyboard(); })) << "the host's window does not have the keyboard to begin with";
        hostFocus = Screen::focusedWindow();
    }

    void TearDown() override
    {
        frame.reset();
        editor.reset();

        if (plugin != nullptr)
            plugin->releaseResources();
    }

    /** One turn of the host: a block of audio, which an LV2 plug-in needs to exchange
        values with its window, and the message loop. */
    void turn()
    {
        juce::AudioBuffer<float> buffer (juce::jmax (2, plugin != nullptr ? plugin->getTotalNumInputChannels() : 2),
                                         hostBlockSize);
        juce::MidiBuffer midi;

        if (plugin != nullptr)
            plugin->processBlock (buffer, midi);

        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    /** The host runs until the condition holds, or the deadline passes. */
    bool settleUntil (const std::function<bool()>& condition, std::chrono::milliseconds deadline = eventDeadline)
    {
        return waitUntil (condition, deadline, [this] { turn(); });
    }

    /** Returns once Plovex has handled every input that came before: a wheel notch on
        the OUTPUT knob (which no action here touches, and which takes no keyboard)
        moves Output Gain, and the display hands a window its input in order. */
    bool handledSoFar()
    {
        auto* output = findParameter (*plugin, "Output Gain");
        if (output == nullptr)
            return false;

        const auto& knob = QLM::Plovex::Layout::knobs()[1].bounds;
        const auto before = output->getValue();
        Screen::click (x (knob.getCentreX()), y (knob.getCentreY()), before > 0.5f ? 5 : 4);
        const bool moved = settleUntil ([&] { return output->getValue() != before; });
        EXPECT_TRUE (moved) << "Output Gain stayed at " << before;
        return moved;
    }

    /** The keyboard is in one of the host's own windows (a host may move it among
        them: the framework's LV2 host embeds through a window of its own). */
    bool hostHasKeyboard() const
    {
        const auto focused = Screen::focusedWindow();
        return focused > 1 && Screen::sameOwner (focused, hostWindow);
    }

    /** The keyboard is in Plovex's window, inside the host's. */
    bool plovexHasKeyboard() const
    {
        const auto focused = Screen::focusedWindow();
        return focused > 1 && ! Screen::sameOwner (focused, hostWindow) && Screen::isWithin (focused, hostWindow);
    }

    /** A point of the window in design units, on the screen. */
    int x (int designX) const { return origin.x + designX; }
    int y (int designY) const { return origin.y + designY; }

    float inputGain() const
    {
        auto* parameter = findParameter (*plugin, "Input gain");
        return parameter != nullptr ? parameter->getValue() : -1.0f;
    }

    static inline std::unique_ptr<WindowManager> windowManager;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<KeyRecordingFrame> frame;
    unsigned long hostWindow = 0, hostFocus = 0;
    Screen::Area origin;
};
} // namespace

TEST_P (KeyboardStaysWithTheHost, AfterEveryMouseActionInThePluginWindow)
{
    // A menu opened by the click before: it shows, and a click on the faceplate beside
    // it closes it.
    const auto menuOpensAndCloses = [&] {
        EXPECT_TRUE (settleUntil ([] { return ! Screen::floatingWindows().empty(); })) << "the menu did not open";
        Screen::click (x (350), y (20), 1);
        std::vector<Screen::Area> left;
        EXPECT_TRUE (settleUntil ([&] { return (left = Screen::floatingWindows()).empty(); }))
            << "the menu did not close: " << left.size() << " floating, the first at " << left[0].x << "," << left[0].y
            << " " << left[0].width << "x" << left[0].height;
    };

    struct Action
    {
        const char* what;
        std::function<void()> act;
    };

    // Design units of the window at 100 %.
    const Action actions[] = {
        { "a click on a knob", [&] { Screen::click (x (543), y (116), 1); } },
        { "a click on a switch", [&] { Screen::click (x (747), y (59), 1); } },
        { "a click on a ratio button", [&] { Screen::click (x (457), y (89), 1); } },
        { "a click on the faceplate", [&] { Screen::click (x (350), y (20), 1); } },
        { "a drag on a knob", [&] { Screen::drag (x (683), y (116), x (683), y (60)); } },
        { "a wheel notch on a knob", [&] { Screen::click (x (1202), y (116), 4); } },
        { "a double click on a knob", [&] { Screen::click (x (823), y (116), 1); Screen::click (x (823), y (116), 1); } },
        { "a right click on the faceplate, and a click that closes the menu",
          [&] { Screen::click (x (600), y (210), 3); menuOpensAndCloses(); } },
        { "the settings button, and a click that closes the menu",
          [&] { Screen::click (x (1245), y (254), 1); menuOpensAndCloses(); } },
        { "the about panel, shown and hidden", [&] {
              const Screen::Area logo { x (0), y (0), 1280, 240 };
              const auto before = Screen::capture (logo);
              Screen::click (x (1200), y (40), 1);
              EXPECT_TRUE (settleUntil ([&] { return Screen::differingShare (before, Screen::capture (logo)) > 0.05; }))
                  << "the about panel did not show";
              Screen::click (x (1200), y (40), 1);
              EXPECT_TRUE (settleUntil ([&] { return Screen::differingShare (before, Screen::capture (logo)) < 0.01; }))
                  << "the about panel did not hide";
          } },
    };

    for (const auto& action : actions)
    {
        action.act();
        ASSERT_TRUE (handledSoFar()) << "Plovex's window stopped answering after " << action.what;
        EXPECT_TRUE (hostHasKeyboard()) << "the keyboard left the host after " << action.what;
        Screen::focus (hostFocus); // the next action starts from the host again
        ASSERT_TRUE (settleUntil ([&] { return Screen::focusedWindow() == hostFocus; }));
    }

    // Keys Plovex does not use reach the host.
    frame->keys.clear();
    Screen::type ({ "space" });
    EXPECT_TRUE (settleUntil ([&] { return frame->keys.contains (juce::KeyPress (juce::KeyPress::spaceKey)); }))
        << "space did not reach the host";
}

TEST_P (KeyboardStaysWithTheHost, SaveForTheTypedValueFieldWhichGivesItBack)
{
    // "Input gain" at -6 dB: the VST3's parameter runs along the knob's taper, the
    // LV2's control port in decibels from -144 to 0.
    const float minus6dB = GetParam() == Format::lv2 ? 138.0f / 144.0f : 0.8888889f;
    const auto isMinus6dB = [&] { return std::abs (inputGain() - minus6dB) < 1.0e-4f; };
    ASSERT_FALSE (isMinus6dB());

    // A right click on the input knob opens the field, which has the keyboard.
    Screen::click (x (152), y (125), 3);
    ASSERT_TRUE (settleUntil ([&] { return plovexHasKeyboard(); })) << "the typed-value field does not have the keyboard";

    Screen::type ({ "minus", "6", "Return" });
    EXPECT_TRUE (settleUntil (isMinus6dB)) << "Input gain is " << inputGain();
    EXPECT_TRUE (settleUntil ([&] { return hostHasKeyboard(); })) << "Enter did not give the keyboard back";

    // Escape closes it without a change, and gives the keyboard back too.
    Screen::click (x (152), y (125), 3);
    ASSERT_TRUE (settleUntil ([&] { return plovexHasKeyboard(); })) << "the field did not open again";
    Screen::type ({ "1", "2", "Escape" });
    EXPECT_TRUE (settleUntil ([&] { return hostHasKeyboard(); })) << "Escape did not give the keyboard back";
    EXPECT_TRUE (isMinus6dB()) << "Input gain is " << inputGain();

    // A click elsewhere in Plovex's window closes it as well.
    Screen::click (x (152), y (125), 3);
    ASSERT_TRUE (settleUntil ([&] { return plovexHasKeyboard(); })) << "the field did not open a third time";
    Screen::click (x (350), y (20), 1);
    EXPECT_TRUE (settleUntil ([&] { return hostHasKeyboard(); })) << "a click elsewhere did not give the keyboard back";
    EXPECT_TRUE (isMinus6dB()) << "Input gain is " << inputGain();
}

// A preset is named as the user names it: "Save As..." and "Rename..." chosen from
// the preset menu with the mouse, the name typed on the keyboard into the dialog over
// the window, which has the keyboard while it is open and gives it back.
TEST_P (KeyboardStaysWithTheHost, APresetIsNamedByTypingItsName)
{
    namespace Layout = QLM::Plovex::Layout;
    const auto folder = QLM::Plovex::userPresetFolder();
    folder.deleteRecursively();
    const auto presetNames = [&] {
        juce::StringArray names;
        for (const auto& entry : QLM::UserPresetStore (folder).list())
            names.add (entry.name);
        return names;
    };

    // The preset menu's items from its foot: Delete, Rename..., Save As...
    const auto chooseFromPresetMenu = [&] (int itemFromFoot) {
        Screen::click (x (Layout::presetFieldBounds.getCentreX()), y (Layout::presetFieldBounds.getCentreY()), 1);
        std::vector<Screen::Area> menus;
        if (! settleUntil ([&] { menus = Screen::floatingWindows(); return menus.size() == 1; }))
        {
            ADD_FAILURE() << menus.size() << " floating windows";
            for (const auto& m : menus)
                ADD_FAILURE() << m.x << "," << m.y << " " << m.width << "x" << m.height;
            return false;
        }

        // The framework's menu items are 22 pixels high at 100 %, inside a 2-pixel border.
        // The hand goes down to the item at a hand's pace: the menu takes no button's
        // release in its first quarter of a second (that of the click that opened it).
        const auto& menu = menus.front();
        const int itemX = menu.x + menu.width / 2, itemY = menu.y + menu.height - 2 - 22 * itemFromFoot - 11;
        const int fromX = x (Layout::presetFieldBounds.getCentreX()), fromY = y (Layout::presetFieldBounds.getCentreY());
        for (int step = 1; step <= 8; ++step)
        {
            Screen::moveTo (fromX + (itemX - fromX) * step / 8, fromY + (itemY - fromY) * step / 8);
            turn();
            turn();
        }
        Screen::click (itemX, itemY, 1);
        return settleUntil ([&] { return Screen::floatingWindows().empty(); });
    };

    ASSERT_TRUE (chooseFromPresetMenu (2)) << "Save As... was not chosen from the preset menu";
    ASSERT_TRUE (settleUntil ([&] { return plovexHasKeyboard(); })) << "the name dialog does not have the keyboard";
    Screen::typeText ("My Vox");
    Screen::type ({ "Return" });
    EXPECT_TRUE (settleUntil ([&] { return presetNames() == juce::StringArray { "My Vox" }; }))
        << "saved: " << presetNames().joinIntoString (", ");
    EXPECT_TRUE (settleUntil ([&] { return hostHasKeyboard(); })) << "the keyboard did not go back to the host";

    // Rename...: the field holds the old name, selected, so typing replaces it.
    ASSERT_TRUE (chooseFromPresetMenu (1)) << "Rename... was not chosen from the preset menu";
    ASSERT_TRUE (settleUntil ([&] { return plovexHasKeyboard(); })) << "the rename dialog does not have the keyboard";
    Screen::typeText ("Lead Vox");
    Screen::type ({ "Return" });
    EXPECT_TRUE (settleUntil ([&] { return presetNames() == juce::StringArray { "Lead Vox" }; }))
        << "after renaming: " << presetNames().joinIntoString (", ");
    EXPECT_TRUE (settleUntil ([&] { return hostHasKeyboard(); })) << "the keyboard did not go back to the host";

    // Escape leaves the name as it was.
    ASSERT_TRUE (chooseFromPresetMenu (1)) << "Rename... was not chosen a second time";
    ASSERT_TRUE (settleUntil ([&] { return plovexHasKeyboard(); }));
    Screen::typeText ("Other");
    Screen::type ({ "Escape" });
    EXPECT_TRUE (settleUntil ([&] { return hostHasKeyboard(); })) << "Escape did not give the keyboard back";
    EXPECT_EQ (presetNames(), juce::StringArray { "Lead Vox" });
    folder.deleteRecursively();
}

INSTANTIATE_TEST_SUITE_P (Formats, KeyboardStaysWithTheHost, testing::Values (Format::vst3, Format::lv2), formatName);
