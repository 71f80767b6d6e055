/*
 * Renders small generated files and examines the audio that comes out: its alignment, length,
 * channels, sample rate and bit depth, and the effect of a sidechain. Each test writes inputs into
 * a scratch folder, runs a command line there and reads the results back from the same folder.
 * Where no absolute answer is at hand, two renders that must be equal are compared sample by
 * sample, often beside a third that must differ. The last test reads the meter table instead of
 * the audio.
 */
#include "RenderFolder.h"

#include <gtest/gtest.h>

#include <cmath>

using QLM::Test::DecodedAudio;
using QLM::Test::identical;
using QLM::Test::impulse;
using QLM::Test::RenderFolder;
using QLM::Test::toneBurst;

namespace
{
// The processing delay in samples. It shows in the output only with --keep-latency, but it always
// counts towards the number of blocks processed.
constexpr int latency = 32;

// Gives the first of equally loud samples, because only a strictly louder one replaces it. A
// silent channel gives 0.
int loudestSample (const juce::AudioBuffer<float>& audio, int channel)
{
    int best = 0;
    for (int s = 1; s < audio.getNumSamples(); ++s)
        if (std::abs (audio.getSample (channel, s)) > std::abs (audio.getSample (channel, best)))
            best = s;
    return best;
}

// Counts with an exact comparison, so even the faintest residue is noticed. A result of 1 means
// that a lone impulse came through with nothing around it.
int nonZeroSamples (const juce::AudioBuffer<float>& audio, int channel)
{
    int count = 0;
    for (int s = 0; s < audio.getNumSamples(); ++s)
        count += audio.getSample (channel, s) != 0.0f ? 1 : 0;
    return count;
}
} // namespace

TEST (RenderAudio, LatencyIsCompensatedUnlessKept)
{
    RenderFolder folder;
    const int length = 3000, at = 700;
    folder.write ("click.wav", impulse (2, length, at, 0.5f));

    // Dry, the delayed input comes out exactly; wet, the compressed click peaks there.
    for (const char* mix : { "Mix=0", "Mix=100" })
    {
        // Compensated, the file keeps 3000 samples and the peak stays at 700. With --keep-latency
        // it has 3032 samples and the peak moves to 732.
        for (const bool keep : { false, true })
        {
            // The four passes write to the same name, so --overwrite is needed from the second one
            // on.
            juce::StringArray args { "click.wav", "-o", "out.wav", "--overwrite", "--set", mix };
            if (keep)
                args.add ("--keep-latency");

            const auto run = folder.render (args);
            ASSERT_EQ (run.status, 0) << run.err;
            const auto out = folder.read ("out.wav");
            const int shift = keep ? latency : 0;

            EXPECT_EQ (out.samples.getNumSamples(), length + shift) << mix << " keep " << keep;
            for (int c = 0; c < 2; ++c)
                EXPECT_EQ (loudestSample (out.samples, c), at + shift) << mix << " keep " << keep;

            // Only the dry signal must be a single sample; for the wet one just the place of its
            // peak is checked.
            if (juce::String (mix) == "Mix=0")
                for (int c = 0; c < 2; ++c)
                    EXPECT_EQ (nonZeroSamples (out.samples, c), 1) << "keep " << keep;
        }
    }

    // An impulse on the first sample comes out on the first sample, and one on the
    // last sample on the last: the tail is flushed.
    for (const int edge : { 0, length - 1 })
    {
        // Sample 2999 leaves the processor at 3031, past the end of the input. It is lost unless
        // the render goes on feeding silence after the last input sample.
        folder.write ("edge.wav", impulse (1, length, edge, 0.5f));
        ASSERT_EQ (folder.render ({ "edge.wav", "-o", "edge-out.wav", "--overwrite", "--set", "Mix=0" }).status, 0);
        const auto out = folder.read ("edge-out.wav");
        // Exact equality is meant: 0.5 has an exact binary form and the dry path must not alter
        // it.
        EXPECT_EQ (out.samples.getSample (0, edge), 0.5f) << "impulse at " << edge;
        EXPECT_EQ (nonZeroSamples (out.samples, 0), 1) << "impulse at " << edge;
    }
}

TEST (RenderAudio, BatchOutputEqualsSingleFileOutputWhateverTheJobs)
{
    RenderFolder folder;
    const juce::StringArray names { "a.wav", "b.wav", "c.wav", "d.wav" };

    // The files differ in length (9000, 10234, 11468 and 12702 samples) and pitch, and b.wav is
    // mono. State carried from one file to the next, or results swapped between jobs, would show
    // up.
    for (int i = 0; i < names.size(); ++i)
        folder.write (names[i], toneBurst (i == 1 ? 1 : 2, 9000 + 1234 * i, 110.0f * (float) (i + 1), 0.9f));

    const juce::StringArray settings { "--preset", "Smack", "--set", "Mix=80" };

    for (const auto& name : names)
    {
        // The prefix keeps these outputs apart from the inputs, which lie in the same folder.
        auto args = juce::StringArray { name, "-o", "single-" + name };
        args.addArray (settings);
        ASSERT_EQ (folder.render (args).status, 0) << name;
    }

    // One job handles the files in turn, four let them run side by side. Both must match the files
    // rendered one at a time.
    for (const char* jobs : { "1", "4" })
    {
        auto args = names;
        // Each job count gets its own folder, so neither run meets the other's files. The test
        // does not create batch1 or batch4; the program has to.
        args.addArray ({ "-d", juce::String ("batch") + jobs, "--jobs", jobs });
        args.addArray (settings);
        const auto run = folder.render (args);
        ASSERT_EQ (run.status, 0) << run.err;

        for (const auto& name : names)
            EXPECT_TRUE (identical (folder.read ("single-" + name).samples,
                                    folder.read (juce::String ("batch") + jobs + "/" + name).samples))
                << name << " with --jobs " << jobs;
    }
}

TEST (RenderAudio, ChannelsLengthAndRateStayAsTheInputs)
{
    struct Case
    {
        int channels;
        double sampleRate;
    };
    for (const auto c : { Case { 1, 48000.0 }, Case { 2, 44100.0 }, Case { 1, 96000.0 } })
    {
        // A new folder for each case lets all of them use out.wav without --overwrite.
        RenderFolder folder;
        folder.write ("in.wav", toneBurst (c.channels, 5555, 300.0f, 0.7f), c.sampleRate);
        const auto run = folder.render ({ "in.wav", "-o", "out.wav" });
        ASSERT_EQ (run.status, 0) << run.err;

        const auto out = folder.read ("out.wav");
        EXPECT_EQ (out.samples.getNumChannels(), c.channels);
        // The length of 5555 is no multiple of a usual block size, so padding the last block would
        // show as extra samples.
        EXPECT_EQ (out.samples.getNumSamples(), 5555);
        EXPECT_EQ (out.sampleRate, c.sampleRate);
        // Correct dimensions alone would also fit a silent file, so some level is required.
        EXPECT_GT (out.samples.getRMSLevel (0, 0, 5555), 0.01f);
    }
}

TEST (RenderAudio, FormatsAndBitDepths)
{
    struct Case
    {
        int inputBits;
        const char* output;
        const char* bits; // empty: the default
        int expectedBits;
        bool expectedFloat;
    };
    // Without --bits the output follows the input's depth where the format allows it: 32 bits stay
    // 32-bit float in WAV but become 24-bit integers in FLAC and AIFF. An explicit --bits wins in
    // either direction.
    const Case cases[] = {
        { 16, "out.wav", "", 16, false },  { 24, "out.wav", "", 24, false },  { 32, "out.wav", "", 32, true },
        { 32, "out.flac", "", 24, false }, { 16, "out.flac", "", 16, false }, { 32, "out.aiff", "", 24, false },
        { 16, "out.aif", "", 16, false },  { 16, "out.wav", "32", 32, true }, { 32, "out.wav", "16", 16, false },
        { 24, "out.flac", "16", 16, false },
    };

    RenderFolder folder;
    const auto input = toneBurst (2, 6000, 200.0f, 0.5f);

    for (const auto& c : cases)
    {
        // The same audio is stored anew at each case's depth, so the depth is the only thing that
        // changes in the input.
        folder.write ("in.wav", input, 48000.0, c.inputBits);
        juce::StringArray args { "in.wav", "-o", c.output, "--overwrite" };
        // An empty text leaves the option out altogether, which is how the default is tested.
        if (juce::String (c.bits).isNotEmpty())
            args.addArray ({ "--bits", c.bits });

        const auto run = folder.render (args);
        ASSERT_EQ (run.status, 0) << run.err;
        const auto out = folder.read (c.output);
        EXPECT_EQ (out.bitsPerSample, c.expectedBits) << c.inputBits << " bits to " << c.output << " " << c.bits;
        EXPECT_EQ (out.isFloat, c.expectedFloat) << c.inputBits << " bits to " << c.output << " " << c.bits;
        EXPECT_EQ (out.samples.getNumSamples(), 6000) << c.output;
    }

    // Ogg Vorbis is lossy: it keeps the channels and the sound, if not every sample.
    ASSERT_EQ (folder.render ({ "in.wav", "-o", "out.ogg" }).status, 0);
    const auto ogg = folder.read ("out.ogg");
    // This is what the last table row naming out.wav left behind, the 16-bit one, while in.wav
    // comes from the final row. Reordering the table changes which files are compared here.
    const auto wav = folder.read ("out.wav");
    EXPECT_EQ (ogg.samples.getNumChannels(), 2);
    // A lossy codec may change the length slightly, so up to 1024 samples either way are accepted.
    EXPECT_NEAR (ogg.samples.getNumSamples(), 6000, 1024);
    EXPECT_NEAR (ogg.samples.getRMSLevel (0, 0, 5000), wav.samples.getRMSLevel (0, 0, 5000), 0.02f);
}

TEST (RenderAudio, AShortSidechainIsPaddedWithSilence)
{
    RenderFolder folder;
    const int length = 20000, kickLength = 6000;
    folder.write ("drums.wav", toneBurst (2, length, 180.0f, 0.3f));

    auto kick = toneBurst (2, kickLength, 60.0f, 1.0f);
    folder.write ("kick.wav", kick);
    auto padded = juce::AudioBuffer<float> (2, length);
    // A new AudioBuffer is not zeroed. Without this the 14000 samples after the kick would be
    // undefined rather than silent.
    padded.clear();
    for (int c = 0; c < 2; ++c)
        padded.copyFrom (c, 0, kick, c, 0, kickLength);
    folder.write ("kick-padded.wav", padded);

    ASSERT_EQ (folder.render ({ "drums.wav", "-o", "plain.wav", "--set", "Input gain=-6" }).status, 0);
    // No setting switches the external key on here, so giving --sidechain has to be enough for it
    // to be heard.
    ASSERT_EQ (folder.render ({ "drums.wav", "-o", "keyed.wav", "--sidechain", "kick.wav", "--set", "Input gain=-6" }).status, 0);
    ASSERT_EQ (folder.render ({ "drums.wav", "-o", "padded.wav", "--sidechain", "kick-padded.wav", "--set", "Input gain=-6" }).status, 0);

    const auto keyed = folder.read ("keyed.wav").samples;
    // The input decides the output's length; the shorter key must not cut it to 6000.
    EXPECT_EQ (keyed.getNumSamples(), length);
    EXPECT_TRUE (identical (keyed, folder.read ("padded.wav").samples));
    // If the key were ignored, the short and the padded one would still agree. Only this
    // difference shows that the equality above means something.
    EXPECT_FALSE (identical (keyed, folder.read ("plain.wav").samples)) << "the sidechain was not heard";
}

TEST (RenderAudio, TheSidechainIsMonoOrStereoWhateverTheInput)
{
    // As on the plug-in's sidechain bus: a mono key keys both channels, so it keys
    // exactly as a stereo key with the same signal on both sides.
    RenderFolder folder;
    const int length = 12000;
    const auto kick = toneBurst (1, length, 60.0f, 1.0f);
    auto kickOnBothSides = juce::AudioBuffer<float> (2, length);
    // Both sides get exact copies, so any difference between the mono and the stereo render comes
    // from how the key is routed.
    for (int c = 0; c < 2; ++c)
        kickOnBothSides.copyFrom (c, 0, kick, 0, 0, length);

    folder.write ("kick-mono.wav", kick);
    folder.write ("kick-stereo.wav", kickOnBothSides);

    struct Keyed
    {
        int inputChannels;
        const char* key;
        const char* twin; // a key that must give the same output, or none
    };

    // A mono key has a stereo twin to be compared with. The stereo key on a mono input has none,
    // so it must merely be accepted and heard.
    const Keyed cases[] = {
        { 2, "kick-mono.wav", "kick-stereo.wav" },
        { 1, "kick-mono.wav", "kick-stereo.wav" },
        { 1, "kick-stereo.wav", nullptr },
    };

    for (const auto& c : cases)
    {
        folder.write ("drums.wav", toneBurst (c.inputChannels, length, 180.0f, 0.3f));
        const juce::StringArray settings { "--set", "Input gain=-6", "--set", "Ratio=12:1", "--overwrite" };

        // The unkeyed reference is rendered again in each case, because drums.wav has just been
        // rewritten and may have another channel count.
        auto plain = juce::StringArray { "drums.wav", "-o", "plain.wav" };
        plain.addArray (settings);
        ASSERT_EQ (folder.render (plain).status, 0);

        auto keyedArgs = juce::StringArray { "drums.wav", "-o", "keyed.wav", "--sidechain", c.key };
        keyedArgs.addArray (settings);
        const auto run = folder.render (keyedArgs);
        ASSERT_EQ (run.status, 0) << c.inputChannels << " channel(s) keyed by " << c.key << ": " << run.err;

        const auto keyed = folder.read ("keyed.wav").samples;
        EXPECT_EQ (keyed.getNumChannels(), c.inputChannels) << c.key;
        EXPECT_FALSE (identical (keyed, folder.read ("plain.wav").samples)) << c.key << " was not heard";

        if (c.twin != nullptr)
        {
            auto twinArgs = juce::StringArray { "drums.wav", "-o", "twin.wav", "--sidechain", c.twin };
            twinArgs.addArray (settings);
            ASSERT_EQ (folder.render (twinArgs).status, 0);
            EXPECT_TRUE (identical (keyed, folder.read ("twin.wav").samples))
                << c.inputChannels << " channel(s): " << c.key << " and " << c.twin << " key differently";
        }
    }
}

TEST (RenderAudio, MeterCsvHasOneRowPerBlock)
{
    RenderFolder folder;
    const int length = 48000, blockSize = 256;
    folder.write ("loud.wav", toneBurst (2, length, 150.0f, 1.0f));
    // An input gain of 0 is the top of its range, so the full-scale tone drives the compressor
    // hard and the reduction column has real values to check.
    const auto run = folder.render ({ "loud.wav", "-o", "out.wav", "--meter-csv", "meters.csv", "--block-size", "256",
                                      "--set", "Input gain=0", "--set", "Ratio=20:1" });
    ASSERT_EQ (run.status, 0) << run.err;

    const auto lines = juce::StringArray::fromLines (folder.file ("meters.csv").loadFileAsString().trimEnd());
    EXPECT_EQ (lines[0], "block,seconds,gain_reduction,gain_reduction_db,needle");
    // The division rounds up, and the delayed tail is included: 48000 + 32 samples are 187.6
    // blocks of 256, so 188 rows are expected, and 189 lines with the heading.
    const int blocks = (length + latency + blockSize - 1) / blockSize;
    ASSERT_EQ (lines.size(), blocks + 1);

    double mostReduction = 0.0;
    for (int b = 0; b < blocks; ++b)
    {
        const auto cells = juce::StringArray::fromTokens (lines[b + 1], ",", {});
        ASSERT_EQ (cells.size(), 5) << lines[b + 1];
        EXPECT_EQ (cells[0].getIntValue(), b);
        // A row carries the time at which its block starts: block 1 is at 256 / 48000, or about
        // 0.005333 seconds.
        EXPECT_NEAR (cells[1].getDoubleValue(), b * blockSize / 48000.0, 1.0e-6);
        const double reduction = cells[2].getDoubleValue();
        // The third column is the share of the level taken away, not a gain. A reduction of 0.5
        // leaves half the level, which the fourth column gives as about -6.02 dB.
        EXPECT_NEAR (cells[3].getDoubleValue(), 20.0 * std::log10 (1.0 - reduction), 0.002);
        EXPECT_GE (cells[4].getDoubleValue(), 0.0);
        EXPECT_LE (cells[4].getDoubleValue(), 1.0);
        mostReduction = std::max (mostReduction, reduction);
    }

    EXPECT_GT (mostReduction, 0.5) << "a full-scale tone at 20:1 is compressed hard";

    // In a batch the meter path is a folder with one file per input.
    folder.write ("quiet.wav", toneBurst (1, 4800, 150.0f, 0.1f));
    ASSERT_EQ (folder.render ({ "loud.wav", "quiet.wav", "-d", "outs", "--meter-csv", "meters" }).status, 0);
    // Each table takes its input's name with the extension changed to csv. The test does not
    // create the meters folder beforehand.
    EXPECT_TRUE (folder.file ("meters/loud.csv").existsAsFile());
    EXPECT_TRUE (folder.file ("meters/quiet.csv").existsAsFile());
}
