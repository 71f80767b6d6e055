// plovex-render against the built VST3 in a host: the same file and settings
// through both must give the same samples.

#include "base/UserPresetStore.h"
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
// The input files are written at this rate and the hosted plug-in is prepared at it, so both sides
// process at the same rate.
constexpr double sampleRate = QLM::Test::hostSampleRate;
constexpr int blockSize = 512; // plovex-render's default
// The delay of the plug-in's output in samples. renderHosted takes it off again, because the
// program's output is already aligned with its input.
constexpr int latency = 32;

// One parameter value as text. The same text goes to the program through --set and to the hosted
// plug-in through getValueForText, so both sides start from the same words.
struct Setting
{
    const char* id;
    const char* text;
};

// One case of the parameterised test. The name becomes part of the GoogleTest test name, so it
// must be unique and hold only letters, digits and underscores.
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
    // A fixed seed gives the same noise on each run, so a difference can be reproduced.
    juce::Random random ((juce::int64) seed);
    juce::AudioBuffer<float> audio (channels, length);

    for (int s = 0; s < length; ++s)
    {
        // The level steps up every 6000 samples through 0.05, 0.35, 0.65 and 0.95, then falls back
        // to 0.05 at sample 24000.
        const float level = 0.05f + 0.9f * (float) ((s / 6000) % 4) / 3.0f;
        const float tone = std::sin (juce::MathConstants<float>::twoPi * frequency * (float) s / (float) sampleRate);

        // The tone is the same in all channels but the noise is drawn anew and grows with the
        // channel number, up to 0.01 in the first and 0.02 in the second. Swapped or merged
        // channels therefore show up as differences.
        for (int c = 0; c < channels; ++c)
            audio.setSample (c, s, level * tone + 0.02f * (random.nextFloat() - 0.5f) * (float) (c + 1));
    }

    return audio;
}

bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio)
{
    // FileOutputStream appends to a file that already exists, so the path must be a new one. The
    // callers write into a fresh scratch folder.
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    // With 32 bits JUCE writes floating-point WAV, so the samples reach the program without
    // rounding.
    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
        stream.get(), sampleRate, (unsigned int) audio.getNumChannels(), 32, {}, 0));

    // When no writer could be made, the stream still belongs to the unique_ptr above, which
    // deletes it on this return.
    if (writer == nullptr)
        return false;

    // The writer now owns the stream and deletes it, so the unique_ptr has to let go first to
    // avoid a second delete.
    stream.release();
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

juce::AudioBuffer<float> readWav (const juce::File& file)
{
    std::unique_ptr<juce::AudioFormatReader> reader (juce::WavAudioFormat().createReaderFor (file.createInputStream().release(), true));
    juce::AudioBuffer<float> audio;

    // Without a reader the buffer stays empty, and the callers' checks on the sample count then
    // fail before any samples are compared.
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

// Feeds the input in fixed blocks through one buffer that is processed in place, and copies each
// block back shifted by the latency. The plug-in must be newly loaded or restored by the caller;
// only the settings listed in the comparison are changed here.
juce::AudioBuffer<float> renderHosted (juce::AudioPluginInstance& plugin, const Comparison& comparison,
                                       const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& sidechain)
{
    const int channels = comparison.channels;
    const int sidechainChannels = comparison.sidechainChannels;
    // The bus layout comes before prepareToPlay, and the channel totals used below to size the
    // buffer depend on it.
    EXPECT_TRUE (plugin.setBusesLayout (layoutOf (channels, channels, sidechainChannels)));

    for (const auto& setting : comparison.settings)
    {
        auto* parameter = findParameter (plugin, setting.id);
        // The function returns a value, so a fatal ASSERT_NE cannot be used here. The failure is
        // recorded and the null parameter is skipped.
        EXPECT_NE (parameter, nullptr) << setting.id;

        if (parameter != nullptr)
            parameter->setValueNotifyingHost (parameter->getValueForText (setting.text));
    }

    plugin.setNonRealtime (true);
    plugin.prepareToPlay (sampleRate, blockSize);

    const int length = input.getNumSamples();
    juce::AudioBuffer<float> output (channels, length);
    // Input and output share this buffer, so it needs the larger of the two channel totals: stereo
    // with a stereo sidechain has 4 channels in and 2 out, which takes 4.
    juce::AudioBuffer<float> buffer (juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()), blockSize);
    juce::MidiBuffer midi;

    // The plug-in gets whole blocks only, and the loop runs on until the last input sample has
    // come through the delay. With a length of 1000 it must cover 1032 samples, so blocks start at
    // 0, 512 and 1024.
    for (int position = 0; position < length + latency; position += blockSize)
    {
        // The buffer still holds the previous block's output. Clearing it also makes everything
        // past the end of the input or the sidechain silent.
        buffer.clear();

        for (int s = 0; s < blockSize; ++s)
        {
            const int source = position + s;

            for (int c = 0; c < channels && source < length; ++c)
                buffer.setSample (c, s, input.getSample (c, source));

            // Sidechain channels sit behind the main ones in the buffer. The sidechain has its own
            // length, so it may stop early while the main input goes on.
            for (int c = 0; c < sidechainChannels && source < sidechain.getNumSamples(); ++c)
                buffer.setSample (channels + c, s, sidechain.getSample (c, source));
        }

        plugin.processBlock (buffer, midi);

        for (int s = 0; s < blockSize; ++s)
        {
            // The first 32 output samples have negative targets and are dropped; sample 32 lands
            // on 0. Samples beyond the input's length are dropped as well.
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

/** The samples of two renders that differ, and the largest difference. */
std::pair<int, float> differences (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    // The count covers all channels together, so two stereo renders of n samples can differ in up
    // to 2n places. The second buffer must be at least as large as the first, whose size sets the
    // loops.
    int differing = 0;
    float largest = 0.0f;
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int s = 0; s < a.getNumSamples(); ++s)
        {
            const float difference = std::abs (a.getSample (c, s) - b.getSample (c, s));
            // The comparison is exact, with no tolerance. A NaN counts as differing too, though it
            // leaves the largest difference unchanged.
            differing += difference != 0.0f ? 1 : 0;
            largest = std::max (largest, difference);
        }
    return { differing, largest };
}

/** The plug-in's own stored-state bytes, as its window saves them: the VST3
    component's state without the wrapper's trailer. */
juce::MemoryBlock storedState (juce::AudioPluginInstance& plugin)
{
    // The host's state is XML in JUCE's binary wrapping, with the component's own bytes as base64
    // text in the IComponent element. If either layer is absent, the component block stays empty.
    juce::MemoryBlock hostState, component;
    plugin.getStateInformation (hostState);

    if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
        if (auto* entry = xml->getChildByName ("IComponent"))
            component.fromBase64Encoding (entry->getAllSubText());

    // The length field ends at byte 8, so anything shorter cannot be read. The empty result fails
    // the caller's size check.
    if (component.getSize() < 8)
        return {};

    // Bytes 4 to 7 hold the length of the text. With the 8 bytes before it and one closing zero
    // byte, a text of 100 bytes takes 109. The smaller size wins, so a length beyond the data
    // cannot read past it.
    const auto length = (size_t) juce::ByteOrder::littleEndianInt (static_cast<const char*> (component.getData()) + 4);
    return juce::MemoryBlock (component.getData(), juce::jmin (component.getSize(), length + 9));
}

/** Restores stored-state bytes as a host restores a project: as the component's state. */
void restoreStoredState (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& bytes)
{
    // The reverse of storedState: the bytes go back under IComponent as base64, and the XML is
    // wrapped in the binary form that setStateInformation receives from a host.
    juce::XmlElement hostState ("VST3PluginState");
    hostState.createNewChildElement ("IComponent")->addTextElement (bytes.toBase64Encoding());
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (hostState, block);
    plugin.setStateInformation (block.getData(), (int) block.getSize());
}

// Runs a program to its end and returns standard output and standard error mixed together. If it
// does not start, exitCode keeps the value the caller gave it.
juce::String run (const juce::StringArray& command, int& exitCode)
{
    juce::ChildProcess program;
    if (! program.start (command, juce::ChildProcess::wantStdErr | juce::ChildProcess::wantStdOut))
        return "(did not start)";
    // Reading comes before waiting: it drains the pipe, so a program with much to say cannot block
    // on a full one while this side waits for it to exit.
    const auto messages = program.readAllProcessOutput();
    program.waitForProcessToFinish (120000);
    exitCode = (int) program.getExitCode();
    return messages;
}
} // namespace

TEST (HostedRenderOfAUserPreset, IsTheHostedPluginWithThatPresetBitForBit)
{
    ASSERT_TRUE (QLM::Test::isolateHome());
    unsetenv ("XDG_DATA_HOME"); // the program finds the presets under the isolated home

    // A preset saved from the plug-in: its stored state after the user turned the knobs.
    const Comparison settings { "UserPreset", 2, 0,
                                { { "Input gain", "-8" }, { "Output Gain", "-16" }, { "Ratio", "12:1" }, { "Attack", "3" },
                                  { "Release", "6" }, { "Mix", "70" }, { "Sidechain Highpass", "90" } } };
    const juce::String name = "Vocal / take 2";
    // Created only after the home folder is isolated, so that the preset is saved where the
    // program will look for it. The slash in the name cannot stand in a file name as it is, yet
    // the listing must show it unchanged.
    QLM::UserPresetStore store (QLM::UserPresetStore::defaultFolder ("Quillmere", "Plovex"));
    {
        auto plugin = load (Format::vst3);
        ASSERT_NE (plugin, nullptr);
        for (const auto& setting : settings.settings)
            if (auto* parameter = findParameter (*plugin, setting.id))
                parameter->setValueNotifyingHost (parameter->getValueForText (setting.text));
        const auto state = storedState (*plugin);
        // Nine bytes would be just the header and the closing zero, with no text between them.
        ASSERT_GT (state.getSize(), 9u);
        ASSERT_EQ (store.save (name, state, true), QLM::UserPresetStore::Outcome::done);
    }

    int status = -1;
    const auto listing = run ({ PLOVEX_RENDER_BINARY, "--list-presets" }, status);
    EXPECT_EQ (status, 0);
    // User presets are numbered on from the six factory ones, so the first is 7.
    EXPECT_TRUE (listing.contains ("  6  Distorted\n  7  Vocal / take 2  (user)\n")) << listing;

    const juce::TemporaryFile scratch;
    const auto folder = scratch.getFile();
    ASSERT_TRUE (folder.createDirectory().wasOk());
    // Twice a whole number is even, so adding 77 makes the length odd. It is never a multiple of
    // 512, and the last block is only partly filled.
    const int length = 2 * (int) sampleRate + 77;
    const auto input = programme (2, length, 140.0f, 3);
    ASSERT_TRUE (writeWav (folder.getChildFile ("input.wav"), input));

    // By name in other capitals, and by its number in the listing.
    for (const juce::String preset : { "VOCAL / Take 2", "7" })
    {
        // The two presets are 14 characters and 1 character long, which gives rendered-14.wav and
        // rendered-1.wav. Distinct names matter because the program refuses to replace a file
        // without --overwrite.
        const auto output = folder.getChildFile ("rendered-" + juce::String (preset.length()) + ".wav");
        const auto messages = run ({ PLOVEX_RENDER_BINARY, folder.getChildFile ("input.wav").getFullPathName(), "-o",
                                     output.getFullPathName(), "--bits", "32", "--quiet", "--preset", preset }, status);
        ASSERT_EQ (status, 0) << messages;
        const auto rendered = readWav (output);

        // The host restores the same preset's state into the built VST3.
        auto plugin = load (Format::vst3);
        ASSERT_NE (plugin, nullptr);
        const auto state = store.load (name);
        ASSERT_TRUE (state.has_value());
        restoreStoredState (*plugin, *state);
        // The settings are empty, so nothing overrides the values just restored.
        const auto hosted = renderHosted (*plugin, { "restored", 2, 0, {} }, input, {});

        ASSERT_EQ (rendered.getNumSamples(), length);
        const auto [differing, largest] = differences (rendered, hosted);
        EXPECT_EQ (differing, 0) << preset << ": largest difference " << largest;

        // And it is the preset that was heard, not the defaults.
        auto defaults = load (Format::vst3);
        const auto plain = renderHosted (*defaults, { "defaults", 2, 0, {} }, input, {});
        // The count runs over both channels, up to twice the length, so this asks for more than a
        // quarter of all samples to differ.
        EXPECT_GT (differences (rendered, plain).first, length / 2) << preset;
    }

    // A name that is no preset says which there are.
    const auto unknown = run ({ PLOVEX_RENDER_BINARY, folder.getChildFile ("input.wav").getFullPathName(), "-o",
                                folder.getChildFile ("x.wav").getFullPathName(), "--preset", "Vocal" }, status);
    // "Vocal" is only the start of a stored name, and that is not enough to select it.
    EXPECT_EQ (status, 2);
    EXPECT_TRUE (unknown.contains ("Vocal / take 2  (user)")) << unknown;
}

TEST_P (HostedRenderComparison, ProgramAndHostedPluginGiveTheSameSamples)
{
    const auto& comparison = GetParam();
    ASSERT_TRUE (QLM::Test::isolateHome());

    const juce::TemporaryFile scratch;
    const auto folder = scratch.getFile();
    ASSERT_TRUE (folder.createDirectory().wasOk());

    const int length = 3 * (int) sampleRate + 123;
    const auto input = programme (comparison.channels, length, 180.0f, 7);
    // At least one channel is made even when the case has no sidechain, since the file is written
    // either way. It is passed to the program only when the case asks for it.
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
    // For a case without sidechain channels renderHosted never reads the kick, which matches the
    // command without --sidechain.
    const auto hosted = renderHosted (*plugin, comparison, input, kick);

    // Both sizes must hold before the loops below index the two buffers in step.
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
    // Two silent renders would also be equal, so the match counts only if there was sound.
    EXPECT_GT (hosted.getRMSLevel (0, 0, length), 0.01f) << "the hosted plug-in played nothing";
}

// The cases pair mono and stereo inputs with no, mono and stereo sidechains, including keys whose
// channel count differs from the input's. The lambda at the end names each test after its case.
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
