// plovex-render against the built VST3 in a host: the same file and settings
// through both must give the same samples.

#include "hosting/HostedPlugin.h"
#include "support/BusLayouts.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using QLM::Test::findParameter;
using QLM::Test::Format;
using QLM::Test::layoutOf;
using QLM::Test::load;

namespace
{
constexpr double sampleRate = QLM::Test::hostSampleRate;
constexpr int blockSize = 512; // plovex-render's default
constexpr int latency = 32;

struct Setting
{
    const char* id;
    const char* text;
};

struct Comparison
{
    const char* name;
    int channels;
    int sidechainChannels; // 0: no sidechain
    std::vector<Setting> settings;
};

/** Phrases of a tone at changing levels over noise, so that the compressor
    attacks, releases and saturates. */
juce::AudioBuffer<float> programme (int channels, int length, float frequency, juce::uint32 seed)
{
    juce::Random random ((juce::int64) seed);
    juce::AudioBuffer<float> audio (channels, length);

    for (int s = 0; s < length; ++s)
    {
        const float level = 0.05f + 0.9f * (float) ((s / 6000) % 4) / 3.0f;
        const float tone = std::sin (juce::MathConstants<float>::twoPi * frequency * (float) s / (float) sampleRate);

        for (int c = 0; c < channels; ++c)
            audio.setSample (c, s, level * tone + 0.02f * (random.nextFloat() - 0.5f) * (float) (c + 1));
    }

    return audio;
}

bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio)
{
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
        stream.get(), sampleRate, (unsigned int) audio.getNumChannels(), 32, {}, 0));

    if (writer == nullptr)
        return false;

    stream.release();
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

juce::AudioBuffer<float> readWav (const juce::File& file)
{
    std::unique_ptr<juce::AudioFormatReader> reader (juce::WavAudioFormat().createReaderFor (file.createInputStream().release(), true));
    juce::AudioBuffer<float> audio;

    if (reader != nullptr)
    {
        audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    }

    return audio;
}

/** Plays `input` (and the sidechain) through the hosted plug-in as a host plays a
    track: buses, parameters from their texts, one preparation, blocks until the
    delayed tail is out. Gives the output aligned with the input. */
void PrintTo (const Comparison& comparison, std::ostream* stream)
{
    *stream << comparison.name;
}

juce::AudioBuffer<float> renderHosted (juce::AudioPluginInstance& plugin, const Comparison& comparison,
                                       const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& sidechain)
{
    const int channels = comparison.channels;
    const int sidechainChannels = comparison.sidechainChannels;
    EXPECT_TRUE (plugin.setBusesLayout (layoutOf (channels, channels, sidechainChannels)));

    for (const auto& setting : comparison.settings)
    {
        auto* parameter = findParameter (plugin, setting.id);
        EXPECT_NE (parameter, nullptr) << setting.id;

        if (parameter != nullptr)
            parameter->setValueNotifyingHost (parameter->getValueForText (setting.text));
    }

    plugin.setNonRealtime (true);
    plugin.prepareToPlay (sampleRate, blockSize);

    const int length = input.getNumSamples();
    juce::AudioBuffer<float> output (channels, length);
    juce::AudioBuffer<float> buffer (juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()), blockSize);
    juce::MidiBuffer midi;

    for (int position = 0; position < length + latency; position += blockSize)
    {
        buffer.clear();

        for (int s = 0; s < blockSize; ++s)
        {
            const int source = position + s;

            for (int c = 0; c < channels && source < length; ++c)
                buffer.setSample (c, s, input.getSample (c, source));

            for (int c = 0; c < sidechainChannels && source < sidechain.getNumSamples(); ++c)
                buffer.setSample (channels + c, s, sidechain.getSample (c, source));
        }

        plugin.processBlock (buffer, midi);

        for (int s = 0; s < blockSize; ++s)
        {
            const int target = position + s - latency;

            for (int c = 0; c < channels && target >= 0 && target < length; ++c)
                output.setSample (c, target, buffer.getSample (c, s));
        }
    }

    plugin.releaseResources();
    return output;
}

struct HostedRenderComparison : testing::TestWithParam<Comparison>
{
};
} // namespace

TEST_P (HostedRenderComparison, ProgramAndHostedPluginGiveTheSameSamples)
{
    const auto& comparison = GetParam();
    ASSERT_TRUE (QLM::Test::isolateHome());

    const juce::TemporaryFile scratch;
    const auto folder = scratch.getFile();
    ASSERT_TRUE (folder.createDirectory().wasOk());

    const int length = 3 * (int) sampleRate + 123;
    const auto input = programme (comparison.channels, length, 180.0f, 7);
    const auto kick = programme (juce::jmax (1, comparison.sidechainChannels), length / 3, 55.0f, 11); // shorter: padded with silence
    ASSERT_TRUE (writeWav (folder.getChildFile ("input.wav"), input));
    ASSERT_TRUE (writeWav (folder.getChildFile ("kick.wav"), kick));

    juce::StringArray command { PLOVEX_RENDER_BINARY, folder.getChildFile ("input.wav").getFullPathName(), "-o",
                                folder.getChildFile ("rendered.wav").getFullPathName(), "--bits", "32", "--quiet" };
    if (comparison.sidechainChannels > 0)
        command.addArray ({ "--sidechain", folder.getChildFile ("kick.wav").getFullPathName() });
    for (const auto& setting : comparison.settings)
        command.addArray ({ "--set", juce::String (setting.id) + "=" + setting.text });

    juce::ChildProcess program;
    ASSERT_TRUE (program.start (command, juce::ChildProcess::wantStdErr | juce::ChildProcess::wantStdOut));
    const auto messages = program.readAllProcessOutput();
    ASSERT_TRUE (program.waitForProcessToFinish (120000));
    ASSERT_EQ (program.getExitCode(), 0u) << messages;
    const auto rendered = readWav (folder.getChildFile ("rendered.wav"));

    auto plugin = load (Format::vst3);
    ASSERT_NE (plugin, nullptr) << "the built VST3 did not load";
    const auto hosted = renderHosted (*plugin, comparison, input, kick);

    ASSERT_EQ (rendered.getNumChannels(), comparison.channels);
    ASSERT_EQ (rendered.getNumSamples(), length);

    int differing = 0;
    float largest = 0.0f;
    for (int c = 0; c < comparison.channels; ++c)
        for (int s = 0; s < length; ++s)
        {
            const float difference = std::abs (rendered.getSample (c, s) - hosted.getSample (c, s));
            differing += difference != 0.0f ? 1 : 0;
            largest = std::max (largest, difference);
        }

    // Same processor, same parameter values, same blocks: the same samples, bit for bit.
    EXPECT_EQ (differing, 0) << "largest difference " << largest;
    EXPECT_GT (hosted.getRMSLevel (0, 0, length), 0.01f) << "the hosted plug-in played nothing";
}

INSTANTIATE_TEST_SUITE_P (
    Settings, HostedRenderComparison,
    testing::Values (
        Comparison { "StereoEveryControl", 2, 0,
                     { { "Input gain", "-6" }, { "Output Gain", "-18" }, { "Ratio", "8:1" }, { "Attack", "2" },
                       { "Release", "5" }, { "Sidechain Highpass", "120" }, { "Mix", "85" }, { "Auto Fast", "On" },
                       { "Meter Mode", "In" }, { "Link", "Off" } } },
        Comparison { "StereoKeyedBySidechain", 2, 2,
                     { { "External Sidechain", "On" }, { "Ratio", "12:1" }, { "Input gain", "-10" } } },
        Comparison { "StereoKeyedByMonoKick", 2, 1,
                     { { "External Sidechain", "On" }, { "Ratio", "8:1" }, { "Input gain", "-8" }, { "Attack", "2" } } },
        Comparison { "MonoKeyedByStereoSidechain", 1, 2, { { "External Sidechain", "On" }, { "Input gain", "-12" } } },
        Comparison { "MonoDefaults", 1, 0, {} },
        Comparison { "MonoAllButtons", 1, 0, { { "Ratio", "All" }, { "Input gain", "0" }, { "Attack", "1" } } }),
    [] (const testing::TestParamInfo<Comparison>& info) { return std::string (info.param.name); });
