#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace QLM::Render
{
/** The audio files the renderer reads and writes: WAV, AIFF, FLAC and Ogg Vorbis
    through the framework's formats, each problem told with the file's name. */
class AudioFiles
{
public:
    AudioFiles();

    struct Opened
    {
        std::unique_ptr<juce::AudioFormatReader> reader;
        juce::String error;
    };

    /** Opens a file for reading, or says why it cannot be read. */
    Opened open (const juce::File& file) const;

    /** How an output is written: its format from the extension and its bit depth. */
    struct OutputFormat
    {
        juce::AudioFormat* format = nullptr;
        int bitDepth = 0;
        int quality = 0;
        juce::String error;
    };

    /** The format for `output` with the requested bit depth (0: the input's where the
        format has it, else 24), or why there is none. */
    OutputFormat outputFormatFor (const juce::File& output, int requestedBitDepth,
                                  const juce::AudioFormatReader& input) const;

    /** "2 channel(s) at 48000 Hz", for messages. */
    static juce::String describe (const juce::AudioFormatReader& reader);

    /** ".wav, .aiff, ..." for messages. */
    juce::String extensionList() const;

    /** True when `extension` (with or without its dot) names a format we write. */
    bool writesExtension (const juce::String& extension) const;

private:
    juce::AudioFormat* formatForExtension (const juce::String& extension) const;

    mutable juce::AudioFormatManager formats;
};
} // namespace QLM::Render
