/*
 * Checks how render options become the parameter values of a processor: presets, single parameter
 * texts, stored state files and the effect of a sidechain file. Each test fills a RenderOptions
 * and passes it to configured(), which reads the options, loads the state file if one is named and
 * applies the result to a new processor. The tests then compare normalised values, or the text the
 * parameter itself shows for its value.
 */
#include "ProcessorSettings.h"

#include "product/PlovexParameters.h"
#include "product/PlovexProcessor.h"

#include <gtest/gtest.h>

using QLM::PlovexProcessor;
using QLM::Render::ParameterText;
using QLM::Render::ProcessorSettings;
using QLM::Render::RenderOptions;

namespace
{
/** A processor set up from options as a render sets up each file's own. */
std::unique_ptr<PlovexProcessor> configured (const RenderOptions& options)
{
    ProcessorSettings settings;
    // EXPECT is used because ASSERT needs a function that returns void; after a failure the set-up
    // goes on and the test reports what follows too.
    const auto result = ProcessorSettings::read (options, settings);
    EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();

    // The state is loaded after the option texts are read, yet those texts must still win over it,
    // as StoredStateComesBackWhole checks with Release.
    if (options.stateFile != juce::File())
        EXPECT_TRUE (settings.loadState (options.stateFile).wasOk());

    auto processor = std::make_unique<PlovexProcessor>();
    settings.applyTo (*processor);
    return processor;
}

float valueOf (PlovexProcessor& processor, const juce::String& id)
{
    // Gives the normalised value, 0 to 1. The ID must exist, as the pointer is used unchecked.
    return processor.parameterState.getParameter (id)->getValue();
}

juce::String textOf (PlovexProcessor& processor, const juce::String& id)
{
    auto* parameter = processor.parameterState.getParameter (id);
    // 64 is the longest text asked for, far above what the tests expect.
    return parameter->getText (parameter->getValue(), 64);
}
} // namespace

TEST (RenderSettings, PresetsByNameInAnyCaseOrByNumber)
{
    PlovexProcessor reference;

    for (int program = 0; program < reference.getNumPrograms(); ++program)
    {
        const auto& preset = reference.presets[program];

        // The number is the zero-based program index, so "0" picks the first preset.
        for (const auto& spelling : { preset.name, preset.name.toUpperCase(), juce::String (program) })
        {
            RenderOptions options;
            options.preset = spelling;
            auto processor = configured (options);

            // Goes through the whole parameter list, so a value the preset fails to set is caught
            // as well.
            for (int k = 0; k < QLM::Plovex::Parameter::count; ++k)
                EXPECT_NEAR (valueOf (*processor, QLM::Plovex::Parameter::IDS[k]), preset.values[k], 1.0e-6f)
                    << spelling << " " << QLM::Plovex::Parameter::IDS[k];
        }
    }
}

TEST (RenderSettings, EveryParameterReadsItsTextAfterThePreset)
{
    struct Case
    {
        const char* id;
        const char* text;
        const char* shown; // the parameter's own text for the value set
    };
    // The text given and the text shown may differ: "-6 dB" is read with its unit and shown as
    // "-6.0", and "off" comes back as "Off".
    const Case cases[] = {
        { "Power", "Off", "Off" },
        { "Link", "off", "Off" },
        { "External Sidechain", "On", "On" },
        { "Auto Fast", "On", "On" },
        { "Ratio", "8:1", "8:1" },
        { "Meter Mode", "Out", "Out" },
        { "Input gain", "-12", "-12." },
        { "Output Gain", "-6 dB", "-6.0" },
        { "Attack", "2", "2." },
        { "Release", "6", "6." },
        { "Sidechain Highpass", "120", "120." },
        { "Mix", "50", "50.0" },
    };

    RenderOptions options;
    // The preset gives each parameter a value first; the texts below have to replace it.
    options.preset = "Distorted";
    for (const auto& c : cases)
        options.parameterTexts.push_back ({ c.id, c.text });

    auto processor = configured (options);

    for (const auto& c : cases)
        EXPECT_EQ (textOf (*processor, c.id), c.shown) << c.id << "=" << c.text;

    // IDs are found in any case, and a later --set wins.
    options.parameterTexts = { { "mix", "20" }, { "MIX", "30" } };
    EXPECT_EQ (textOf (*configured (options), "Mix"), "30.0");
}

TEST (RenderSettings, StoredStateComesBackWhole)
{
    PlovexProcessor saved;
    // These are normalised values. Release is left out because the test sets it by text over the
    // restored state.
    const std::pair<const char*, float> changes[] = { { "Ratio", 0.8f }, { "Input gain", 0.9f }, { "Attack", 0.125f },
                                                      { "Mix", 0.3f }, { "Auto Fast", 1.0f } };
    for (const auto& [id, value] : changes)
        saved.parameterState.getParameter (id)->setValueNotifyingHost (value);

    juce::MemoryBlock state;
    saved.getStateInformation (state);
    // Deletes its file at the end of the test, so it must outlive the call to configured().
    const juce::TemporaryFile file (".bin");
    ASSERT_TRUE (file.getFile().replaceWithData (state.getData(), state.getSize()));

    RenderOptions options;
    options.stateFile = file.getFile();
    options.parameterTexts = { { "Release", "2" } };
    auto restored = configured (options);

    for (const auto& [id, value] : changes)
        EXPECT_NEAR (valueOf (*restored, id), value, 1.0e-6f) << id;

    EXPECT_EQ (textOf (*restored, "Release"), "2.");
}

TEST (RenderSettings, StatesAnLv2HostSavedComeBackWhole)
{
    // The bytes as the LV2 stores them, in a state an LV2 host writes (lilv's
    // Turtle, a chunk in base64), and a session saved by 3.0.0's LV2.
    PlovexProcessor saved;
    const std::pair<const char*, float> changes[] = { { "Ratio", 0.6f }, { "Input gain", 0.7f }, { "Release", 0.25f },
                                                      { "Mix", 0.45f }, { "Power", 0.0f } };
    for (const auto& [id, value] : changes)
        saved.parameterState.getParameter (id)->setValueNotifyingHost (value);

    juce::MemoryBlock state;
    saved.getStateInformation (state);

    const juce::TemporaryFile file (".ttl");
    // The port value of 45.0 agrees with the 0.45 set for Mix above, so the file does not
    // contradict itself. juce::Base64 writes standard base64, which MemoryBlock's own text
    // encoding does not.
    ASSERT_TRUE (file.getFile().replaceWithText (
        "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
        "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
        "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
        "@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .\n\n"
        "<>\n\ta pset:Preset ;\n\tlv2:appliesTo <https://quillmere.example/plugins/plovex> ;\n"
        "\tlv2:port [\n\t\tlv2:symbol \"mix\" ;\n\t\tpset:value 45.0\n\t] ;\n"
        "\tstate:state [\n\t\t<https://quillmere.example/plugins/plovex#storedState> \""
        + juce::Base64::toBase64 (state.getData(), state.getSize()) + "\"^^xsd:base64Binary\n\t] .\n"));

    RenderOptions options;
    options.stateFile = file.getFile();
    auto restored = configured (options);

    for (const auto& [id, value] : changes)
        EXPECT_NEAR (valueOf (*restored, id), value, 1.0e-6f) << id;

    // Only the state file changes here; the other options are still at their defaults, so the
    // values below come from the stored session.
    options.stateFile = juce::File (PLOVEX_LV2_FIXTURES).getChildFile ("plovex-3.0.0-state.ttl");
    auto old = configured (options);
    EXPECT_EQ (textOf (*old, "Ratio"), "All");
    EXPECT_EQ (textOf (*old, "Power"), "Off");
    EXPECT_NEAR (valueOf (*old, "Input gain"), 0.9f, 1.0e-6f);
    EXPECT_NEAR (valueOf (*old, "Mix"), 0.3f, 1.0e-6f);
}

TEST (RenderSettings, ASidechainFileSwitchesTheExternalKeyOnUnlessSetOtherwise)
{
    const juce::String key = QLM::Plovex::Parameter::IDS[QLM::Plovex::Parameter::externalSidechain];
    RenderOptions options;
    EXPECT_EQ (textOf (*configured (options), key), "Off");

    // The test creates no file at this path, so the switch has to follow from the option being set
    // and not from any audio.
    options.sidechain = juce::File ("/tmp/kick.wav");
    EXPECT_EQ (textOf (*configured (options), key), "On");

    // The sidechain option is still set, so this shows that an explicit text beats the automatic
    // switch.
    options.parameterTexts = { { "external sidechain", "Off" } };
    EXPECT_EQ (textOf (*configured (options), key), "Off");
}
