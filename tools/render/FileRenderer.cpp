/*
 * Renders one audio file offline through a processor created for that file alone. What the files
 * themselves rule out, such as too many channels, a mismatched sidechain rate or an unusable
 * output format, is refused before the processor exists and before any output is created. The
 * processor then gets its buses, its settings and its preparation, in that order. One loop reads a
 * block, adds the sidechain, processes in place, logs the meters and writes the samples wanted.
 * Both outputs are committed only after the last block, so a render that fails earlier commits
 * neither.
 */
#include "FileRenderer.h"

#include "AudioFiles.h"
#include "MeterLog.h"
#include "PendingFile.h"

#include "product/PlovexProcessor.h"

namespace QLM::Render
{
namespace
{
juce::AudioChannelSet busOf (int channels)
{
    return channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
}

/** The input's channels on the main buses and the sidechain's (if any, mono or
    stereo) on its own. */
juce::AudioProcessor::BusesLayout layoutFor (int channels, int sidechainChannels)
{
    // Without a sidechain its bus is still listed, as disabled, because JUCE expects a layout to
    // name each bus the processor has. The input buses follow the channel order of the buffer in
    // render().
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (busOf (channels));
    layout.inputBuses.add (sidechainChannels > 0 ? busOf (sidechainChannels) : juce::AudioChannelSet::disabled());
    layout.outputBuses.add (busOf (channels));
    return layout;
}
} // namespace

// Only a reference is kept, so the settings must outlive the renderer.
FileRenderer::FileRenderer (const ProcessorSettings& s) : settings (s) {}

juce::Result FileRenderer::render (const RenderJob& job, const Progress& progress) const
{
    const AudioFiles files;
    auto input = files.open (job.input);

    if (input.reader == nullptr)
        return juce::Result::fail (input.error);

    auto& reader = *input.reader;
    const int channels = (int) reader.numChannels;

    if (channels > 2)
        return juce::Result::fail (job.input.getFullPathName() + ": has " + juce::String (channels)
                                   + " channels; Plovex processes mono or stereo");

    const bool withSidechain = job.sidechain != juce::File();
    AudioFiles::Opened sidechain;

    if (withSidechain)
    {
        sidechain = files.open (job.sidechain);

        if (sidechain.reader == nullptr)
            return juce::Result::fail (sidechain.error);

        if (sidechain.reader->numChannels > 2)
            return juce::Result::fail (job.sidechain.getFullPathName() + ": has " + juce::String (sidechain.reader->numChannels)
                                       + " channels; the sidechain is mono or stereo");

        // Both files are read at the same sample positions with no resampling, so at different
        // rates the key would drift against the input.
        if (sidechain.reader->sampleRate != reader.sampleRate)
            return juce::Result::fail (job.sidechain.getFullPathName() + ": the sidechain runs at "
                                       + juce::String (sidechain.reader->sampleRate) + " Hz but " + job.input.getFileName()
                                       + " at " + juce::String (reader.sampleRate) + " Hz; they must match");
    }

    const int sidechainChannels = withSidechain ? (int) sidechain.reader->numChannels : 0;

    const auto format = files.outputFormatFor (job.output, job.bitDepth, reader);

    if (format.error.isNotEmpty())
        return juce::Result::fail (format.error);

    // The processor, set up as a host sets up an inserted plug-in.
    PlovexProcessor processor;

    if (! processor.setBusesLayout (layoutFor (channels, sidechainChannels)))
        return juce::Result::fail (job.input.getFullPathName() + ": the processor refuses this channel layout");

    settings.applyTo (processor);
    const int blockSize = job.blockSize;
    processor.setNonRealtime (true); // an offline render, as a host's bounce
    // prepareToPlay() does not itself record the values that getSampleRate() and getBlockSize()
    // report, so they are set first.
    processor.setRateAndBufferSizeDetails (reader.sampleRate, blockSize);
    processor.prepareToPlay (reader.sampleRate, blockSize);

    // The output file, written beside its target and moved into place at the end.
    PendingFile pendingOutput (job.output);
    auto stream = pendingOutput.createStream();

    if (stream == nullptr)
        return juce::Result::fail (job.output.getFullPathName() + ": cannot be written (folder not writable?)");

    // The stream is only lent here: createWriterFor() takes it over on success but leaves it with
    // the caller when it returns null, so release() has to wait for the check below.
    std::unique_ptr<juce::AudioFormatWriter> writer (format.format->createWriterFor (
        stream.get(), reader.sampleRate, (unsigned int) channels, format.bitDepth, {}, format.quality));

    if (writer == nullptr)
        return juce::Result::fail (job.output.getFullPathName() + ": " + format.format->getFormatName() + " cannot store "
                                   + AudioFiles::describe (reader) + " at " + juce::String (format.bitDepth) + " bits");

    stream.release(); // the writer owns it now

    std::unique_ptr<MeterLog> meters;

    if (job.meterCsv != juce::File())
    {
        meters = std::make_unique<MeterLog> (job.meterCsv);

        if (! meters->isOpen())
            return juce::Result::fail (meters->getError());
    }

    // The output keeps the input's length and starts with its first sample unless
    // the raw latency is asked for; either way silence follows the input until the
    // last delayed sample has come out.
    const auto inputLength = reader.lengthInSamples;
    const juce::int64 latency = processor.getLatencySamples();
    const juce::int64 skipped = job.keepLatency ? 0 : latency;
    const juce::int64 outputLength = job.keepLatency ? inputLength + latency : inputLength;
    const juce::int64 processedLength = skipped + outputLength;

    // Main channels come first, then the key: a stereo input with a mono sidechain uses channels 0
    // and 1 for the input and 2 for the key.
    juce::AudioBuffer<float> buffer (channels + sidechainChannels, blockSize);
    juce::AudioBuffer<float> sidechainBlock (juce::jmax (1, sidechainChannels), blockSize);
    juce::MidiBuffer midi;
    const float* outputChannels[3] = { nullptr, nullptr, nullptr };

    int block = 0;

    for (juce::int64 position = 0; position < processedLength; position += blockSize, ++block)
    {
        // Past their ends the readers give silence.
        reader.read (&buffer, 0, blockSize, position, true, channels > 1);

        if (withSidechain)
        {
            // The read above is handed the whole buffer, key channels included, so the sidechain
            // goes through a block of its own and is copied in afterwards.
            sidechain.reader->read (&sidechainBlock, 0, blockSize, position, true, sidechainChannels > 1);

            for (int c = 0; c < sidechainChannels; ++c)
                buffer.copyFrom (channels + c, 0, sidechainBlock, c, 0, blockSize);
        }

        processor.processBlock (buffer, midi);

        if (meters != nullptr)
            meters->addBlock (block, (double) position / reader.sampleRate, processor.dsp->getHostMeterValue (0),
                              processor.dsp->getMeterValue (0));

        // The part of this block that belongs in the output, in processed samples. With 1000 input
        // samples, a latency of 32 and blocks of 512, processedLength is 1032: the first block
        // gives 32 to 512 (480 samples), the second all 512, the third 1024 to 1032 (8), which
        // makes 1000 again. A block that lies wholly within the latency writes nothing.
        const auto first = juce::jmax (position, skipped);
        const auto end = juce::jmin (position + blockSize, processedLength);

        if (end > first)
        {
            for (int c = 0; c < channels; ++c)
                outputChannels[c] = buffer.getReadPointer (c, (int) (first - position));

            if (! writer->writeFromFloatArrays (outputChannels, channels, (int) (end - first)))
                return juce::Result::fail (job.output.getFullPathName() + ": writing failed (disk full?)");
        }

        if (progress)
            progress ((double) juce::jmin (position + blockSize, processedLength) / (double) processedLength);
    }

    processor.releaseResources();

    // The writer finishes the file's header as it goes.
    writer.reset();

    // Destroying the writer has also closed its stream, so the complete file is what gets moved.
    // If the move fails, the meter log is not committed either.
    if (auto result = pendingOutput.commit(); result.failed())
        return result;

    if (meters != nullptr)
        return meters->commit();

    return juce::Result::ok();
}
} // namespace QLM::Render
