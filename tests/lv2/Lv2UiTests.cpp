// The LV2's window as a host without the plug-in's own code embeds it: loaded from
// the bundle's binary, put inside a window of the host's (ui:parent), driven by
// the host's idle calls, and speaking to the plug-in only through the port
// protocol: port events in, port writes inside touch gestures out, its size
// through ui:resize.
//
// Every step waits for what it needs to have happened (the window drawn, a write
// or a message received, the window gone), with a deadline only a fault reaches.

#include "hosting/Screen.h"
#include "lv2/PlovexPorts.h"
#include "support/WaitUntil.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <lv2/options/options.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>
#include <lv2/atom/atom.h>

#include <gtest/gtest.h>

#include "Lv2TestHost.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <utility>

using namespace QLM::Test;
namespace Ports = QLM::Plovex::Lv2;

namespace
{
// The window reads and writes the user's settings: a home of this process's own,
// before anything asks for it.
const bool displayReady = [] {
    static const juce::TemporaryFile home;
    home.getFile().createDirectory();
    setenv ("HOME", home.getFile().getFullPathName().toRawUTF8(), 1);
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

/** The pixels of a capture that lie in `part` (of the screen). */
Screen::Pixels partOf (const Screen::Pixels& pixels, Screen::Area part)
{
    Screen::Pixels result;
    const int left = std::max (part.x, pixels.area.x), top = std::max (part.y, pixels.area.y);
    const int right = std::min (part.x + part.width, pixels.area.x + pixels.area.width);
    const int bottom = std::min (part.y + part.height, pixels.area.y + pixels.area.height);

    if (right <= left || bottom <= top)
        return result;

    result.area = { left, top, right - left, bottom - top };
    result.argb.reserve ((size_t) (result.area.width * result.area.height));

    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            result.argb.push_back (pixels.argb[(size_t) ((y - pixels.area.y) * pixels.area.width + (x - pixels.area.x))]);

    return result;
}

/** The host's side of one window: the parent it embeds into, the features it
    offers, and what the window told it. */
class UiHost
{
public:
    struct Write { uint32_t port; float value; };

    /** `shared`: the URID map of a plug-in instance the window is to talk to. */
    explicit UiHost (float scaleFactor = 0.0f, bool embedded = true, UridMap* shared = nullptr)
        : urids (shared != nullptr ? *shared : ownUrids)
    {
        library.open (juce::File (PLOVEX_LV2_BUNDLE).getChildFile ("libPlovex.so").getFullPathName());
        auto* entry = (const LV2UI_Descriptor* (*) (uint32_t)) library.getFunction ("lv2ui_descriptor");
        descriptor = entry != nullptr ? entry (0) : nullptr;

        if (descriptor == nullptr)
            return;

        parent.setOpaque (true);
        parent.setBounds (firstBounds);
        parent.addToDesktop (0);
        parent.setVisible (true);

        // The host's window is on screen before it takes the plug-in's.
        const bool parentShown = runUntil ([this] { return showsTheParentAlone(); });

        scale = scaleFactor;
        options.push_back ({ LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_UI__scaleFactor), sizeof (float), urids.map (LV2_ATOM__Float), &scale });
        if (scaleFactor <= 0.0f)
            options.pop_back();
        options.push_back ({ LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr });

        resize.handle = this;
        resize.ui_resize = [] (LV2UI_Feature_Handle self, int width, int height) {
            auto& host = *static_cast<UiHost*> (self);
            host.requestedSizes.push_back ({ width, height });

            // The host's window takes the size, and draws itself all over again: the
            // framework's repaint from a resize covers only the size its window had.
            host.parent.setSize (width, height);
            host.parent.repaint();
            return 0;
        };
        touch.handle = this;
        touch.touch = [] (LV2UI_Feature_Handle self, uint32_t port, bool grabbed) {
            static_cast<UiHost*> (self)->events.add ((grabbed ? "touch " : "release ") + juce::String (port));
        };

        featureStorage = { { embedded ? LV2_UI__parent : LV2_UI__touch, embedded ? (void*) parent.getWindowHandle() : &touch },
                           { LV2_UI__resize, &resize },
                           { LV2_UI__touch, &touch },
                           { LV2_URID__map, &urids.mapFeature },
                           { LV2_OPTIONS__options, options.data() },
                           { LV2_UI__idleInterface, nullptr } };

        for (auto& f : featureStorage)
            features.push_back (&f);
        features.push_back (nullptr);

        handle = descriptor->instantiate (
            descriptor, PLOVEX_LV2_URI, PLOVEX_LV2_BUNDLE,
            [] (LV2UI_Controller self, uint32_t port, uint32_t size, uint32_t protocol, const void* buffer) {
                auto& host = *static_cast<UiHost*> (self);
                if (protocol == 0 && size == sizeof (float))
                {
                    host.writes.push_back ({ port, *static_cast<const float*> (buffer) });
                    host.events.add ("write " + juce::String (port));
                }
                else if (protocol == host.urids.map (LV2_ATOM__eventTransfer) && port == Ports::slotsIn && buffer != nullptr)
                {
                    const auto* bytes = static_cast<const uint8_t*> (buffer);
                    host.atomWrites.emplace_back (bytes, bytes + size);
                }
            },
            this, &widget, features.data());

        if (handle == nullptr)
            return;

        show = static_cast<const LV2UI_Show_Interface*> (descriptor->extension_data (LV2_UI__showInterface));
        idle = static_cast<const LV2UI_Idle_Interface*> (descriptor->extension_data (LV2_UI__idleInterface));
        optionsInterface = static_cast<const LV2_Options_Interface*> (descriptor->extension_data (LV2_OPTIONS__interface));

        // Embedded, the window has drawn itself inside the host's; on its own it waits
        // to be shown, and the host's window has taken the size it asked for.
        opened = parentShown
                 && (embedded ? waitForPicture (area(), nullptr, [this] (const Screen::Pixels& now) { return coversTheParent (now); })
                              : runUntil ([this] { return showsTheParentAlone(); }));
    }

    ~UiHost()
    {
        // The window is gone after its cleanup: no idle call reaches it after, and the
        // host's window shows again where it was.
        if (handle != nullptr)
        {
            descriptor->cleanup (std::exchange (handle, nullptr));
            EXPECT_TRUE (runUntil ([this] { return showsTheParentAlone(); })) << "the window left the screen at its cleanup";
        }
    }

    /** Whether the window opened: made, with its idle interface, and on screen (on its
        own, once shown). */
    bool isValid() const noexcept { return handle != nullptr && idle != nullptr && opened; }

    /** One turn of a host's UI thread: the window's idle call, then the host's own
        messages for a moment. */
    void turn()
    {
        if (handle != nullptr && idle != nullptr)
            idle->idle (handle);

        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }

    /** Turns the host's loop until `condition` holds; false if it still did not by the deadline. */
    bool runUntil (const std::function<bool()>& condition, std::chrono::milliseconds deadline = eventDeadline)
    {
        return waitUntil (condition, deadline, [this] { turn(); });
    }

    /** Turns the host's loop until the screen's picture of `where` has settled: not one
        colour (nothing drawn there yet), holding `wanted` where given, and the same at
        two looks a while apart, longer than two of the editor's timer ticks (41 ms):
        time for the window to take its messages, repaint, and show the result. The
        picture goes to `picture`. */
    bool waitForPicture (Screen::Area where, Screen::Pixels* picture = nullptr,
                         const std::function<bool (const Screen::Pixels&)>& wanted = {})
    {
        Screen::Pixels last;
        const bool settled = waitUntil (
            [&] {
                auto now = Screen::capture (where);
                const bool same = ! Screen::isOneColour (now) && (! wanted || wanted (now)) && now.argb == last.argb;
                last = std::move (now);
                return same;
            },
            eventDeadline, [this] { turnFor (std::chrono::milliseconds (100)); });

        if (picture != nullptr)
            *picture = std::move (last);

        return settled;
    }

    /** Where the host's window is on screen: the window's place, at the size it asked for. */
    Screen::Area area() const
    {
        const auto bounds = parent.getScreenBounds();
        return { bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight() };
    }

    void portEvent (uint32_t port, float value)
    {
        descriptor->port_event (handle, port, sizeof (float), 0, &value);
    }

    void atomEvent (uint32_t port, const std::vector<uint8_t>& atom)
    {
        descriptor->port_event (handle, port, (uint32_t) atom.size(), urids.map (LV2_ATOM__eventTransfer), atom.data());
    }

    void setScale (float newScale)
    {
        scale = newScale;
        const LV2_Options_Option list[] = { { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_UI__scaleFactor), sizeof (float),
                                              urids.map (LV2_ATOM__Float), &scale },
                                            { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr } };
        optionsInterface->set (handle, list);
    }

    std::pair<int, int> lastRequestedSize() const
    {
        return requestedSizes.empty() ? std::pair<int, int> { 0, 0 } : requestedSizes.back();
    }

    struct Parent : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgrey); }
    } parent;

    std::vector<Write> writes;
    std::vector<std::vector<uint8_t>> atomWrites; // events for the plug-in's slots port
    juce::StringArray events;
    std::vector<std::pair<int, int>> requestedSizes;
    const LV2UI_Show_Interface* show = nullptr;
    LV2UI_Handle handle = nullptr;
    LV2UI_Widget widget = nullptr;

private:
    /** The host's window before the plug-in's window resizes it. */
    static inline const juce::Rectangle<int> firstBounds { 0, 0, 400, 100 };

    /** Turns the loop for a while: the pace of looks at a picture that is to settle. */
    void turnFor (std::chrono::milliseconds interval)
    {
        const auto end = std::chrono::steady_clock::now() + interval;

        do
            turn();
        while (std::chrono::steady_clock::now() < end);
    }

    /** The host's window on screen with nothing over it: its grey, all over. */
    bool showsTheParentAlone() const
    {
        const auto pixels = Screen::capture (area());
        const auto fill = juce::Colours::darkgrey.getARGB();
        return ! pixels.argb.empty() && std::all_of (pixels.argb.begin(), pixels.argb.end(), [fill] (std::uint32_t argb) {
            int distance = 0;
            for (const int shift : { 16, 8, 0 })
                distance += std::abs ((int) ((argb >> shift) & 0xffu) - (int) ((fill >> shift) & 0xffu));
            return distance <= 24;
        });
    }

    /** Whether a picture of the host's window shows the plug-in's drawn over all of it:
        until it is, where the host's window first lay and below that each show one
        colour (the host's grey, or the empty screen before the host's window grew). */
    bool coversTheParent (const Screen::Pixels& pixels) const
    {
        const auto whole = area();
        const Screen::Area first { whole.x, whole.y, firstBounds.getWidth(), firstBounds.getHeight() };
        const Screen::Area below { whole.x, whole.y + first.height, whole.width, whole.height - first.height };
        return ! Screen::isOneColour (partOf (pixels, first)) && ! Screen::isOneColour (partOf (pixels, below));
    }

    juce::DynamicLibrary library;
    const LV2UI_Descriptor* descriptor = nullptr;
    const LV2UI_Idle_Interface* idle = nullptr;
    const LV2_Options_Interface* optionsInterface = nullptr;
    UridMap ownUrids;
    UridMap& urids;
    float scale = 1.0f;
    bool opened = false;
    std::vector<LV2_Options_Option> options;
    LV2UI_Resize resize {};
    LV2UI_Touch touch {};
    std::vector<LV2_Feature> featureStorage;
    std::vector<const LV2_Feature*> features;
};

struct Lv2Window : testing::Test
{
    void SetUp() override
    {
        ASSERT_TRUE (displayReady);
        chooseSize (nullptr);
    }

    void TearDown() override { chooseSize (nullptr); }
};

} // namespace

TEST_F (Lv2Window, AsksTheHostForItsSizeAtEveryScale)
{
    struct Case { const char* size; float hostScale; int width, height; };
    const Case cases[] = { { nullptr, 0.0f, 1280, 269 }, { "xl", 0.0f, 1920, 404 }, { nullptr, 1.5f, 1920, 404 },
                           { "xs", 2.0f, 2048, 430 } };

    for (const auto& c : cases)
    {
        chooseSize (c.size);
        UiHost host (c.hostScale);
        ASSERT_TRUE (host.isValid());
        host.runUntil ([&] {
            const auto [width, height] = host.lastRequestedSize();
            return std::abs (width - c.width) <= 1 && std::abs (height - c.height) <= 1;
        });
        const auto [width, height] = host.lastRequestedSize();
        EXPECT_NEAR (width, c.width, 1) << (c.size != nullptr ? c.size : "no size chosen") << " at " << c.hostScale;
        EXPECT_NEAR (height, c.height, 1) << (c.size != nullptr ? c.size : "no size chosen") << " at " << c.hostScale;
    }

    // The host's scale changing while the window is open.
    chooseSize (nullptr);
    UiHost host;
    ASSERT_TRUE (host.isValid());
    host.setScale (2.0f);
    host.runUntil ([&] { return host.lastRequestedSize() == std::pair<int, int> { 2560, 538 }; });
    EXPECT_EQ (host.lastRequestedSize(), (std::pair<int, int> { 2560, 538 }));
}

TEST_F (Lv2Window, ShowsTheHostsValuesAndSendsNoneBack)
{
    UiHost host;
    ASSERT_TRUE (host.isValid());

    // The host tells the window every control port's value when it opens.
    for (int i = 0; i < QLM::Plovex::Parameter::count; ++i)
        host.portEvent (Ports::portOf (i), i == QLM::Plovex::Parameter::ratio ? 1.0f : 0.0f);
    ASSERT_TRUE (host.waitForPicture (host.area())) << "the window shows the host's values";

    struct Case { const char* what; uint32_t port; float from, to; Screen::Area area; };
    const Case cases[] = { { "Mix", Ports::portOf (QLM::Plovex::Parameter::mix), 100.0f, 0.0f, { 1155, 69, 95, 95 } },
                           { "Input gain", Ports::portOf (QLM::Plovex::Parameter::inputGain), -24.03f, 0.0f, { 77, 50, 150, 150 } },
                           { "Power", Ports::portOf (QLM::Plovex::Parameter::power), 1.0f, 0.0f, { 23, 43, 32, 32 } },
                           { "Ratio", Ports::portOf (QLM::Plovex::Parameter::ratio), 1.0f, 5.0f, { 441, 73, 32, 102 } } };

    for (const auto& c : cases)
    {
        // The picture the control settles on at the first value, then a change from it
        // at the second (a knob's pointer is a small part of its picture).
        host.portEvent (c.port, c.from);
        Screen::Pixels before;
        ASSERT_TRUE (host.waitForPicture (c.area, &before)) << c.what << "'s control was never drawn";
        host.portEvent (c.port, c.to);
        EXPECT_TRUE (host.runUntil ([&] { return differingShare (before, Screen::capture (c.area)) > 0.004; }))
            << c.what << " moved its control";
    }

    // Once the window has drawn the last of them.
    host.waitForPicture (host.area());
    EXPECT_TRUE (host.writes.empty()) << host.events.joinIntoString (", ");
}

TEST_F (Lv2Window, AControlTheUserMovesGoesToTheHostInsideATouch)
{
    const Screen::Area powerSwitch { 23, 43, 32, 32 }, inputKnob { 77, 50, 150, 150 };
    UiHost host;
    ASSERT_TRUE (host.isValid());
    host.portEvent (Ports::portOf (QLM::Plovex::Parameter::power), 1.0f);
    ASSERT_TRUE (host.waitForPicture (powerSwitch)) << "the Power switch was never drawn";

    // A click on the Power switch turns it off: one port write, inside a touch (its
    // release is the last thing the click sends, and the switch then shows it).
    const auto power = Ports::portOf (QLM::Plovex::Parameter::power);
    Screen::click (39, 59, 1);
    host.runUntil ([&] { return host.events.contains ("release " + juce::String (power)); });
    host.waitForPicture (powerSwitch);

    ASSERT_EQ (host.writes.size(), 1u) << host.events.joinIntoString (", ");
    EXPECT_EQ (host.writes[0].port, power);
    EXPECT_EQ (host.writes[0].value, 0.0f);
    EXPECT_EQ (host.events.joinIntoString (", "), "touch " + juce::String (power) + ", write " + juce::String (power) + ", release "
                                                      + juce::String (power));

    // The host echoes the value back: nothing more is sent, once the window has shown it.
    host.portEvent (power, 0.0f);
    host.waitForPicture (powerSwitch);
    EXPECT_EQ (host.writes.size(), 1u);

    // A wheel notch on the input knob: up to the next whole decibel (from its
    // default, -24.03 dB), written in the port's unit.
    host.writes.clear();
    Screen::click (152, 125, 4);
    host.runUntil ([&] { return ! host.writes.empty(); });
    host.waitForPicture (inputKnob);
    ASSERT_EQ (host.writes.size(), 1u) << host.events.joinIntoString (", ");
    EXPECT_EQ (host.writes[0].port, Ports::portOf (QLM::Plovex::Parameter::inputGain));
    EXPECT_NEAR (host.writes[0].value, -23.0f, 1.0e-4f);
}

TEST_F (Lv2Window, NeedleFollowsTheNeedlePort)
{
    UiHost host;
    ASSERT_TRUE (host.isValid());
    const Screen::Area needle { 912, 50, 171, 75 };

    host.portEvent (Ports::needle, 0.1f);
    Screen::Pixels low;
    ASSERT_TRUE (host.waitForPicture (needle, &low)) << "the meter was never drawn";

    host.portEvent (Ports::needle, 0.9f);
    EXPECT_TRUE (host.runUntil ([&] { return differingShare (low, Screen::capture (needle)) > 0.01; }));
}

TEST_F (Lv2Window, AWindowOfItsOwnWhereTheHostGivesNoParent)
{
    // A host that embeds nothing shows and hides the window through the show
    // interface; the window is then a top-level window of its own.
    UiHost host (0.0f, false);
    ASSERT_TRUE (host.isValid());
    ASSERT_NE (host.show, nullptr);
    EXPECT_EQ (host.widget, nullptr);

    const Screen::Area screen { 0, 0, 1600, 900 };
    const auto hidden = Screen::capture (screen);
    const auto onScreen = [&] (const Screen::Pixels& now) { return differingShare (hidden, now) > 0.05; };

    EXPECT_EQ (host.show->show (host.handle), 0);
    Screen::Pixels shown;
    ASSERT_TRUE (host.waitForPicture (screen, &shown, onScreen)) << "the window came on screen";

    EXPECT_EQ (host.show->hide (host.handle), 0);
    EXPECT_TRUE (host.runUntil ([&] { return differingShare (shown, Screen::capture (screen)) > 0.05; }))
        << "the window was on screen, then not";

    EXPECT_EQ (host.show->show (host.handle), 0);
    EXPECT_TRUE (host.runUntil ([&] { return onScreen (Screen::capture (screen)); })) << "and on screen again";
}

TEST_F (Lv2Window, ComparesAAndBThroughThePluginWhichKeepsThem)
{
    // The window and a plug-in instance, with the host between them as a host is:
    // the window's writes go to the plug-in's ports at the next run, the plug-in's
    // messages to the window after it.
    Lv2World world;
    Lv2Instance plugin (world);
    auto host = std::make_unique<UiHost> (0.0f, true, &world.urids);
    ASSERT_TRUE (host->isValid() && plugin.isValid());

    // Each exchange ends once the window has drawn what it was told.
    const auto exchange = [&] {
        for (const auto& write : host->writes)
            plugin.port (write.port) = write.value;
        for (const auto& atom : host->atomWrites)
            plugin.sendEvent (atom.data(), (uint32_t) atom.size());
        host->writes.clear();
        host->atomWrites.clear();
        plugin.run (64);
        for (const auto& event : plugin.receivedEvents())
            host->atomEvent (Ports::slotsOut, event);
        EXPECT_TRUE (host->waitForPicture (host->area())) << "the window drew what it was told";
    };

    const auto mix = Ports::portOf (QLM::Plovex::Parameter::mix);
    const Screen::Area compareSwitch { 748, 244, 52, 21 };
    const auto mixWrites = [&] {
        std::vector<float> values;
        for (const auto& write : host->writes)
            if (write.port == mix)
                values.push_back (write.value);
        return values;
    };

    // Until the plug-in has answered, no A|B (in the window, which is on screen): a B
    // kept in the window alone would be lost.
    EXPECT_TRUE (Screen::isOneColour (Screen::capture (compareSwitch)));
    ASSERT_TRUE (host->runUntil ([&] { return ! host->atomWrites.empty(); })) << "the window asks the plug-in for its slots";
    exchange();
    EXPECT_TRUE (host->waitForPicture (compareSwitch)) << "the switch, once the plug-in answered";

    // The host moves Mix to 25 % on A; a click on B brings B's 100 %, and the window
    // tells the plug-in its slots.
    plugin.port (mix) = 25.0f;
    host->portEvent (mix, 25.0f);
    exchange();
    Screen::click (compareSwitch.x + 39, compareSwitch.y + 10, 1);
    host->runUntil ([&] { return ! mixWrites().empty() && ! host->atomWrites.empty(); });
    host->waitForPicture (compareSwitch);
    EXPECT_EQ (mixWrites(), std::vector<float> { 100.0f });
    exchange();

    // The plug-in holds A aside, so the host's save has both.
    const auto saved = juce::String::fromUTF8 (static_cast<const char*> (plugin.storedState().getData()) + 8);
    EXPECT_TRUE (saved.contains ("<COMPARE active=\"B\"><SLOT name=\"A\">")) << saved;
    EXPECT_TRUE (saved.fromFirstOccurrenceOf ("<COMPARE", false, false).contains ("<PARAM id=\"Mix\" value=\"0.25\"/>")) << saved;

    // The window closes and opens again: it is told B, and A's half brings back 25 %.
    host.reset();
    host = std::make_unique<UiHost> (0.0f, true, &world.urids);
    ASSERT_TRUE (host->isValid());
    host->portEvent (mix, 100.0f);
    exchange();
    exchange();
    ASSERT_TRUE (host->waitForPicture (compareSwitch)) << "the switch, once the plug-in answered the window opened again";
    Screen::click (compareSwitch.x + 13, compareSwitch.y + 10, 1);
    host->runUntil ([&] { return ! mixWrites().empty(); });
    host->waitForPicture (compareSwitch);
    EXPECT_EQ (mixWrites(), std::vector<float> { 25.0f });
}
