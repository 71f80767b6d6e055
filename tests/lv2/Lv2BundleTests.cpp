// What a host reads from the bundle before it loads anything: the plug-in's
// class, features, ports with their properties, presets and window.

#include "Lv2TestHost.h"

#include "lv2/PlovexPorts.h"
#include "product/PlovexParameterText.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/port-groups/port-groups.h>
#include <lv2/port-props/port-props.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>
#include <lv2/units/units.h>

#include <gtest/gtest.h>

#include <tuple>

using namespace QLM::Test;
namespace Ports = QLM::Plovex::Lv2;

namespace
{
// Checks the plug-in's static description by asking lilv for it and comparing the answers with
// literal tables; no test here instantiates or runs the plug-in. One world is built before the
// first test and shared by the whole suite, and SetUp stops a test whose plug-in was not found.
// The small query methods turn a port index and a URI string into a plain bool, string or range,
// with a missing value given a recognisable form. The tests loop over their tables through these
// methods, so a change to a port must be made in the bundle and in its table row alike.
struct Lv2Bundle : testing::Test
{
    static void SetUpTestSuite() { world = std::make_unique<Lv2World>(); }
    static void TearDownTestSuite() { world.reset(); }

    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test hands lilv a null
    // plug-in.
    void SetUp() override { ASSERT_NE (world->plugin, nullptr) << "the bundle holds the plug-in"; }

    // The port belongs to the plug-in, so callers must not free it.
    const LilvPort* port (uint32_t index) const { return lilv_plugin_get_port_by_index (world->plugin, index); }

    bool has (uint32_t index, const char* property) const
    {
        return lilv_port_has_property (world->plugin, port (index), world->uri (property));
    }

    // A port has several classes at once, such as ControlPort and InputPort, so callers ask about
    // each in a separate call.
    bool is (uint32_t index, const char* portClass) const
    {
        return lilv_port_is_a (world->plugin, port (index), world->uri (portClass));
    }

    // Gives an empty string when the port has no such value, which lets a caller test for absence
    // by comparing with "". Where a port has several values, only the first one lilv lists is
    // returned. URIs come back in full, not as prefixed names.
    juce::String value (uint32_t index, const char* predicate) const
    {
        auto* nodes = lilv_port_get_value (world->plugin, port (index), world->uri (predicate));
        // The text belongs to the nodes, so it is copied into the result before they are freed.
        juce::String result = nodes != nullptr && lilv_nodes_size (nodes) > 0 ? lilv_node_as_string (lilv_nodes_get_first (nodes)) : "";
        lilv_nodes_free (nodes);
        return result;
    }

    struct Range { float minimum, maximum, fallback; };

    // A limit the port does not state becomes NaN. NaN equals nothing, so an EXPECT_EQ on a
    // missing limit fails instead of passing as zero.
    Range range (uint32_t index) const
    {
        LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
        // lilv hands back new nodes that the caller owns, in the order default, minimum, maximum,
        // while Range is filled as minimum, maximum, default.
        lilv_port_get_range (world->plugin, port (index), &def, &min, &max);
        Range r { min ? lilv_node_as_float (min) : NAN, max ? lilv_node_as_float (max) : NAN, def ? lilv_node_as_float (def) : NAN };
        lilv_node_free (def);
        lilv_node_free (min);
        lilv_node_free (max);
        return r;
    }

    static std::unique_ptr<Lv2World> world;
};

// Null until SetUpTestSuite fills it, so nothing may use it during static initialisation.
std::unique_ptr<Lv2World> Lv2Bundle::world;
} // namespace

TEST_F (Lv2Bundle, IsACompressorWithTheFeaturesItNeeds)
{
    const auto* plugin = world->plugin;
    EXPECT_STREQ (lilv_node_as_uri (lilv_plugin_class_get_uri (lilv_plugin_get_class (plugin))), LV2_CORE__CompressorPlugin);

    auto* name = lilv_plugin_get_name (plugin);
    EXPECT_STREQ (lilv_node_as_string (name), "Plovex");
    lilv_node_free (name);

    // The maker has a name and a home page, and no e-mail address at all (an empty
    // one reads as the bundle's path).
    auto* author = lilv_plugin_get_author_name (plugin);
    auto* email = lilv_plugin_get_author_email (plugin);
    auto* homepage = lilv_plugin_get_author_homepage (plugin);
    // The empty string stands in for a missing node, so an absent name fails the comparison
    // instead of passing null to lilv.
    EXPECT_STREQ (author != nullptr ? lilv_node_as_string (author) : "", "Quillmere");
    EXPECT_EQ (email, nullptr);
    EXPECT_STREQ (homepage != nullptr ? lilv_node_as_uri (homepage) : "", "https://quillmere.example");
    lilv_node_free (author);
    lilv_node_free (email);
    lilv_node_free (homepage);

    // Takes ownership of the nodes and frees them. Sorting makes the result independent of the
    // order lilv lists them in, and joining them lets one comparison catch both a missing and an
    // extra URI.
    auto listOf = [] (LilvNodes* nodes) {
        juce::StringArray uris;
        LILV_FOREACH (nodes, i, nodes)
            uris.add (lilv_node_as_uri (lilv_nodes_get (nodes, i)));
        lilv_nodes_free (nodes);
        uris.sort (false);
        return uris.joinIntoString (" ");
    };

    // The expected list is not sorted here, so it has to be written in alphabetical order of the
    // URIs: buf-size, options, urid.
    EXPECT_EQ (listOf (lilv_plugin_get_required_features (plugin)),
               juce::StringArray ({ LV2_BUF_SIZE__boundedBlockLength, LV2_OPTIONS__options, LV2_URID__map }).joinIntoString (" "));
    EXPECT_EQ (listOf (lilv_plugin_get_optional_features (plugin)), LV2_CORE__hardRTCapable);
    EXPECT_EQ (listOf (lilv_plugin_get_extension_data (plugin)), LV2_STATE__interface);
    EXPECT_TRUE (lilv_plugin_has_latency (plugin));
    EXPECT_EQ (lilv_plugin_get_latency_port_index (plugin), (uint32_t) Ports::latency);

    // One X11 window, in the same binary.
    auto* uis = lilv_plugin_get_uis (plugin);
    // Fatal, because the lines below take the first window without checking that there is one.
    ASSERT_EQ (lilv_uis_size (uis), 1u);
    // Borrowed from the collection, so it may be used only until lilv_uis_free.
    const auto* ui = lilv_uis_get (uis, lilv_uis_begin (uis));
    EXPECT_TRUE (lilv_ui_is_a (ui, world->uri (LV2_UI__X11UI)));
    EXPECT_STREQ (lilv_node_as_uri (lilv_ui_get_binary_uri (ui)), lilv_node_as_uri (lilv_plugin_get_library_uri (plugin)));
    lilv_uis_free (uis);
}

TEST_F (Lv2Bundle, AudioPortsAreMainInputSidechainAndOutput)
{
    struct Case { uint32_t index; const char* symbol; const char* name; bool input; const char* group; const char* channel; };
    const Case cases[] = {
        { Ports::inputLeft, "audio_in_1", "Input L", true, "#input", LV2_PORT_GROUPS__left },
        { Ports::inputRight, "audio_in_2", "Input R", true, "#input", LV2_PORT_GROUPS__right },
        { Ports::sidechainLeft, "audio_in_3", "Sidechain L", true, "#sidechain", LV2_PORT_GROUPS__left },
        { Ports::sidechainRight, "audio_in_4", "Sidechain R", true, "#sidechain", LV2_PORT_GROUPS__right },
        { Ports::outputLeft, "audio_out_1", "Output L", false, "#output", LV2_PORT_GROUPS__left },
        { Ports::outputRight, "audio_out_2", "Output R", false, "#output", LV2_PORT_GROUPS__right },
    };

    for (const auto& c : cases)
    {
        // Compared for equality below, so the main ports must lack the side-chain and optional
        // properties just as the sidechain ports must have them.
        const bool sidechain = juce::String (c.group) == "#sidechain";
        EXPECT_TRUE (is (c.index, LV2_CORE__AudioPort)) << c.symbol;
        EXPECT_TRUE (is (c.index, c.input ? LV2_CORE__InputPort : LV2_CORE__OutputPort)) << c.symbol;
        EXPECT_STREQ (lilv_node_as_string (lilv_port_get_symbol (world->plugin, port (c.index))), c.symbol);
        EXPECT_EQ (value (c.index, LV2_CORE__name), c.name);
        EXPECT_EQ (value (c.index, LV2_PORT_GROUPS__group), juce::String (PLOVEX_LV2_URI) + c.group) << c.symbol;
        EXPECT_EQ (value (c.index, LV2_CORE__designation), c.channel) << c.symbol;
        EXPECT_EQ (has (c.index, LV2_CORE__isSideChain), sidechain) << c.symbol;
        EXPECT_EQ (has (c.index, LV2_CORE__connectionOptional), sidechain) << c.symbol;
    }

    // The sidechain group says whose sidechain it is.
    auto* sideChainOf = lilv_world_get (world->world, world->uri ((juce::String (PLOVEX_LV2_URI) + "#sidechain").toRawUTF8()),
                                        world->uri (LV2_PORT_GROUPS__sideChainOf), nullptr);
    ASSERT_NE (sideChainOf, nullptr);
    EXPECT_EQ (juce::String (lilv_node_as_uri (sideChainOf)), juce::String (PLOVEX_LV2_URI) + "#input");
    lilv_node_free (sideChainOf);
}

TEST_F (Lv2Bundle, ControlPortsSpeakTheFaceplatesUnits)
{
    struct Case
    {
        const char* symbol;
        const char* name;
        float minimum, maximum, fallback;
        const char* unit;
        std::vector<const char*> properties;
        std::vector<const char*> scalePoints;
    };

    // Computed with the product's own conversion. The default is later compared exactly, so the
    // bundle's text must read back as the very same float.
    const float gainDefault = (float) QLM::Plovex::gainInDecibels (0.555f);
    // Rows are looked up by parameter index, so they must stay in the parameters' order, with one
    // for each index below Parameter::count.
    const Case cases[] = {
        { "power", "Power", 0, 1, 1, nullptr, { LV2_CORE__toggled, LV2_CORE__integer }, {} },
        { "link", "Link", 0, 1, 1, nullptr, { LV2_CORE__toggled, LV2_CORE__integer }, {} },
        { "external_sidechain", "External Sidechain", 0, 1, 0, nullptr, { LV2_CORE__toggled, LV2_CORE__integer }, {} },
        { "auto_fast", "Auto Fast", 0, 1, 0, nullptr, { LV2_CORE__toggled, LV2_CORE__integer }, {} },
        { "ratio", "Ratio", 0, 5, 1, nullptr, { LV2_CORE__enumeration, LV2_CORE__integer }, { "1:1", "4:1", "8:1", "12:1", "20:1", "All" } },
        { "meter_mode", "Meter Mode", 0, 2, 1, nullptr, { LV2_CORE__enumeration, LV2_CORE__integer }, { "In", "GR", "Out" } },
        { "input_gain", "Input gain", -144, 0, gainDefault, LV2_UNITS__db, {}, {} },
        { "output_gain", "Output Gain", -144, 0, gainDefault, LV2_UNITS__db, {}, {} },
        { "attack", "Attack", 1, 7, 4, nullptr, {}, {} },
        { "release", "Release", 1, 7, 4, nullptr, {}, {} },
        { "sidechain_highpass", "Sidechain Highpass", 7.5f, 1000, 7.5f, LV2_UNITS__hz, { LV2_PORT_PROPS__logarithmic }, {} },
        { "mix", "Mix", 0, 100, 100, LV2_UNITS__pc, {}, {} },
    };

    for (int i = 0; i < QLM::Plovex::Parameter::count; ++i)
    {
        const auto& c = cases[i];
        const auto index = Ports::portOf (i);
        SCOPED_TRACE (c.symbol);

        EXPECT_TRUE (is (index, LV2_CORE__ControlPort));
        EXPECT_TRUE (is (index, LV2_CORE__InputPort));
        EXPECT_STREQ (lilv_node_as_string (lilv_port_get_symbol (world->plugin, port (index))), c.symbol);
        EXPECT_EQ (value (index, LV2_CORE__name), c.name);
        // Ties the port's name to the parameter's ID as well as to the table, so renaming either
        // one alone fails.
        EXPECT_EQ (value (index, LV2_CORE__name), QLM::Plovex::Parameter::IDS[i]);

        const auto r = range (index);
        EXPECT_EQ (r.minimum, c.minimum);
        EXPECT_EQ (r.maximum, c.maximum);
        EXPECT_EQ (r.fallback, c.fallback);
        EXPECT_EQ (value (index, LV2_UNITS__unit), c.unit != nullptr ? c.unit : "");

        // Each of the four properties is checked both ways. Ratio, for example, must be an integer
        // and an enumeration, and must be neither toggled nor logarithmic.
        for (const char* property : { LV2_CORE__toggled, LV2_CORE__integer, LV2_CORE__enumeration, LV2_PORT_PROPS__logarithmic })
            EXPECT_EQ (has (index, property), std::any_of (c.properties.begin(), c.properties.end(),
                                                           [property] (const char* p) { return juce::String (p) == property; }))
                << property;

        // Choices carry the host texts as scale points, at their positions.
        juce::StringArray labels;
        // Null when the port has no scale points. The labels then stay empty, which is what rows
        // without scale points expect.
        if (auto* points = lilv_port_get_scale_points (world->plugin, port (index)))
        {
            // Keyed by value because lilv promises no order. Two points with the same value would
            // collapse into one, leaving a label short in the comparison below.
            std::map<float, juce::String> byValue;
            LILV_FOREACH (scale_points, p, points)
            {
                const auto* point = lilv_scale_points_get (points, p);
                byValue[lilv_node_as_float (lilv_scale_point_get_value (point))] = lilv_node_as_string (lilv_scale_point_get_label (point));
            }
            lilv_scale_points_free (points);

            float expected = 0.0f;
            for (const auto& [position, label] : byValue)
            {
                // Positions must run 0, 1, 2 and so on without a gap. For Ratio, "1:1" sits at 0,
                // "20:1" at 4 and "All" at 5.
                EXPECT_EQ (position, expected++);
                labels.add (label);
            }
        }

        juce::StringArray expectedLabels;
        for (const char* label : c.scalePoints)
            expectedLabels.add (label);
        EXPECT_EQ (labels, expectedLabels);
    }
}

TEST_F (Lv2Bundle, OutputPortsAndTheHostsBypass)
{
    struct Case { uint32_t index; const char* symbol; const char* name; bool output; const char* designation; std::vector<const char*> properties; };
    const Case cases[] = {
        { Ports::enabled, "enabled", "Enabled", false, LV2_CORE__enabled, { LV2_CORE__toggled, LV2_PORT_PROPS__notOnGUI } },
        { Ports::gainReduction, "gain_reduction", "Gain Reduction", true, nullptr, {} },
        { Ports::needle, "needle", "VU Needle", true, nullptr, { LV2_PORT_PROPS__notOnGUI } },
        { Ports::latency, "latency", "Latency", true, LV2_CORE__latency, { LV2_CORE__reportsLatency, LV2_CORE__integer, LV2_PORT_PROPS__notOnGUI } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.symbol);
        EXPECT_TRUE (is (c.index, LV2_CORE__ControlPort));
        // Gain Reduction is a meter: the host reads it and never offers it as a control.
        EXPECT_TRUE (is (c.index, c.output ? LV2_CORE__OutputPort : LV2_CORE__InputPort));
        EXPECT_STREQ (lilv_node_as_string (lilv_port_get_symbol (world->plugin, port (c.index))), c.symbol);
        EXPECT_EQ (value (c.index, LV2_CORE__name), c.name);
        // A row without a designation asserts that the port has none.
        EXPECT_EQ (value (c.index, LV2_CORE__designation), c.designation != nullptr ? c.designation : "");

        // Only the presence of the listed properties is checked here; an extra one on the port
        // does not fail.
        for (const char* property : c.properties)
            EXPECT_TRUE (has (c.index, property)) << property;
    }

    // The settings slots the window compares travel on two optional atom ports.
    for (const auto& [index, symbol, output] : { std::tuple { (uint32_t) Ports::slotsIn, "slots_in", false },
                                                 std::tuple { (uint32_t) Ports::slotsOut, "slots_out", true } })
    {
        SCOPED_TRACE (symbol);
        EXPECT_TRUE (is (index, LV2_ATOM__AtomPort));
        EXPECT_TRUE (is (index, output ? LV2_CORE__OutputPort : LV2_CORE__InputPort));
        EXPECT_STREQ (lilv_node_as_string (lilv_port_get_symbol (world->plugin, port (index))), symbol);
        EXPECT_EQ (value (index, LV2_ATOM__bufferType), LV2_ATOM__Sequence);
        EXPECT_TRUE (has (index, LV2_CORE__connectionOptional));
    }

    // With the total fixed, a port added to the bundle but not to the enumeration fails even
    // though no table names it.
    EXPECT_EQ (lilv_plugin_get_num_ports (world->plugin), (uint32_t) Ports::numPorts);
    EXPECT_EQ (range (Ports::gainReduction).minimum, 0.0f);
    EXPECT_EQ (range (Ports::gainReduction).maximum, 1.0f);
    // The default is 1, so a host that starts from the port defaults does not start bypassed.
    EXPECT_EQ (range (Ports::enabled).fallback, 1.0f);
}

TEST_F (Lv2Bundle, ListsTheSevenFactoryPresets)
{
    const auto presets = world->presets();
    // The exact count, together with finding each of the seven names below, rules out any other
    // preset.
    ASSERT_EQ (presets.size(), 7u);

    int number = 1;
    for (const char* name : { "Default", "Smooth", "Loudness", "Density", "Smack", "Drumroom", "Distorted" })
    {
        // Fatal, because at() throws for a name that is not there.
        ASSERT_EQ (presets.count (name), 1u) << name;
        // The addresses the 3.0.0 bundle's presets had.
        EXPECT_EQ (presets.at (name), juce::String (PLOVEX_LV2_URI) + ":preset" + juce::String (number++)) << name;
    }
}
