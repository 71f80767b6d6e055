// Parameters through the LV2's ports and its state: defaults, every control
// port's values coming back as the parameter's values, presets picked before any
// audio, the host's saved state, and a session saved by 3.0.0.

#include "Lv2Comparison.h"
#include "SlotTalk.h"

#include "product/PlovexParameters.h"

#include <gtest/gtest.h>

using namespace QLM::Test;
namespace Ports = QLM::Plovex::Lv2;
namespace Parameter = QLM::Plovex::Parameter;

namespace
{
struct Lv2State : testing::Test
{
    static void SetUpTestSuite() { world = std::make_unique<Lv2World>(); }
    static void TearDownTestSuite() { world.reset(); }
    static std::unique_ptr<Lv2World> world;
};

std::unique_ptr<Lv2World> Lv2State::world;

juce::String describe (const juce::MemoryBlock& state)
{
    return state.getSize() > 9 ? juce::String::fromUTF8 (static_cast<const char*> (state.getData()) + 8, (int) state.getSize() - 9)
                               : juce::String ("(" + juce::String ((int) state.getSize()) + " bytes)");
}

constexpr int silentBlock = 64;
} // namespace

TEST_F (Lv2State, DefaultsStoreTheVst3sBytes)
{
    Lv2Instance lv2 (*world);
    Vst3Reference vst3 (comparisonRate, comparisonBlock, 2);
    ASSERT_TRUE (lv2.isValid() && vst3.isValid());

    // The ports stand at the bundle's defaults; a run hands them on.
    lv2.run (silentBlock);
    vst3.run ({}, nullptr, nullptr, silentBlock);

    const auto mine = lv2.storedState(), theirs = vst3.storedState();
    ASSERT_GT (mine.getSize(), 9u);
    EXPECT_EQ (mine, theirs) << describe (mine) << "\n" << describe (theirs);
}

TEST_F (Lv2State, EveryControlPortsValuesComeBackAsTheParametersValues)
{
    // For each control port: the port value of many parameter values (a fine grid,
    // the ends, every default and preset value), set on the port, reaches the
    // parameter as exactly that value.
    Lv2Instance lv2 (*world);
    ASSERT_TRUE (lv2.isValid());

    for (int i = 0; i < Parameter::count; ++i)
    {
        const auto symbol = Ports::CONTROLS[i].symbol;
        std::vector<float> values;
        const int choices = numChoicesOf (i);

        if (choices > 0)
            for (int c = 0; c < choices; ++c)
                values.push_back ((float) c);
        else
            for (int k = 0; k <= 1000; ++k)
                values.push_back ((float) k / 1000.0f);

        for (float v : { 0.555f, 0.668853f, 0.833333f, 0.673355f, 0.557065f, 0.333333f, 0.695f, 0.584226f, 0.618519f,
                         0.666667f, 0.625f, 0.8f, 0.55589f, 0.15f, 0.177518f })
            if (choices == 0)
                values.push_back (v);

        int wrong = 0;
        for (float v : values)
        {
            const float portValue = Ports::portValue (i, v);
            lv2.port (symbol) = portValue;
            lv2.run (1);
            const auto stored = (float) lv2.storedValues()[Parameter::IDS[i]];

            if (stored != v && ++wrong <= 5)
                ADD_FAILURE() << symbol << ": port " << portValue << " gives " << stored << ", not " << v;
        }
    }
}

TEST_F (Lv2State, ControlPortsTakeAnyValueAHostSends)
{
    // Values outside a port's range, between choices, or not numbers: clamped,
    // snapped, or (not a number) leaving the parameter as it is.
    struct Case { const char* symbol; float portValue; double stored; };
    const Case cases[] = {
        { "input_gain", -500.0f, 0.0 }, { "input_gain", 20.0f, 1.0 }, { "input_gain", -INFINITY, 0.0 },
        { "attack", 0.0f, 0.0 }, { "attack", 9.0f, 1.0 }, { "sidechain_highpass", 1.0f, 0.0 },
        { "sidechain_highpass", 20000.0f, 1.0 }, { "mix", -5.0f, 0.0 }, { "mix", 150.0f, 1.0 },
        { "ratio", 2.4f, 2.0 }, { "ratio", 2.6f, 3.0 }, { "ratio", -3.0f, 0.0 }, { "ratio", 9.0f, 5.0 },
        { "meter_mode", 7.0f, 2.0 }, { "power", 0.3f, 1.0 }, { "power", -1.0f, 0.0 }, { "link", 0.0f, 0.0 },
        { "auto_fast", 1.0f, 1.0 },
    };

    Lv2Instance lv2 (*world);

    for (const auto& c : cases)
    {
        lv2.port (c.symbol) = c.portValue;
        lv2.run (1);
        EXPECT_EQ (lv2.storedValues()[Parameter::IDS[parameterIndexOf (c.symbol)]], c.stored) << c.symbol << " " << c.portValue;
    }

    // Not a number: the parameter keeps what it had.
    lv2.port ("attack") = 6.0f;
    lv2.run (1);
    const auto before = lv2.storedValues()["Attack"];
    lv2.port ("attack") = NAN;
    lv2.run (1);
    EXPECT_EQ (lv2.storedValues()["Attack"], before);
}

TEST_F (Lv2State, PresetsApplyBeforeAnyAudio)
{
    const auto presets = world->presets();
    const char* const names[] = { "Default", "Smooth", "Loudness", "Density", "Smack", "Drumroom", "Distorted" };

    for (int program = 0; program < 7; ++program)
    {
        SCOPED_TRACE (names[program]);
        ASSERT_EQ (presets.count (names[program]), 1u);

        // A fresh instance that has run no audio takes the preset: its ports are
        // handed on at the start of the first run, before its first sample.
        Lv2Instance lv2 (*world);
        lv2.applyPreset (presets.at (names[program]));
        lv2.run (silentBlock);

        // The VST3's program: it ignores one program change before its first
        // block, so the host runs one first.
        Vst3Reference vst3 (comparisonRate, comparisonBlock, 2);
        vst3.run ({}, nullptr, nullptr, silentBlock);
        vst3.plugin->setCurrentProgram (program);
        EXPECT_EQ (vst3.plugin->getProgramName (program), names[program]);
        vst3.run ({}, nullptr, nullptr, silentBlock);

        const auto mine = lv2.storedState(), theirs = vst3.storedState();
        EXPECT_EQ (mine, theirs) << describe (mine) << "\n" << describe (theirs);
    }
}

TEST_F (Lv2State, HostsSavedStateRestoresIntoASecondInstance)
{
    const std::vector<PortSetting> settings = { { "power", 0.0f }, { "auto_fast", 1.0f }, { "ratio", 4.0f }, { "meter_mode", 0.0f },
                                                { "input_gain", -5.4f }, { "output_gain", -33.75f }, { "attack", 1.75f },
                                                { "release", 6.25f }, { "sidechain_highpass", 500.0f }, { "mix", 30.0f },
                                                { "external_sidechain", 1.0f }, { "link", 0.0f } };

    Lv2Instance first (*world);
    Vst3Reference vst3 (comparisonRate, comparisonBlock, 2);
    ASSERT_TRUE (first.isValid() && vst3.isValid());

    for (const auto& s : settings)
        apply (s, first, vst3);

    first.run (silentBlock);
    vst3.run ({}, nullptr, nullptr, silentBlock);
    const auto saved = first.saveState();
    const auto bytes = first.storedState();

    // The stored bytes are the VST3's for the same settings.
    EXPECT_EQ (bytes, vst3.storedState()) << describe (bytes);

    Lv2Instance second (*world);
    second.run (silentBlock); // running at its defaults before the host restores
    second.restoreState (saved);
    second.run (silentBlock);

    EXPECT_EQ (second.storedState(), bytes) << describe (second.storedState());

    for (const auto& s : settings)
        EXPECT_EQ (second.port (s.symbol), first.port (s.symbol)) << s.symbol;
}

TEST_F (Lv2State, StateWithoutPortValuesRestoresItsValuesUntilAPortMoves)
{
    // Only the plug-in's own state, no port values (as a host that keeps no port
    // values would restore it): the restored values stand against ports left at
    // their defaults, until the host moves one.
    Lv2Instance first (*world);
    first.port ("ratio") = 3.0f;
    first.port ("mix") = 40.0f;
    first.run (silentBlock);
    const auto bytes = first.storedState();

    Lv2Instance second (*world);
    second.run (silentBlock);
    second.restoreState ("@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                         "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                         "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                         "<urn:plovex:test:state> a pset:Preset ;\n"
                         "\tlv2:appliesTo <" PLOVEX_LV2_URI "> ;\n"
                         "\tstate:state [ <" PLOVEX_LV2_URI "#storedState> \""
                         + juce::Base64::toBase64 (bytes.getData(), bytes.getSize()).toStdString()
                         + "\"^^<http://www.w3.org/2001/XMLSchema#base64Binary> ] .\n");
    second.run (silentBlock);
    EXPECT_EQ (second.storedValues()["Ratio"], 3.0);
}

TEST_F (Lv2State, BothSettingsSlotsTravelInTheStateOfEitherFormat)
{
    // B active (Mix 50 %, Attack 0.25 on the parameters), A kept aside with other values.
    const juce::String xml = "<OK><PARAM id=\"Mix\" value=\"0.5\"/><PARAM id=\"Attack\" value=\"0.25\"/>"
                             "<COMPARE active=\"B\"><SLOT name=\"A\"><PARAM id=\"Mix\" value=\"0.125\"/>"
                             "<PARAM id=\"Attack\" value=\"0.75\"/></SLOT></COMPARE></OK>";
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) xml.getNumBytesAsUTF8());
    out.write (xml.toRawUTF8(), xml.getNumBytesAsUTF8());
    out.writeByte (0);
    const auto original = out.getMemoryBlock();

    const auto turtleOf = [] (const juce::MemoryBlock& bytes) {
        return "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
               "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
               "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
               "<urn:plovex:test:state> a pset:Preset ;\n"
               "\tlv2:appliesTo <" PLOVEX_LV2_URI "> ;\n"
               "\tstate:state [ <" PLOVEX_LV2_URI "#storedState> \""
               + juce::Base64::toBase64 (bytes.getData(), bytes.getSize()).toStdString()
               + "\"^^<http://www.w3.org/2001/XMLSchema#base64Binary> ] .\n";
    };

    Lv2Instance lv2 (*world);
    Vst3Reference vst3 (comparisonRate, comparisonBlock, 2);
    ASSERT_TRUE (lv2.isValid() && vst3.isValid());
    lv2.run (silentBlock);
    lv2.restoreState (turtleOf (original));
    lv2.run (silentBlock);
    vst3.restoreStoredState (original);
    vst3.run ({}, nullptr, nullptr, silentBlock);

    const auto saved = lv2.storedState();
    EXPECT_EQ (saved, vst3.storedState()) << describe (saved);
    EXPECT_TRUE (describe (saved).contains ("<COMPARE active=\"B\"><SLOT name=\"A\">")) << describe (saved);
    EXPECT_TRUE (describe (saved).contains ("<PARAM id=\"Mix\" value=\"0.125\"/>")) << describe (saved);
    EXPECT_TRUE (describe (saved).contains ("<PARAM id=\"Attack\" value=\"0.75\"/>")) << describe (saved);
    EXPECT_EQ (lv2.storedValues()["Mix"], 0.5);

    // The LV2's saved state into a second instance comes back the same, both slots and the active one.
    Lv2Instance second (*world);
    second.run (silentBlock);
    second.restoreState (turtleOf (saved));
    second.run (silentBlock);
    EXPECT_EQ (second.storedState(), saved) << describe (second.storedState());
}

TEST_F (Lv2State, RestoresASessionSavedBy300)
{
    const auto fixture = juce::File (PLOVEX_LV2_FIXTURES).getChildFile ("plovex-3.0.0-state.ttl").loadFileAsString();
    ASSERT_TRUE (fixture.contains ("plovex:StateString"));

    Lv2Instance lv2 (*world);
    lv2.run (silentBlock);
    lv2.restoreState (fixture.toStdString());

    const std::map<juce::String, double> saved = {
        { "Power", 0.0 }, { "Link", 0.0 }, { "External Sidechain", 1.0 }, { "Auto Fast", 1.0 },
        { "Ratio", 5.0 }, { "Meter Mode", 2.0 }, { "Input gain", 0.8999999761581421 }, { "Output Gain", 0.25 },
        { "Attack", 0.125 }, { "Release", 0.875 }, { "Sidechain Highpass", 0.75 }, { "Mix", 0.300000011920929 },
    };

    // The host's ports still stand at their defaults (that plug-in had none to
    // save): they do not undo the session, run after run.
    for (int run = 0; run < 3; ++run)
    {
        lv2.run (silentBlock);
        auto values = lv2.storedValues();

        for (const auto& [id, value] : saved)
            EXPECT_EQ (values[id], value) << id << " after run " << run;
    }

    // A port the host then moves takes over that parameter only.
    lv2.port ("mix") = 50.0f;
    lv2.run (silentBlock);
    auto values = lv2.storedValues();
    EXPECT_EQ (values["Mix"], 0.5);
    EXPECT_EQ (values["Ratio"], 5.0);
    EXPECT_EQ (values["Input gain"], saved.at ("Input gain"));
}

TEST_F (Lv2State, KeepsTheSlotsTheWindowTellsAndTellsThemToAWindowThatAsks)
{
    Lv2Instance lv2 (*world);
    ASSERT_TRUE (lv2.isValid());
    SlotTalk talk (*world);

    // Nothing is said unasked; asked, the plug-in tells its slots once: A, and B at the defaults.
    lv2.run (silentBlock);
    EXPECT_TRUE (lv2.receivedEvents().empty());
    const auto asked = talk.request();
    lv2.sendEvent (asked.data(), (uint32_t) asked.size());
    lv2.run (silentBlock);
    ASSERT_EQ (lv2.receivedEvents().size(), 1u);
    const auto [active, other] = talk.read (lv2.receivedEvents()[0]);
    EXPECT_EQ (active, 0);
    ASSERT_EQ (other.size(), (size_t) Parameter::count);
    EXPECT_EQ (other[Parameter::mix], 1.0f);
    EXPECT_EQ (other[Parameter::attack], 0.5f);
    lv2.run (silentBlock);
    EXPECT_TRUE (lv2.receivedEvents().empty()) << "told once";

    // The window switched to B, keeping A with Mix at 25 %: the host's save holds it.
    auto slotA = other;
    slotA[Parameter::mix] = 0.25f;
    const auto told = talk.slots (1, slotA);
    lv2.sendEvent (told.data(), (uint32_t) told.size());
    lv2.run (silentBlock);
    const auto saved = lv2.storedState();
    EXPECT_TRUE (describe (saved).contains ("<COMPARE active=\"B\"><SLOT name=\"A\">")) << describe (saved);
    EXPECT_TRUE (describe (saved).fromFirstOccurrenceOf ("<COMPARE", false, false).contains ("<PARAM id=\"Mix\" value=\"0.25\"/>"))
        << describe (saved);

    // Messages that are not slots change nothing: ints for floats, a foreign object.
    const auto ints = talk.slots (0, other, talk.forge.Int);
    auto foreign = talk.slots (0, other);
    reinterpret_cast<LV2_Atom_Object*> (foreign.data())->body.otype = talk.urid ("#Other");
    lv2.sendEvent (ints.data(), (uint32_t) ints.size());
    lv2.sendEvent (foreign.data(), (uint32_t) foreign.size());
    lv2.run (silentBlock);
    EXPECT_EQ (lv2.storedState(), saved) << describe (lv2.storedState());

    // A restored state is told to the window at the next run.
    Lv2Instance second (*world);
    second.run (silentBlock);
    second.restoreState (lv2.saveState());
    second.run (silentBlock);
    ASSERT_EQ (second.receivedEvents().size(), 1u);
    const auto [restoredActive, restoredOther] = talk.read (second.receivedEvents()[0]);
    EXPECT_EQ (restoredActive, 1);
    ASSERT_EQ (restoredOther.size(), (size_t) Parameter::count);
    EXPECT_FLOAT_EQ (restoredOther[Parameter::mix], 0.25f);
}
