#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace QLM::Test
{
/** What a run of the command gave: its exit status and what it wrote. */
struct CommandRun
{
    int status = -1;
    juce::String out;
    juce::String err;
};

/** Decoded audio with the file's own description. */
struct DecodedAudio
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
    int bitsPerSample = 0;
    bool isFloat = false;
};

/** A scratch folder of audio files that plovex-render runs in (through its run()
    function, with the folder as its working directory). Gone with the object. */
class RenderFolder
{
public:
    RenderFolder();
    ~RenderFolder();

    juce::File file (const juce::String& name) const;

    /** Writes `audio` in the format the name's extension gives. */
    juce::File write (const juce::String& name, const juce::AudioBuffer<float>& audio, double sampleRate = 48000.0,
                      int bitsPerSample = 32) const;

    DecodedAudio read (const juce::String& name) const;

    /** Runs the command; `onTerminal` tells it that its messages go to a terminal. */
    CommandRun render (const juce::StringArray& arguments, bool onTerminal = false) const;

    /** Every file and folder in it, hidden ones too, sorted. */
    juce::StringArray contents() const;

private:
    juce::TemporaryFile root;
};

/** A command line split at spaces, "quoted words" kept together (without their quotes). */
juce::StringArray arguments (const char* line);

/** A sine of `frequency` Hz at 48 kHz, swelling and fading so that the compressor works. */
juce::AudioBuffer<float> toneBurst (int channels, int length, float frequency, float amplitude);

/** Silence but for one sample of `height` at `at` in every channel. */
juce::AudioBuffer<float> impulse (int channels, int length, int at, float height);

/** True when both have the same channels and length and every sample is equal. */
bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b);
} // namespace QLM::Test
