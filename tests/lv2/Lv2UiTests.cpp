// The LV2's window as a host without the plug-in's own code embeds it: loaded from
// the bundle's binary, put inside a window of the host's (ui:parent), driven by
// the host's idle calls, and speaking to the plug-in only through the port
// protocol: port events in, port writes inside touch gestures out, its size
// through ui:resize.

#include "hosting/Screen.h"
#include "lv2/PlovexPorts.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <lv2/options/options.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>
#include <lv2/atom/atom.h>

#include <gtest/gtest.h>

#include "Lv2TestHost.h"

#include <cstdlib>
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
        parent.setBounds (0, 0, 400, 100);
        parent.addToDesktop (0);
        parent.setVisible (true);
        settle (100);

        scale = scaleFactor;
        options.push_back ({ LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_UI__scaleFactor), sizeof (float), urids.map (LV2_ATOM__Float), &scale });
        if (scaleFactor <= 0.0f)
            options.pop_back();
        options.push_back ({ LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr });

        resize.handle = this;
        resize.ui_resize = [] (LV2UI_Feature_Handle self, int width, int height) {
            auto& host = *static_cast<UiHost*> (self);
            host.requestedSizes.push_back ({ width, height });
            host.parent.setSize (width, height);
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

        if (handle != nullptr)
        {
            show = static_cast<const LV2UI_Show_Interface*> (descriptor->extension_data (LV2_UI__showInterface));
            idle = static_cast<const LV2UI_Idle_Interface*> (descriptor->extension_data (LV2_UI__idleInterface));
            optionsInterface = static_cast<const LV2_Options_Interface*> (descriptor->extension_data (LV2_OPTIONS__interface));
        }

        settle (600);
    }

    ~UiHost()
    {
        // The window is gone after its cleanup: no idle call reaches it after.
        if (handle != nullptr)
            descriptor->cleanup (std::exchange (handle, nullptr));

        settle (50);
    }

    bool isValid() const noexcept { return handle != nullptr && idle != nullptr; }

    /** Runs the host's loop and the window's idle calls, as a host's UI thread does. */
    void settle (int milliseconds)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

        do
        {
            if (handle != nullptr && idle != nullptr)
                idle->idle (handle);

            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        } while (juce::Time::getMillisecondCounter() < end);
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
    juce::DynamicLibrary library;
    const LV2UI_Descriptor* descriptor = nullptr;
    const LV2UI_Idle_Interface* idle = nullptr;
    const LV2_Options_Interface* optionsInterface = nullptr;
    UridMap ownUrids;
    UridMap& urids;
    float scale = 1.0f;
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
        const auto [width, height] = host.lastRequestedSize();
        EXPECT_NEAR (width, c.width, 1) << (c.size != nullptr ? c.size : "no size chosen") << " at " << c.hostScale;
        EXPECT_NEAR (height, c.height, 1) << (c.size != nullptr ? c.size : "no size chosen") << " at " << c.hostScale;
    }

    // The host's scale changing while the window is open.
    chooseSize (nullptr);
    UiHost host;
    host.setScale (2.0f);
    host.settle (200);
    EXPECT_EQ (host.lastRequestedSize(), (std::pair<int, int> { 2560, 538 }));
}

TEST_F (Lv2Window, ShowsTheHostsValuesAndSendsNoneBack)
{
    UiHost host;
    ASSERT_TRUE (host.isValid());

    // The host tells the window every control port's value when it opens.
    for (int i = 0; i < QLM::Plovex::Parameter::count; ++i)
        host.portEvent (Ports::portOf (i), i == QLM::Plovex::Parameter::ratio ? 1.0f : 0.0f);
    host.settle (400);

    struct Case { const char* what; uint32_t port; float from, to; Screen::Area area; };
    const Case cases[] = { { "Mix", Ports::portOf (QLM::Plovex::Parameter::mix), 100.0f, 0.0f, { 1155, 69, 95, 95 } },
                           { "Input gain", Ports::portOf (QLM::Plovex::Parameter::inputGain), -24.03f, 0.0f, { 77, 50, 150, 150 } },
                           { "Power", Ports::portOf (QLM::Plovex::Parameter::power), 1.0f, 0.0f, { 23, 43, 32, 32 } },
                           { "Ratio", Ports::portOf (QLM::Plovex::Parameter::ratio), 1.0f, 5.0f, { 441, 73, 32, 102 } } };

    for (const auto& c : cases)
    {
        host.portEvent (c.port, c.from);
        host.settle (300);
        const auto before = Screen::capture (c.area);
        host.portEvent (c.port, c.to);
        host.settle (300);
        EXPECT_GT (differingShare (before, Screen::capture (c.area)), 0.004) << c.what << " moved its control";
    }

    EXPECT_TRUE (host.writes.empty()) << host.events.joinIntoString (", ");
}

TEST_F (Lv2Window, AControlTheUserMovesGoesToTheHostInsideATouch)
{
    UiHost host;
    ASSERT_TRUE (host.isValid());
    host.portEvent (Ports::portOf (QLM::Plovex::Parameter::power), 1.0f);
    host.settle (300);

    // A click on the Power switch turns it off: one port write, inside a touch.
    Screen::click (39, 59, 1);
    host.settle (400);

    const auto power = Ports::portOf (QLM::Plovex::Parameter::power);
    ASSERT_EQ (host.writes.size(), 1u) << host.events.joinIntoString (", ");
    EXPECT_EQ (host.writes[0].port, power);
    EXPECT_EQ (host.writes[0].value, 0.0f);
    EXPECT_EQ (host.events.joinIntoString (", "), "touch " + juce::String (power) + ", write " + juce::String (power) + ", release "
                                                      + juce::String (power));

    // The host echoes the value back: nothing more is sent.
    host.portEvent (power, 0.0f);
    host.settle (200);
    EXPECT_EQ (host.writes.size(), 1u);

    // A wheel notch on the input knob: up to the next whole decibel (from its
    // default, -24.03 dB), written in the port's unit.
    host.writes.clear();
    Screen::click (152, 125, 4);
    host.settle (300);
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
    host.settle (500);
    const auto low = Screen::capture (needle);

    host.portEvent (Ports::needle, 0.9f);
    host.settle (500);
    EXPECT_GT (differingShare (low, Screen::capture (needle)), 0.01);
}

TEST_F (Lv2Window, AWindowOfItsOwnWhereTheHostGivesNoParent)
{
    // A host that embeds nothing shows and hides the window through the show
    // interface; the window is then a top-level window of its own.
    UiHost host (0.0f, false);
    ASSERT_TRUE (host.isValid());
    ASSERT_NE (host.show, nullptr);
    EXPECT_EQ (host.widget, nullptr);

    EXPECT_EQ (host.show->show (host.handle), 0);
    host.settle (500);
    const auto shown = Screen::capture ({ 0, 0, 1600, 900 });

    EXPECT_EQ (host.show->hide (host.handle), 0);
    host.settle (300);
    EXPECT_GT (differingShare (shown, Screen::capture ({ 0, 0, 1600, 900 })), 0.05) << "the window was on screen, then not";

    EXPECT_EQ (host.show->show (host.handle), 0);
    host.settle (200);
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
        host->settle (300);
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

    // Until the plug-in has answered, no A|B: a B kept in the window alone would be lost.
    EXPECT_TRUE (Screen::isOneColour (Screen::capture (compareSwitch)));
    ASSERT_FALSE (host->atomWrites.empty()) << "the window asks the plug-in for its slots";
    exchange();
    EXPECT_FALSE (Screen::isOneColour (Screen::capture (compareSwitch))) << "the switch, once the plug-in answered";

    // The host moves Mix to 25 % on A; a click on B brings B's 100 %.
    plugin.port (mix) = 25.0f;
    host->portEvent (mix, 25.0f);
    exchange();
    Screen::click (compareSwitch.x + 39, compareSwitch.y + 10, 1);
    host->settle (300);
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
    Screen::click (compareSwitch.x + 13, compareSwitch.y + 10, 1);
    host->settle (300);
    EXPECT_EQ (mixWrites(), std::vector<float> { 25.0f });
}
