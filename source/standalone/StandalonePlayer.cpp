/*
 * Moves audio between a device and the processor through one buffer that is processed in place.
 * `prepare` sizes the buffer and sets `prepared`, the device callback splits its samples into
 * blocks for `playBlock`, and `release` clears the flag, after which the callback gives silence.
 * Device errors take a separate path: an atomic state hands a fixed text array from the reporting
 * thread to the one that collects it.
 */
#include "StandalonePlayer.h"

#include <algorithm>
#include <cstring>

namespace QLM
{
// A processor that is still set must be alive here, since release() calls it.
StandalonePlayer::~StandalonePlayer()
{
    release();
}

void StandalonePlayer::setProcessor (juce::AudioProcessor* newProcessor)
{
    // The old processor gets its releaseResources before the pointer changes; the new one stays
    // unprepared until a device starts or prepare() is called.
    release();
    processor = newProcessor;
}

void StandalonePlayer::prepare (double sampleRate, int blockSize)
{
    release();

    if (processor == nullptr || sampleRate <= 0.0 || blockSize <= 0)
        return;

    // All buses stay as the processor has them, the sidechain included.
    processorInputs = processor->getTotalNumInputChannels();
    processorOutputs = processor->getTotalNumOutputChannels();
    preparedBlockSize = blockSize;

    // Inputs and outputs share channels, so the larger count is enough: 4 inputs and 2 outputs
    // need 4 channels. At least one channel is made even for a processor with none.
    buffer.setSize (std::max ({ processorInputs, processorOutputs, 1 }), blockSize);
    midi.ensureSize (256);

    processor->setProcessingPrecision (juce::AudioProcessor::singlePrecision);
    // Comes before prepareToPlay so that the processor already reports the new rate and block size
    // inside it.
    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);
    prepared = true;
}

void StandalonePlayer::release()
{
    // Only a completed prepare() is matched with releaseResources, so calling this twice does
    // nothing more.
    if (prepared && processor != nullptr)
        processor->releaseResources();

    prepared = false;
}

void StandalonePlayer::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    prepare (device->getCurrentSampleRate(), device->getCurrentBufferSizeSamples());
}

void StandalonePlayer::audioDeviceStopped()
{
    release();
}

void StandalonePlayer::audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs,
                                                         float* const* outputs, int numOutputs, int numSamples,
                                                         const juce::AudioIODeviceCallbackContext&)
{
    if (! prepared)
    {
        for (int channel = 0; channel < numOutputs; ++channel)
            if (outputs[channel] != nullptr)
                juce::FloatVectorOperations::clear (outputs[channel], numSamples);

        return;
    }

    // With 512 samples prepared and 1100 delivered, the blocks are 512, 512 and 76.
    for (int offset = 0; offset < numSamples; offset += preparedBlockSize)
        playBlock (inputs, numInputs, outputs, numOutputs, offset, std::min (preparedBlockSize, numSamples - offset));
}

void StandalonePlayer::playBlock (const float* const* inputs, int numInputs, float* const* outputs, int numOutputs,
                                  int offset, int numSamples) noexcept
{
    // Read once, so one block is muted or heard on all its channels alike.
    const bool muted = inputMuted.load();

    // The processor's inputs, then any channel it has only as an output, start clear.
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        auto* destination = buffer.getWritePointer (channel);

        // The buffer still holds the previous block's output, so a channel that gets no input must
        // be cleared, not skipped.
        if (channel < processorInputs && channel < numInputs && ! muted && inputs[channel] != nullptr)
            std::memcpy (destination, inputs[channel] + offset, sizeof (float) * (size_t) numSamples);
        else
            juce::FloatVectorOperations::clear (destination, numSamples);
    }

    // A view of the first numSamples of the made buffer: no allocation.
    juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), numSamples);
    // Drops events the processor left behind, which would otherwise be fed to it again.
    midi.clear();
    processor->processBlock (block, midi);

    for (int channel = 0; channel < numOutputs; ++channel)
    {
        if (outputs[channel] == nullptr)
            continue;

        if (channel < processorOutputs)
            std::memcpy (outputs[channel] + offset, block.getReadPointer (channel), sizeof (float) * (size_t) numSamples);
        else
            juce::FloatVectorOperations::clear (outputs[channel] + offset, numSamples);
    }
}

void StandalonePlayer::audioDeviceError (const juce::String& message)
{
    // Whichever thread reports it: keep the text in place for the message thread.
    int expected = noError;

    // Only the thread that moves the state from noError may write the text. An error that arrives
    // while another is being written or waits to be taken is dropped.
    if (! errorState.compare_exchange_strong (expected, writingError))
        return;

    const char* text = message.toRawUTF8();
    size_t i = 0;

    // Keeps at most 511 bytes, leaving room for the terminating zero.
    for (; text[i] != 0 && i + 1 < errorText.size(); ++i)
        errorText[i] = text[i];

    errorText[i] = 0;
    // Published last, so a reader that sees errorReady finds the whole text.
    errorState.store (errorReady);
}

juce::String StandalonePlayer::takeDeviceError()
{
    if (errorState.load() != errorReady)
        return {};

    const juce::String message (juce::CharPointer_UTF8 (errorText.data()));
    // The text is copied first: once the state is noError, another thread may overwrite the array.
    errorState.store (noError);
    return message;
}
} // namespace QLM
