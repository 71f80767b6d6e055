/*
 * Gives render tests a temporary directory to run the command in, with helpers that write and
 * decode audio there and that build or compare test signals. write(), read() and render() all work
 * from the same root, so a test can write an input, render it by its bare name and read the result
 * back. The directory lives as long as the object, so its files must be read before the object
 * goes.
 */
#include "RenderFolder.h"

#include "RenderCommand.h"

#include <cmath>
#include <cstring>

namespace QLM::Test
{
namespace
{
juce::AudioFormatManager& formats()
{
    // Shared by write() and read(). The second static's initialiser registers the formats once, on
    // the first call; doing it on each call would add them again.
    static juce::AudioFormatManager manager;
    static const bool registered = [] {
        manager.registerBasicFormats();
        return true;
    }();
    juce::ignoreUnused (registered);
    return manager;
}
} // namespace

RenderFolder::RenderFolder() : root (juce::String(), juce::TemporaryFile::useHiddenFile)
{
    // TemporaryFile only picks an unused name, so the directory has to be made here.
    root.getFile().createDirectory();
}

RenderFolder::~RenderFolder()
{
    // Deletes the contents first, since the TemporaryFile member's own deletion cannot remove a
    // directory that still holds files.
    root.getFile().deleteRecursively();
}

juce::File RenderFolder::file (const juce::String& name) const
{
    return root.getFile().getChildFile (name);
}

juce::File RenderFolder::write (const juce::String& name, const juce::AudioBuffer<float>& audio, double sampleRate,
                                int bitsPerSample) const
{
    const auto target = file (name);
    // FileOutputStream appends to an existing file, so an old one must go first.
    target.deleteFile();
    auto* format = formats().findFormatForFileExtension (target.getFileExtension());

    if (format == nullptr)
        return {};

    auto stream = std::make_unique<juce::FileOutputStream> (target);
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream.get(), sampleRate, (unsigned int) audio.getNumChannels(), bitsPerSample, {}, 0));

    if (writer == nullptr)
        return {};

    // The writer owns the stream only once it exists. Until then the unique_ptr keeps it, so a
    // refused format frees it.
    stream.release();
    writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    // The writer is destroyed on return, which completes the file before the caller opens it.
    return target;
}

DecodedAudio RenderFolder::read (const juce::String& name) const
{
    DecodedAudio decoded;
    std::unique_ptr<juce::AudioFormatReader> reader (formats().createReaderFor (file (name)));

    if (reader == nullptr)
        return decoded;

    decoded.samples.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&decoded.samples, 0, (int) reader->lengthInSamples, 0, true, true);
    decoded.sampleRate = reader->sampleRate;
    decoded.bitsPerSample = (int) reader->bitsPerSample;
    decoded.isFloat = reader->usesFloatingPointData;
    return decoded;
}

CommandRun RenderFolder::render (const juce::StringArray& arguments, bool onTerminal) const
{
    juce::MemoryOutputStream out, err;
    CommandRun run;
    run.status = Render::run (arguments, out, err, onTerminal, root.getFile());
    run.out = out.toString();
    run.err = err.toString();
    return run;
}

juce::StringArray RenderFolder::contents() const
{
    juce::StringArray names;

    for (const auto& entry : juce::RangedDirectoryIterator (root.getFile(), true, "*",
                                                            juce::File::findFilesAndDirectories))
        names.add (entry.getFile().getRelativePathFrom (root.getFile()));

    names.sort (false);
    return names;
}

juce::StringArray arguments (const char* line)
{
    auto tokens = juce::StringArray::fromTokens (line, " ", "\"");

    // fromTokens leaves the quotes on: "my file.wav" arrives as one token with both marks.
    for (auto& token : tokens)
        token = token.unquoted();

    tokens.removeEmptyStrings();
    return tokens;
}

juce::AudioBuffer<float> toneBurst (int channels, int length, float frequency, float amplitude)
{
    juce::AudioBuffer<float> audio (channels, length);

    for (int c = 0; c < channels; ++c)
        for (int s = 0; s < length; ++s)
        {
            // Rises from 0 at the first sample to 1 at s = length / 2, then falls again.
            const float envelope = std::sin (juce::MathConstants<float>::pi * (float) s / (float) length);
            // Each channel starts 0.3 radians after the one before, so swapped or merged channels
            // show.
            const float phase = juce::MathConstants<float>::twoPi * frequency * (float) s / 48000.0f + 0.3f * (float) c;
            audio.setSample (c, s, amplitude * envelope * std::sin (phase));
        }

    return audio;
}

juce::AudioBuffer<float> impulse (int channels, int length, int at, float height)
{
    juce::AudioBuffer<float> audio (channels, length);
    // A new AudioBuffer's samples are not initialised.
    audio.clear();

    for (int c = 0; c < channels; ++c)
        audio.setSample (c, at, height);

    return audio;
}

bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;

    // Compares bits, so 0.0 and -0.0 count as different.
    for (int c = 0; c < a.getNumChannels(); ++c)
        if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;

    return true;
}
} // namespace QLM::Test
