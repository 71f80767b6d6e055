// The built Standalone program, started as a user starts it (a fresh home, under the
// test's display): against a private JACK server its ports appear under the buses'
// names, a signal played into its input comes out processed, and a key on its
// sidechain compresses the output as Plovex's own engine does; without any server it
// still starts and shows its window; SIGTERM and the window's close button end it
// cleanly with its state saved; its Options menu opens the audio settings (the
// manual's screenshot of them is taken here).

#include "ChildProgram.h"
#include "JackServer.h"
#include "JackTestClient.h"
#include "hosting/Screen.h"
#include "support/WaitUntil.h"

#include "product/PlovexLayout.h"
#include "product/PlovexParameters.h"
#include "product/PlovexProcessor.h"
#include "support/BusLayouts.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <functional>
#include <memory>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace
{
using QLM::Test::ChildProgram;
using QLM::Test::JackServer;
using QLM::Test::JackTestClient;
using QLM::Test::waitUntil;
using namespace std::chrono_literals;

constexpr float signalAmplitude = 0.25f; // -12 dBFS
constexpr float signalFrequency = 1000.0f;
constexpr float keyAmplitude = 0.9f;
constexpr float keyFrequency = 100.0f;

/** Plovex's state with "External Sidechain" on and everything else at its default. */
juce::MemoryBlock externalSidechainState()
{
    QLM::PlovexProcessor plovex;
    plovex.setParameterValue (QLM::Plovex::Parameter::externalSidechain, 1.0f);
    juce::MemoryBlock state;
    plovex.getStateInformation (state);
    return state;
}

/** What Plovex itself makes of the test's signal and key, run here at the server's
    rate and block size: the output's level in dB after it has settled. */
double referenceOutputDecibels (const juce::MemoryBlock& state, float key)
{
    QLM::PlovexProcessor plovex;
    plovex.setBusesLayout (QLM::Test::layoutOf (2, 2, 2));
    plovex.setStateInformation (state.getData(), (int) state.getSize());
    plovex.prepareToPlay (JackServer::sampleRate, JackServer::blockSize);

    juce::AudioBuffer<float> buffer (4, JackServer::blockSize);
    juce::MidiBuffer midi;
    const auto rate = JackServer::sampleRate;
    const int settle = (int) (2.0 * rate), measure = (int) rate;
    double sum = 0.0;
    long n = 0;

    for (long start = 0; start < settle + measure; start += JackServer::blockSize)
    {
        for (int s = 0; s < JackServer::blockSize; ++s)
        {
            const double t = (double) (start + s) / rate;
            const auto main = signalAmplitude * (float) std::sin (juce::MathConstants<double>::twoPi * signalFrequency * t);
            const auto keyed = key * (float) std::sin (juce::MathConstants<double>::twoPi * keyFrequency * t);
            buffer.setSample (0, s, main);
            buffer.setSample (1, s, main);
            buffer.setSample (2, s, keyed);
            buffer.setSample (3, s, keyed);
        }

        plovex.processBlock (buffer, midi);

        if (start >= settle)
            for (int s = 0; s < JackServer::blockSize; ++s, ++n)
                sum += (double) buffer.getSample (0, s) * buffer.getSample (0, s);
    }

    return juce::Decibels::gainToDecibels (std::sqrt (sum / (double) n));
}

/** The program in a home of its own, with the settings a test writes beforehand. */
class StandaloneProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        home.getFile().createDirectory();
        ASSERT_TRUE (juce::File (PLOVEX_STANDALONE_BINARY).existsAsFile()) << PLOVEX_STANDALONE_BINARY;
    }

    void TearDown() override
    {
        if (::testing::Test::HasFailure())
            std::cerr << "The program's output:\n" << outputFile().loadFileAsString() << std::endl;

        program.reset();
        home.getFile().deleteRecursively();
    }

    juce::File settingsFile() const { return home.getFile().getChildFile (".config/Plovex.settings"); }
    juce::File outputFile() const { return home.getFile().getChildFile ("output.txt"); }
    juce::File dataHome() const { return home.getFile().getChildFile (".local/share"); }

    std::unique_ptr<juce::PropertiesFile> settings() const
    {
        settingsFile().getParentDirectory().createDirectory();
        return std::make_unique<juce::PropertiesFile> (settingsFile(), juce::PropertiesFile::Options());
    }

    void start (const juce::String& serverName)
    {
        program = std::make_unique<ChildProgram> (
            juce::StringArray { PLOVEX_STANDALONE_BINARY },
            juce::StringArray { "HOME=" + home.getFile().getFullPathName(),
                                "XDG_DATA_HOME=" + dataHome().getFullPathName(), "JACK_DEFAULT_SERVER=" + serverName,
                                "JACK_NO_AUDIO_RESERVATION=1" },
            outputFile());
    }

    /** Ends the program with SIGTERM as a session does; true when it ended by itself with status 0. */
    bool endsCleanlyOn (int signal)
    {
        const int status = program->signalAndWait (signal, 15000);
        return status != -1 && WIFEXITED (status) && WEXITSTATUS (status) == 0;
    }

    const juce::TemporaryFile home;
    std::unique_ptr<ChildProgram> program;
};

//==============================================================================
TEST_F (StandaloneProgram, OnAJackServerItsPortsAreTheBusesAndTheSidechainKeysTheCompressor)
{
    JackServer server;
    ASSERT_TRUE (server.isRunning()) << server.getOutput();

    // The input unmuted and "External Sidechain" on; no audio settings: the first start.
    const auto state = externalSidechainState();
    {
        auto file = settings();
        file->setValue ("shouldMuteInput", false);
        file->setValue ("filterState", state.toBase64Encoding());
        ASSERT_TRUE (file->save());
    }

    start (server.getName());

    JackTestClient test ({ "signal L", "signal R", "key L", "key R" }, { "return L", "return R" });
    ASSERT_TRUE (test.isConnected());
    ASSERT_TRUE (test.waitForPort ("Plovex:Output R", 60000)) << "the program never joined the server";

    EXPECT_EQ (test.portsOf ("Plovex"), (juce::StringArray { "Plovex:Input L", "Plovex:Input R", "Plovex:Sidechain L",
                                                             "Plovex:Sidechain R", "Plovex:Output L", "Plovex:Output R" }));
    // The main buses are wired to the machine's ports once the client is in the graph.
    EXPECT_TRUE (test.waitForConnection ("Plovex:Input L", "system:capture_1"));
    EXPECT_TRUE (test.waitForConnection ("Plovex:Output R", "system:playback_2"));
    EXPECT_FALSE (test.areConnected ("Plovex:Sidechain L", "system:capture_1"));

    // Wired in the patchbay: the test's signal into Input, its key into Sidechain.
    ASSERT_TRUE (test.connect (test.fullName ("signal L"), "Plovex:Input L"));
    ASSERT_TRUE (test.connect (test.fullName ("signal R"), "Plovex:Input R"));
    ASSERT_TRUE (test.connect (test.fullName ("key L"), "Plovex:Sidechain L"));
    ASSERT_TRUE (test.connect (test.fullName ("key R"), "Plovex:Sidechain R"));
    ASSERT_TRUE (test.connect ("Plovex:Output L", test.fullName ("return L")));
    ASSERT_TRUE (test.connect ("Plovex:Output R", test.fullName ("return R")));

    const auto measure = [&test] {
        // The compressor settles over two seconds of the signal, as in
        // referenceOutputDecibels: two seconds of the server's time, recorded and let go.
        EXPECT_TRUE (test.record (2.0));
        EXPECT_TRUE (test.record (1.0));
        return std::make_pair (test.rmsDecibels (0), test.rmsDecibels (1));
    };

    test.setSource (0, signalAmplitude, signalFrequency);
    test.setSource (1, signalAmplitude, signalFrequency);
    const auto unkeyed = measure();

    test.setSource (2, keyAmplitude, keyFrequency);
    test.setSource (3, keyAmplitude, keyFrequency);
    const auto keyed = measure();

    const double expectedUnkeyed = referenceOutputDecibels (state, 0.0f);
    const double expectedKeyed = referenceOutputDecibels (state, keyAmplitude);
    const double input = juce::Decibels::gainToDecibels (signalAmplitude / std::sqrt (2.0));
    std::cerr << "input " << input << " dB; out unkeyed " << unkeyed.first << " / " << unkeyed.second
              << " dB (Plovex here: " << expectedUnkeyed << "); keyed " << keyed.first << " / " << keyed.second
              << " dB (Plovex here: " << expectedKeyed << ")" << std::endl;

    // The key must matter for this test to mean anything.
    ASSERT_LT (expectedKeyed, expectedUnkeyed - 3.0);

    // Processed as Plovex processes, on both sides; and the sidechain's key compresses.
    EXPECT_NEAR (unkeyed.first, expectedUnkeyed, 0.5);
    EXPECT_NEAR (unkeyed.second, expectedUnkeyed, 0.5);
    EXPECT_NEAR (keyed.first, expectedKeyed, 0.5);
    EXPECT_NEAR (keyed.second, expectedKeyed, 0.5);

    EXPECT_TRUE (endsCleanlyOn (SIGTERM));
    EXPECT_TRUE (test.portsOf ("Plovex").isEmpty());

    // It left its state where the next start finds it.
    auto saved = settings();
    juce::MemoryBlock savedState;
    ASSERT_TRUE (savedState.fromBase64Encoding (saved->getValue ("filterState")));
    QLM::PlovexProcessor restored;
    restored.setStateInformation (savedState.getData(), (int) savedState.getSize());
    EXPECT_EQ (restored.parameterValues[QLM::Plovex::Parameter::externalSidechain]->load(), 1.0f);
    EXPECT_FALSE (saved->getBoolValue ("shouldMuteInput", true));
}

//==============================================================================
/** The program's windows on the display, as a window manager sees them. */
class ProgramWindows
{
public:
    ProgramWindows() : display (XOpenDisplay (nullptr))
    {
        // Windows come and go while the test looks at them (menus, their shadows): an
        // error about one that has just gone is no fault.
        XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });

        // A desktop's window manager has made the protocol's names known before any
        // program starts; the framework only looks them up, so on a bare virtual display
        // the test makes them known, as the window manager would.
        if (display != nullptr)
            for (const char* name : { "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "_NET_WM_PING" })
                XInternAtom (display, name, False);
    }

    ~ProgramWindows()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    bool hasDisplay() const { return display != nullptr; }

    /** Waits for a viewable window of `pid` with this title; 0 if none came in time.
        Between looks runs `betweenLooks` (a hand on the mouse, say); without it, lets
        20 ms pass: each look walks the display's whole tree of windows, asking the
        server about each, and the program starting beside the test needs the server too. */
    Window waitFor (pid_t pid, const juce::String& title, std::chrono::milliseconds deadline,
                    const std::function<void()>& betweenLooks = {})
    {
        Window found = 0;
        waitUntil ([&] { return (found = find (DefaultRootWindow (display), pid, title)) != 0; }, deadline,
                   betweenLooks ? betweenLooks : QLM::Test::pace (20ms));
        return found;
    }

    /** The window's place on the screen. */
    QLM::Test::Screen::Area areaOf (Window window)
    {
        XWindowAttributes attributes {};
        XGetWindowAttributes (display, window, &attributes);
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates (display, window, DefaultRootWindow (display), 0, 0, &x, &y, &child);
        return { x, y, attributes.width, attributes.height };
    }

    /** What the window manager's close button sends. */
    void askToClose (Window window)
    {
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = (long) XInternAtom (display, "WM_DELETE_WINDOW", False);
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent (display, window, False, NoEventMask, &event);
        XFlush (display);
    }

    /** One small movement of a hand resting on the mouse about a point of the screen
        after a click, at a hand's pace: news from the display for the program under it. */
    void nudgePointer (int x, int y)
    {
        XWarpPointer (display, None, DefaultRootWindow (display), 0, 0, 0, 0, x + (nudges++ % 2) * 3, y);
        XFlush (display);
        std::this_thread::sleep_for (50ms);
    }

    /** Moves the pointer from one point of the screen to another in `steps` steps, as a
        hand does, taking `perStep` over each. */
    void movePointer (int fromX, int fromY, int toX, int toY, int steps, std::chrono::milliseconds perStep)
    {
        for (int step = 1; step <= steps; ++step)
        {
            XWarpPointer (display, None, DefaultRootWindow (display), 0, 0, 0, 0, fromX + (toX - fromX) * step / steps,
                          fromY + (toY - fromY) * step / steps);
            XFlush (display);
            std::this_thread::sleep_for (perStep);
        }
    }

private:
    Window find (Window parent, pid_t pid, const juce::String& title)
    {
        Window root = 0, parentOfParent = 0, *children = nullptr;
        unsigned int count = 0;

        if (XQueryTree (display, parent, &root, &parentOfParent, &children, &count) == 0)
            return 0;

        Window found = 0;

        for (unsigned int i = 0; i < count && found == 0; ++i)
            found = matches (children[i], pid, title) ? children[i] : find (children[i], pid, title);

        if (children != nullptr)
            XFree (children);

        return found;
    }

    bool matches (Window candidate, pid_t pid, const juce::String& title)
    {
        // The framework names its windows in UTF-8, which XFetchName does not read.
        XTextProperty name {};
        const bool named = XGetWMName (display, candidate, &name) != 0 && name.value != nullptr
                           && juce::String::fromUTF8 (reinterpret_cast<const char*> (name.value), (int) name.nitems) == title;

        if (name.value != nullptr)
            XFree (name.value);

        if (! named)
            return false;

        XWindowAttributes attributes {};
        XGetWindowAttributes (display, candidate, &attributes);

        if (attributes.map_state != IsViewable)
            return false;

        // The window manager's protocol: the process that owns the window.
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, remaining = 0;
        unsigned char* data = nullptr;
        bool ours = true;

        if (XGetWindowProperty (display, candidate, XInternAtom (display, "_NET_WM_PID", False), 0, 1, False,
                                XA_CARDINAL, &type, &format, &items, &remaining, &data) == Success
            && data != nullptr && items == 1)
            ours = (pid_t) *reinterpret_cast<unsigned long*> (data) == pid;

        if (data != nullptr)
            XFree (data);

        return ours;
    }

    Display* display = nullptr;
    int nudges = 0;
};

/** The whole screen as it is now. */
QLM::Test::Screen::Pixels wholeScreen()
{
    return QLM::Test::Screen::capture ({ 0, 0, 1 << 15, 1 << 15 });
}

/** Whether `now`, a capture of part of the screen, differs in more than a quarter of
    its pixels from the same part of `before`, a capture of the whole screen: a window
    there has drawn itself over what the screen showed. (The framework's windows have
    no background of their own: until they draw, the screen shows what it showed.) */
bool drawnOver (const QLM::Test::Screen::Pixels& before, const QLM::Test::Screen::Pixels& now)
{
    const auto& part = now.area;
    const auto& whole = before.area;

    if (now.argb.empty() || part.x < whole.x || part.y < whole.y || part.x + part.width > whole.x + whole.width
        || part.y + part.height > whole.y + whole.height)
        return false;

    QLM::Test::Screen::Pixels earlier;
    earlier.area = part;
    earlier.argb.reserve (now.argb.size());

    for (int y = part.y; y < part.y + part.height; ++y)
        for (int x = part.x; x < part.x + part.width; ++x)
            earlier.argb.push_back (before.argb[(size_t) ((y - whole.y) * whole.width + (x - whole.x))]);

    return QLM::Test::Screen::differingShare (earlier, now) > 0.25;
}

TEST_F (StandaloneProgram, WithoutAnyJackServerItStartsShowsItsWindowAndEndsCleanlyOnSigterm)
{
    ProgramWindows windows;
    ASSERT_TRUE (windows.hasDisplay()) << "no display: run under xvfb-run";

    start (JackServer::unusedName());
    ASSERT_NE (windows.waitFor (program->getPid(), "Plovex", 60s), 0u) << "no window";
    EXPECT_TRUE (program->isRunning());

    EXPECT_TRUE (endsCleanlyOn (SIGTERM));
    EXPECT_TRUE (settings()->getValue ("filterState").isNotEmpty()) << "the state was not saved";
}

TEST_F (StandaloneProgram, ClosingItsWindowEndsItCleanly)
{
    ProgramWindows windows;
    ASSERT_TRUE (windows.hasDisplay()) << "no display: run under xvfb-run";

    start (JackServer::unusedName());
    const auto window = windows.waitFor (program->getPid(), "Plovex", 60s);
    ASSERT_NE (window, 0u) << "no window";
    const auto area = windows.areaOf (window);

    windows.askToClose (window);

    // The framework reads the display's events when its connection has news; a message
    // it took in passing (while waiting on its own drawing) waits for the next news. On
    // a desktop the window manager and the pointer make news all the time; here, while
    // the program runs on, the hand that clicked the close button rests on the mouse
    // over the window.
    waitUntil ([&] { return ! program->isRunning(); }, 15s, [&] { windows.nudgePointer (area.x + 100, area.y + 100); });
    const int status = program->waitForExit (0);

    EXPECT_TRUE (status != -1 && WIFEXITED (status) && WEXITSTATUS (status) == 0) << "status " << status;
    EXPECT_TRUE (settings()->getValue ("filterState").isNotEmpty()) << "the state was not saved";
}

/** Saves a screenshot beside the test, and into the documentation's pictures when
    PLOVEX_SCREENSHOT_DIR names their folder. */
void saveScreenshot (const QLM::Test::Screen::Pixels& pixels, const char* name)
{
    juce::Image image (juce::Image::ARGB, pixels.area.width, pixels.area.height, false);

    for (int y = 0; y < pixels.area.height; ++y)
        for (int x = 0; x < pixels.area.width; ++x)
            image.setPixelAt (x, y, juce::Colour (pixels.argb[(size_t) (y * pixels.area.width + x)]));

    juce::Array<juce::File> folders { juce::File (PLOVEX_SCREENSHOT_BUILD_DIR) };

    if (auto* docs = std::getenv ("PLOVEX_SCREENSHOT_DIR"))
        folders.add (juce::File::getCurrentWorkingDirectory().getChildFile (docs));

    for (auto folder : folders)
    {
        folder.createDirectory();
        const auto file = folder.getChildFile (name);
        file.deleteFile();
        juce::FileOutputStream stream (file);
        juce::PNGImageFormat().writeImageToStream (image, stream);
    }
}

TEST_F (StandaloneProgram, OptionsOpensTheAudioSettingsShownOnJack)
{
    ProgramWindows windows;
    ASSERT_TRUE (windows.hasDisplay()) << "no display: run under xvfb-run";

    // For the documentation's picture the server has the name a user's has.
    JackServer server (std::getenv ("PLOVEX_SCREENSHOT_DIR") != nullptr ? "default" : "");
    ASSERT_TRUE (server.isRunning()) << server.getOutput();

    // What the screen shows before the program's window, for telling when it has drawn.
    const auto screenBeforeStart = wholeScreen();

    start (server.getName());
    const auto window = windows.waitFor (program->getPid(), "Plovex", 60s);
    ASSERT_NE (window, 0u) << "no window";

    // "Options" sits at the left of the title bar; its menu's first item opens the
    // settings. A user clicks it once it is drawn.
    const auto area = windows.areaOf (window);
    const QLM::Test::Screen::Area titleBar { area.x, area.y, area.width, 24 };
    ASSERT_TRUE (waitUntil ([&] { return drawnOver (screenBeforeStart, QLM::Test::Screen::capture (titleBar)); },
                            QLM::Test::eventDeadline, QLM::Test::pace (20ms)))
        << "the window never drew its title bar";

    const auto screenBeforeSettings = wholeScreen();
    const int optionsX = area.x + 38, optionsY = area.y + 12;
    QLM::Test::Screen::click (optionsX, optionsY, 1);

    // A click the framework took in passing waits for the display's next news (see the
    // closing test); while the menu has not come, a small movement of the hand gives it.
    std::vector<QLM::Test::Screen::Area> menus;
    ASSERT_TRUE (waitUntil ([&] { return ! (menus = QLM::Test::Screen::floatingWindows()).empty(); }, QLM::Test::eventDeadline,
                            [&] { windows.nudgePointer (optionsX, optionsY); }))
        << "the Options menu did not open";

    // The menu is the largest of the floating windows (the others are its shadow's).
    const auto menu = *std::max_element (menus.begin(), menus.end(), [] (const auto& a, const auto& b) {
        return a.width * a.height < b.width * b.height;
    });

    // The hand goes down to the item at a hand's pace: the framework's menu takes no
    // button's release in its first quarter of a second (the release of the click that
    // opened it), and nothing on the screen tells when that has passed.
    const int itemX = menu.x + 40, itemY = menu.y + 14;
    windows.movePointer (optionsX, optionsY, itemX, itemY, 8, 50ms);
    QLM::Test::Screen::click (itemX, itemY, 1);

    // As for "Options": here the menu's own timer, asking where the pointer is, can take
    // the click in passing.
    const auto dialog = windows.waitFor (program->getPid(), "Audio/MIDI Settings", 15s,
                                         [&] { windows.nudgePointer (itemX, itemY); });
    ASSERT_NE (dialog, 0u) << "no settings window";

    // The picture is taken once the window has drawn itself whole: drawn over what was
    // there before, and the same in two looks one after the other.
    QLM::Test::Screen::Pixels last;
    EXPECT_TRUE (waitUntil (
        [&] {
            auto now = QLM::Test::Screen::capture (windows.areaOf (dialog));
            const bool whole = drawnOver (screenBeforeSettings, now) && QLM::Test::Screen::differingShare (last, now) == 0.0;
            last = std::move (now);
            return whole;
        },
        QLM::Test::eventDeadline, QLM::Test::pace (100ms)))
        << "the settings window never drew itself whole";

    const auto shot = QLM::Test::Screen::capture (windows.areaOf (dialog));
    ASSERT_GT (shot.area.width, 0);
    saveScreenshot (shot, "plovex-standalone-jack.png");

    EXPECT_TRUE (endsCleanlyOn (SIGTERM));
}
// A preset is named as the user names it in the program's window: "Save As..." chosen
// from the preset menu with the mouse, the name typed on the keyboard.
TEST_F (StandaloneProgram, APresetIsNamedByTypingItsName)
{
    ProgramWindows windows;
    ASSERT_TRUE (windows.hasDisplay()) << "no display: run under xvfb-run";

    const auto screenBeforeStart = wholeScreen();
    start (JackServer::unusedName());
    const auto window = windows.waitFor (program->getPid(), "Plovex", 60s);
    ASSERT_NE (window, 0u) << "no window";

    // The plug-in's window fills the program's window below its title and message
    // bars, inside a border of a pixel or two.
    const auto area = windows.areaOf (window);
    const int border = (area.width - QLM::Plovex::Layout::designWidth) / 2;
    const int editorX = area.x + border;
    const int editorY = area.y + area.height - border - QLM::Plovex::Layout::designHeight - QLM::Plovex::Layout::bottomBarHeight;
    const auto& field = QLM::Plovex::Layout::presetFieldBounds;
    const int fieldX = editorX + field.getCentreX(), fieldY = editorY + field.getCentreY();
    ASSERT_TRUE (waitUntil ([&] { return drawnOver (screenBeforeStart, QLM::Test::Screen::capture ({ editorX + field.getX(), editorY + field.getY(), field.getWidth(), field.getHeight() })); },
                            QLM::Test::eventDeadline, QLM::Test::pace (20ms)))
        << "the window never drew its preset field";

    QLM::Test::Screen::click (fieldX, fieldY, 1);
    std::vector<QLM::Test::Screen::Area> menus;
    ASSERT_TRUE (waitUntil ([&] { return ! (menus = QLM::Test::Screen::floatingWindows()).empty(); }, QLM::Test::eventDeadline,
                            [&] { windows.nudgePointer (fieldX, fieldY); }))
        << "the preset menu did not open";
    const auto menu = *std::max_element (menus.begin(), menus.end(), [] (const auto& a, const auto& b) {
        return a.width * a.height < b.width * b.height;
    });

    // "Save As..." is the third item from the menu's foot (the framework's items are 22
    // pixels high at 100 %, inside a 2-pixel border); the hand goes there at its pace,
    // as for the Options menu.
    const int itemX = menu.x + menu.width / 2, itemY = menu.y + menu.height - 2 - 2 * 22 - 11;
    windows.movePointer (fieldX, fieldY, itemX, itemY, 8, 50ms);
    QLM::Test::Screen::click (itemX, itemY, 1);
    ASSERT_TRUE (waitUntil ([&] { return QLM::Test::Screen::floatingWindows().empty(); }, QLM::Test::eventDeadline,
                            [&] { windows.nudgePointer (itemX, itemY); }))
        << "the menu did not close on Save As...";

    QLM::Test::Screen::typeText ("My Vox");
    QLM::Test::Screen::type ({ "Return" });

    const auto saved = dataHome().getChildFile ("Quillmere/Plovex/Presets");
    EXPECT_TRUE (waitUntil ([&] { return saved.getNumberOfChildFiles (juce::File::findFiles) == 1; }, QLM::Test::eventDeadline,
                            [&] { windows.nudgePointer (itemX, itemY); }))
        << "no preset was saved";

    const auto files = saved.findChildFiles (juce::File::findFiles, false);
    ASSERT_EQ (files.size(), 1);
    EXPECT_TRUE (files[0].getFileName().startsWith ("My Vox")) << files[0].getFileName();
    EXPECT_TRUE (endsCleanlyOn (SIGTERM));
}
} // namespace
