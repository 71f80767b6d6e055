/*
 * Opens audio files for reading and chooses how an output is to be written, on top of one JUCE
 * format manager that the constructor fills. Problems come back as text in the returned structure
 * instead of as exceptions. Callers must test error first, since outputFormatFor can return a
 * format together with an error. The format pointer belongs to the manager, so it must not outlive
 * this object.
 */
#include "AudioFiles.h"

namespace QLM::Render
{
namespace
{
constexpr int fallbackBitDepth = 24;
// Must match an entry of the format's quality options letter for letter, because it is looked up
// there by text.
constexpr const char* oggQuality = "256 kbps";

bool isOgg (const juce::AudioFormat& format)
{
    return dynamic_cast<const juce::OggVorbisAudioFormat*> (&format) != nullptr;
}

/** The depth we would write for this input: 16 and 24 bits stay, floating point
    (or 32-bit whole numbers) become 32-bit float, anything else (8 bits, a lossy
    source) 0, meaning none in particular. */
int sourceBitDepth (const juce::AudioFormatReader& input)
{
    // Tested first because JUCE's Ogg reader delivers floating point: the next test would
    // otherwise take a lossy source for a 32-bit one.
    if (input.getFormatName() == "Ogg-Vorbis file")
        return 0;

    if (input.usesFloatingPointData || input.bitsPerSample == 32)
        return 32;

    return input.bitsPerSample == 16 || input.bitsPerSample == 24 ? (int) input.bitsPerSample : 0;
}

/** The depths we offer for a format: 32 only where it is stored as floating point. */
juce::Array<int> offeredDepths (juce::AudioFormat& format)
{
    juce::Array<int> depths;

    // The WAV test stands for "stored as floating point". Another format that lists 32 bits is
    // therefore not offered that depth.
    for (const int bits : { 16, 24, 32 })
        if (format.getPossibleBitDepths().contains (bits) && (bits != 32 || dynamic_cast<juce::WavAudioFormat*> (&format) != nullptr))
            depths.add (bits);

    return depths;
}
} // namespace

AudioFiles::AudioFiles()
{
    formats.registerBasicFormats();
}

AudioFiles::Opened AudioFiles::open (const juce::File& file) const
{
    const auto name = file.getFullPathName();

    // Asked before existsAsFile, which is false for a folder too and would report it as missing.
    if (file.isDirectory())
        return { nullptr, name + ": is a folder, not an audio file" };

    if (! file.existsAsFile())
        return { nullptr, name + ": no such file" };

    auto stream = file.createInputStream();

    if (stream == nullptr)
        return { nullptr, name + ": cannot be read (permission?)" };

    // The reader takes over the stream. The formats are tried on the content, so a wrong extension
    // does not prevent reading.
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (std::move (stream)));

    if (reader == nullptr)
        return { nullptr, name + ": not a readable WAV, AIFF, FLAC or Ogg Vorbis file" };

    // Guards later code against dividing by a zero rate or having no channel. A length of 0
    // passes: an empty file is valid.
    if (reader->numChannels < 1 || reader->sampleRate <= 0.0 || reader->lengthInSamples < 0)
        return { nullptr, name + ": damaged audio file (no channels, sample rate or length)" };

    return { std::move (reader), {} };
}

AudioFiles::OutputFormat AudioFiles::outputFormatFor (const juce::File& output, int requestedBitDepth,
                                                      const juce::AudioFormatReader& input) const
{
    OutputFormat result;
    result.format = formatForExtension (output.getFileExtension());
    const auto name = output.getFullPathName();

    // An empty extension also gives a null format, so it is tested before that case to get its own
    // message.
    if (output.getFileExtension().isEmpty())
    {
        result.error = name + ": has no extension to say its format; use " + extensionList();
        return result;
    }

    if (result.format == nullptr)
    {
        result.error = name + ": unknown output format \"" + output.getFileExtension() + "\"; use " + extensionList();
        return result;
    }

    if (isOgg (*result.format))
    {
        if (requestedBitDepth != 0)
            result.error = name + ": Ogg Vorbis has no bit depth; leave out --bits";

        result.bitDepth = 16; // not stored; the encoder takes floating point
        // indexOf gives -1 when the text is not in the list; jmax turns that into the first
        // option, so the index stays valid.
        result.quality = juce::jmax (0, result.format->getQualityOptions().indexOf (oggQuality));
        return result;
    }

    const auto depths = offeredDepths (*result.format);

    if (requestedBitDepth != 0)
    {
        // Set even when the depth is refused below; the error is what tells the caller not to use
        // it.
        result.bitDepth = requestedBitDepth;

        if (! depths.contains (requestedBitDepth))
        {
            juce::StringArray texts;
            for (const int bits : depths)
                texts.add (juce::String (bits));

            result.error = name + ": " + result.format->getFormatName() + " is written with "
                           + texts.joinIntoString (" or ") + " bits, not " + juce::String (requestedBitDepth);
        }

        return result;
    }

    const int source = sourceBitDepth (input);
    // A 16-bit input stays at 16 bits. A 32-bit float input written to FLAC falls back to 24, as
    // does an 8-bit one, whose source depth is 0.
    result.bitDepth = depths.contains (source) ? source : fallbackBitDepth;
    return result;
}

juce::String AudioFiles::describe (const juce::AudioFormatReader& reader)
{
    return juce::String (reader.numChannels) + " channel(s) at " + juce::String (reader.sampleRate) + " Hz";
}

juce::String AudioFiles::extensionList() const
{
    // Fixed text, not read from the manager, so it has to be edited by hand when the supported
    // formats change.
    return ".wav, .aiff, .flac or .ogg";
}

bool AudioFiles::writesExtension (const juce::String& extension) const
{
    return formatForExtension (extension) != nullptr;
}

juce::AudioFormat* AudioFiles::formatForExtension (const juce::String& extension) const
{
    // "WAV", ".wav" and "wav" all become "wav" here; the lookup below puts a single dot back.
    const auto wanted = extension.trimCharactersAtStart (".").toLowerCase();

    if (wanted.isEmpty())
        return nullptr;

    return formats.findFormatForFileExtension ("." + wanted);
}
} // namespace QLM::Render
