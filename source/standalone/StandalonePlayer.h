#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <vector>

namespace QLM
{
/** Plays a processor from an audio device, every one of its buses included: the
    device's input channels, in order, feed the processor's input channels (main input
    first, then the sidechain), the processor's main output goes to the device's output
    channels. An input channel the device does not have is silence, and so is every
    input while the input is muted; a device output the processor does not have is
    silence. The processor is prepared with all its buses as they are (the framework's
    own player would disable all but the main ones).

    The audio thread takes no lock and allocates nothing here: the buffer is made when
    the device starts, and a device that hands over more samples than it announced is
    played in blocks of the announced size. */
class StandalonePlayer final : public juce::AudioIODeviceCallback
{
public:
    StandalonePlayer() = default;
    ~StandalonePlayer() override;

    /** Plays `processor` (or nothing). Only while no device runs this callback: the
        device prepares it when it starts. */
    void setProcessor (juce::AudioProcessor* processor);
    juce::AudioProcessor* getProcessor() const noexcept { return processor; }

    void setInputMuted (bool muted) noexcept { inputMuted.store (muted); }
    bool isInputMuted() const noexcept { return inputMuted.load(); }

    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs,
                                           int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceStopped() override;
    /** Any thread: kept for the message thread to show (see takeDeviceError). */
    void audioDeviceError (const juce::String& message) override;

    /** The last error a device reported and nobody has taken yet, or nothing. */
    juce::String takeDeviceError();

    /** Prepares the processor for this rate and largest block size, as a device
        starting would. */
    void prepare (double sampleRate, int blockSize);
    void release();

private:
    void playBlock (const float* const* inputs, int numInputs, float* const* outputs, int numOutputs,
                    int offset, int numSamples) noexcept;

    juce::AudioProcessor* processor = nullptr;
    std::atomic<bool> inputMuted { true };

    bool prepared = false;
    int preparedBlockSize = 0;
    int processorInputs = 0;
    int processorOutputs = 0;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;

    enum ErrorState { noError, writingError, errorReady };
    std::atomic<int> errorState { noError };
    std::array<char, 512> errorText {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandalonePlayer)
};
} // namespace QLM
