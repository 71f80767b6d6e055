#include "HostedPlugin.h"
#include "support/WaitUntil.h"
#include "product/PlovexParameters.h"
#include "support/BusLayouts.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using QLM::Test::findParameter;
using QLM::Test::Format;
using QLM::Test::formatName;
using QLM::Test::isolateHome;
using QLM::Test::layoutOf;
using QLM::Test::load;
using QLM::Test::eventDeadline;
using QLM::Test::waitUntil;

namespace
{
constexpr double sampleRate = QLM::Test::hostSampleRate;
constexpr int blockSize = QLM::Test::hostBlockSize;

/** Every parameter a host sees from us, in registry order: the meter, then the engine's. */
const juce::StringArray expectedNames = [] {
    juce::StringArray names (QLM::Plovex::Parameter::IDS, QLM::Plovex::Parameter::count);
    names.insert (0, QLM::Plovex::Parameter::gainReductionId);
    return names;
}();

const char* const presetNames[] = { "Default", "Smooth", "Loudness", "Density", "Smack", "Drumroom", "Distorted" };

struct HostedPlovex : testing::TestWithParam<Format>
{
    void SetUp() override
    {
        ASSERT_TRUE (isolateHome());
        plugin = load (GetParam());
        ASSERT_NE (plugin, nullptr) << "the built plug-in did not load";
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
};

/** Loads a .vstpreset file into a hosted VST3 as a host's preset browser does. */
bool loadPresetFile (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& file)
{
    struct Visitor : juce::ExtensionsVisitor
    {
        explicit Visitor (const juce::MemoryBlock& f) : presetFile (f) {}
        void visitVST3Client (const VST3Client& client) override { loaded = client.setPreset (presetFile); }
        const juce::MemoryBlock& presetFile;
        bool loaded = false;
    } visitor { file };

    plugin.getExtensions (visitor);
    return visitor.loaded;
}
} // namespace

TEST_P (HostedPlovex, ShowsItsNameAndParameters)
{
    EXPECT_EQ (plugin->getName(), "Plovex");

    juce::StringArray names;
    for (auto* parameter : plugin->getParameters())
        names.add (parameter->getName (1024));

    // The framework's VST3 wrapper adds a bypass parameter and a program parameter of
    // its own; an LV2 host makes its bypass of the plug-in's "enabled" port.
    juce::StringArray ours;
    for (const auto& name : names)
        if (name != "Bypass" && name != "Program")
            ours.add (name);

    EXPECT_TRUE (names.contains ("Bypass")) << names.joinIntoString (", ");

    // In the LV2 the twelve parameters are its control ports, in their order, and
    // the gain-reduction meter is an output port, which the host reads but never
    // offers as a parameter.
    const auto expected = GetParam() == Format::vst3 ? expectedNames
                                                     : juce::StringArray (QLM::Plovex::Parameter::IDS, QLM::Plovex::Parameter::count);
    EXPECT_EQ (ours, expected) << names.joinIntoString (", ");
}

TEST_P (HostedPlovex, ShowsTheParameterTexts)
{
    struct Case { const char* name; float normalised; const char* text; };
    const Case vst3Cases[] = { { "Input gain", 0.555f, "-24." }, { "Output Gain", 1.0f, "0.0" }, { "Attack", 0.5f, "4." },
                               { "Release", 1.0f, "7." }, { "Sidechain Highpass", 0.5f, "125." }, { "Mix", 0.5f, "50.0" },
                               { "Power", 1.0f, "On" }, { "Ratio", 1.0f, "All" }, { "Meter Mode", 0.0f, "In" } };

    // An LV2 host writes its own texts from the control ports' values, which are
    // in the faceplate's units across each port's range, and the choices' names.
    const Case lv2Cases[] = { { "Input gain", 1.0f, "0" }, { "Output Gain", 0.0f, "-144" }, { "Attack", 0.5f, "4" },
                              { "Release", 1.0f, "7" }, { "Mix", 0.5f, "50" }, { "Power", 1.0f, "On" },
                              { "Link", 0.0f, "Off" }, { "Ratio", 1.0f, "All" }, { "Ratio", 0.4f, "8:1" },
                              { "Meter Mode", 0.0f, "In" }, { "Meter Mode", 0.5f, "GR" } };

    for (const auto& c : GetParam() == Format::vst3 ? std::vector<Case> (std::begin (vst3Cases), std::end (vst3Cases))
                                                    : std::vector<Case> (std::begin (lv2Cases), std::end (lv2Cases)))
    {
        auto* parameter = findParameter (*plugin, c.name);
        ASSERT_NE (parameter, nullptr) << c.name;
        EXPECT_EQ (parameter->getText (c.normalised, 1024), c.text) << c.name;
    }
}

TEST_P (HostedPlovex, AcceptsMonoAndStereoBusesOnly)
{
    if (GetParam() == Format::lv2)
    {
        // LV2 ports are fixed by the bundle's description: stereo in and out, and
        // the sidechain an optional stereo bus, which a host leaves off until it is
        // wanted and may switch on.
        const auto describe = [] (const juce::Array<juce::AudioChannelSet>& buses) {
            juce::StringArray names;
            for (const auto& bus : buses)
                names.add (bus.getDescription() + " " + bus.getSpeakerArrangementAsString());
            return names.joinIntoString (", ");
        };
        const auto layout = plugin->getBusesLayout();
        EXPECT_EQ (layout, layoutOf (2, 2, 0)) << describe (layout.inputBuses) << " / " << describe (layout.outputBuses);
        EXPECT_TRUE (plugin->checkBusesLayoutSupported (layoutOf (2, 2, 2)));
        EXPECT_FALSE (plugin->checkBusesLayoutSupported (layoutOf (1, 1, 0)));
        return;
    }

    struct Case { int in, out, sidechain; bool accepted; };
    const Case cases[] = { { 2, 2, 0, true }, { 1, 1, 0, true }, { 2, 2, 1, true }, { 2, 2, 2, true }, { 1, 1, 2, true },
                           { 1, 2, 0, true }, { 1, 2, 1, true }, { 2, 1, 0, true }, { 2, 1, 2, true },
                           { 3, 3, 0, false }, { 2, 2, 3, false }, { 6, 6, 2, false } };

    for (const auto& c : cases)
        EXPECT_EQ (plugin->checkBusesLayoutSupported (layoutOf (c.in, c.out, c.sidechain)), c.accepted)
            << c.in << " in, " << c.out << " out, " << c.sidechain << " sidechain";
}

TEST_P (HostedPlovex, ReportsItsLatencyAndPassesAudio)
{
    if (GetParam() == Format::vst3)
        ASSERT_TRUE (plugin->setBusesLayout (layoutOf (2, 2, 0)));

    plugin->prepareToPlay (sampleRate, blockSize);

    const int channels = juce::jmax (plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer (channels, blockSize);
    buffer.clear();
    juce::MidiBuffer midi;
    double energy = 0.0, inputEnergy = 0.0;

    for (int block = 0; block < 8; ++block)
    {
        for (int c = 0; c < 2; ++c)
            for (int s = 0; s < blockSize; ++s)
            {
                const float x = 0.25f * std::sin (2.0f * juce::MathConstants<float>::pi * 440.0f
                                                  * (float) (block * blockSize + s) / (float) sampleRate);
                buffer.setSample (c, s, x);
                inputEnergy += (double) x * x;
            }

        plugin->processBlock (buffer, midi);

        for (int c = 0; c < 2; ++c)
            for (int s = 0; s < blockSize; ++s)
            {
                const float y = buffer.getSample (c, s);
                ASSERT_TRUE (std::isfinite (y));
                energy += (double) y * y;
            }
    }

    // Hosts hear of a latency change through the message thread; an LV2 instance
    // reports its latency once it has run a block.
    waitUntil ([&] { return plugin->getLatencySamples() == 32; }, eventDeadline,
               [] { juce::MessageManager::getInstance()->runDispatchLoopUntil (10); });
    EXPECT_EQ (plugin->getLatencySamples(), 32);

    // At the defaults (-24 dB in and out, 4:1, full mix) this tone comes out 1.79 dB
    // below its input energy of 255.7, the first 32 samples being the latency's
    // silence: measured on the engine, and the same in both formats. A gain off by
    // more than a tenth of a decibel, a muted path or a dry one fails here.
    constexpr double expectedEnergy = 169.33;
    EXPECT_NEAR (inputEnergy, 255.69, 0.01);
    EXPECT_NEAR (10.0 * std::log10 (energy / expectedEnergy), 0.0, 0.1) << "energy " << energy;
    plugin->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedPlovex, testing::Values (Format::vst3, Format::lv2), formatName);

TEST (HostedPlovexVst3, ListsTheFactoryPresets)
{
    auto plugin = load (Format::vst3);
    ASSERT_NE (plugin, nullptr);
    ASSERT_EQ (plugin->getNumPrograms(), 7);

    for (int i = 0; i < 7; ++i)
        EXPECT_EQ (plugin->getProgramName (i), presetNames[i]);
}

TEST (HostedPlovexVst3, FactoryPresetFilesSetTheFactoryValues)
{
    // The .vstpreset files hosts browse hold the same settings as the factory
    // programs: each is loaded as a host loads a preset file (the class ID checked,
    // the component state restored) into an instance moved away from it first, and
    // compared with the state the plug-in saves after switching to its own program.
    const juce::File folder (PLOVEX_VST3_PRESETS_DIR);
    ASSERT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*.vstpreset").size(), 7) << folder.getFullPathName();

    const juce::StringArray ours (QLM::Plovex::Parameter::IDS, QLM::Plovex::Parameter::count);
    const auto values = [&] (juce::AudioPluginInstance& plugin) {
        juce::StringArray list;
        for (auto* parameter : plugin.getParameters())
            if (ours.contains (parameter->getName (1024)))
                list.add (parameter->getName (1024) + "=" + juce::String (parameter->getValue(), 5));
        return list.joinIntoString (", ").toStdString();
    };

    auto reference = load (Format::vst3);
    ASSERT_NE (reference, nullptr);
    reference->prepareToPlay (sampleRate, blockSize);
    juce::AudioBuffer<float> buffer (juce::jmax (reference->getTotalNumInputChannels(), reference->getTotalNumOutputChannels()), blockSize);
    juce::MidiBuffer midi;
    const auto runBlock = [&] {
        buffer.clear();
        reference->processBlock (buffer, midi);
    };
    runBlock(); // a program change before the first block is the host's insertion, and ignored

    for (int program = 0; program < 7; ++program)
    {
        SCOPED_TRACE (presetNames[program]);
        reference->setCurrentProgram (program);
        runBlock();
        juce::MemoryBlock programState;
        reference->getStateInformation (programState);
        auto expected = load (Format::vst3);
        ASSERT_NE (expected, nullptr);
        expected->setStateInformation (programState.getData(), (int) programState.getSize());

        auto plugin = load (Format::vst3);
        ASSERT_NE (plugin, nullptr);
        for (auto* parameter : plugin->getParameters())
            if (ours.contains (parameter->getName (1024)))
                parameter->setValueNotifyingHost (parameter->getValue() < 0.5f ? 0.9f : 0.1f);
        ASSERT_NE (values (*plugin), values (*expected));

        juce::MemoryBlock data;
        ASSERT_TRUE (folder.getChildFile (juce::String (presetNames[program]) + ".vstpreset").loadFileAsData (data));
        ASSERT_TRUE (loadPresetFile (*plugin, data));
        EXPECT_EQ (values (*plugin), values (*expected));
    }

    // A preset file of another plug-in (another class ID) is refused.
    juce::MemoryBlock data;
    ASSERT_TRUE (folder.getChildFile ("Smooth.vstpreset").loadFileAsData (data));
    static_cast<char*> (data.getData())[8] = 'F';
    auto plugin = load (Format::vst3);
    ASSERT_NE (plugin, nullptr);
    EXPECT_FALSE (loadPresetFile (*plugin, data));
    reference->releaseResources();
}

TEST (HostedPlovexLv2, PresetsApplyBeforeAnyAudio)
{
    // The LV2's presets set its control ports, so a host that applies one before
    // any audio has run gets it, as it does any time after.
    auto plugin = load (Format::lv2);
    ASSERT_NE (plugin, nullptr);
    ASSERT_EQ (plugin->getNumPrograms(), 7);

    juce::StringArray names;
    for (int i = 0; i < plugin->getNumPrograms(); ++i)
        names.add (plugin->getProgramName (i));

    auto sorted = names, expected = juce::StringArray (presetNames, 7);
    sorted.sort (false);
    expected.sort (false);
    EXPECT_EQ (sorted, expected);

    auto* ratio = findParameter (*plugin, "Ratio");
    auto* input = findParameter (*plugin, "Input gain");
    ASSERT_NE (ratio, nullptr);
    ASSERT_NE (input, nullptr);

    plugin->setCurrentProgram (names.indexOf ("Distorted"));
    EXPECT_EQ (ratio->getText (ratio->getValue(), 100), "1:1");
    EXPECT_EQ (input->getText (input->getValue(), 100), "0");

    plugin->prepareToPlay (sampleRate, blockSize);
    juce::AudioBuffer<float> buffer (juce::jmax (plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels()), blockSize);
    buffer.clear();
    juce::MidiBuffer midi;
    plugin->processBlock (buffer, midi);
    EXPECT_EQ (ratio->getText (ratio->getValue(), 100), "1:1");
    plugin->releaseResources();
}

TEST (HostedPlovexVst3, StateSavedByTheHostRestoresIntoASecondInstance)
{
    auto first = load (Format::vst3);
    auto second = load (Format::vst3);
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    struct Change { const char* name; float normalised; };
    const Change changes[] = { { "Power", 0.0f }, { "Auto Fast", 1.0f }, { "Ratio", 0.8f }, { "Input gain", 0.9f },
                               { "Output Gain", 0.25f }, { "Attack", 0.125f }, { "Release", 0.875f },
                               { "Sidechain Highpass", 0.75f }, { "Mix", 0.3f }, { "External Sidechain", 1.0f } };

    // Every change moves its parameter away from its default, and the first instance
    // takes it before it saves, while the second still has its default: only a
    // restore can make the two agree.
    for (const auto& c : changes)
    {
        auto* original = findParameter (*first, c.name);
        auto* fresh = findParameter (*second, c.name);
        ASSERT_NE (original, nullptr) << c.name;
        ASSERT_NE (fresh, nullptr) << c.name;
        EXPECT_GT (std::abs (c.normalised - original->getDefaultValue()), 0.1f) << c.name;

        original->setValueNotifyingHost (c.normalised);
        EXPECT_NEAR (original->getValue(), c.normalised, 1.0e-6f) << c.name;
        EXPECT_NEAR (fresh->getValue(), fresh->getDefaultValue(), 1.0e-6f) << c.name;
    }

    juce::MemoryBlock state;
    first->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);
    second->setStateInformation (state.getData(), (int) state.getSize());

    for (const auto& c : changes)
        EXPECT_NEAR (findParameter (*second, c.name)->getValue(), c.normalised, 1.0e-6f) << c.name;

    for (int i = 1; i < 13; ++i)
    {
        auto* original = findParameter (*first, expectedNames[i]);
        auto* restored = findParameter (*second, expectedNames[i]);
        ASSERT_NE (restored, nullptr);
        EXPECT_NEAR (restored->getValue(), original->getValue(), 1.0e-6f) << expectedNames[i];
    }
}

TEST (HostedPlovexVst3, ReportsItsLatencyBeforeAnyPreparation)
{
    // Hosts read the latency when they insert the plug-in, before they set it up for
    // processing: ask the plug-in's own VST3 interface, not the hosting wrapper's copy.
    auto plugin = load (Format::vst3);
    ASSERT_NE (plugin, nullptr);

    struct LatencyReader : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override
        {
            Steinberg::Vst::IAudioProcessor* processor = nullptr;
            auto* component = client.getIComponentPtr();
            if (component != nullptr
                && component->queryInterface (Steinberg::Vst::IAudioProcessor::iid, (void**) &processor) == Steinberg::kResultOk
                && processor != nullptr)
            {
                latency = (int) processor->getLatencySamples();
                processor->release();
            }
        }
        int latency = -1;
    } reader;

    plugin->getExtensions (reader);
    EXPECT_EQ (reader.latency, 32);
}

TEST (HostedPlovexVst3, MonoInputPlaysOnBothOutputs)
{
    auto plugin = load (Format::vst3);
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->setBusesLayout (layoutOf (1, 2, 0)));
    plugin->prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    double energy = 0.0;

    for (int block = 0; block < 4; ++block)
    {
        for (int s = 0; s < blockSize; ++s)
        {
            buffer.setSample (0, s, 0.25f * std::sin (0.05f * (float) (block * blockSize + s)));
            buffer.setSample (1, s, 1000.0f); // whatever the host left in the output-only channel
        }

        plugin->processBlock (buffer, midi);

        for (int s = 0; s < blockSize; ++s)
        {
            ASSERT_EQ (buffer.getSample (1, s), buffer.getSample (0, s)) << "block " << block << " sample " << s;
            energy += (double) buffer.getSample (0, s) * buffer.getSample (0, s);
        }
    }

    EXPECT_GT (energy, 0.0);
    plugin->releaseResources();
}
