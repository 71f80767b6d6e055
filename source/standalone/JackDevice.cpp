/*
 * Runs audio as a client of a JACK server. open() joins the server and selects channels, start()
 * prepares a callback and hands it to the process thread, and close() stops the sound but keeps
 * the client and its connections. JACK's own callbacks move audio, count overruns or leave notes;
 * the timer picks the notes up and does the slow work of restarting, leaving and rejoining. The
 * callback pointer is the hand-over point between the two sides: while it is null, process()
 * writes silence and leaves the active port lists alone, so they may be rebuilt.
 */
#include "JackDevice.h"

#include <algorithm>
#include <cstring>
#include <thread>

namespace QLM
{
JackDevice::JackDevice (const Server& server, const juce::String& clientName, BusPorts busPorts,
                        std::function<void()> onSettingsChanged)
    : juce::AudioIODevice (server.name, "JACK"),
      jack (JackLibrary::get()),
      listed (server),
      wantedClientName (clientName),
      ports (std::move (busPorts)),
      settingsChanged (std::move (onSettingsChanged))
{
    startTimer (pollIntervalMs);
}

JackDevice::~JackDevice()
{
    // The timer goes first, so no tick can rejoin or restart anything while the client is being
    // taken down.
    stopTimer();
    close();
    leave();
}

//==============================================================================
bool JackDevice::join()
{
    if (! jack.isLoaded())
    {
        lastError = "JACK is not installed (libjack.so.0 was not found)";
        return false;
    }

    jack_status_t status {};
    // JackNoStartServer makes a missing server a failure instead of launching one; JackServerName
    // makes JACK read the extra last argument, this device's name, as the server to join.
    client = jack.client_open (wantedClientName.toRawUTF8(), static_cast<jack_options_t> (JackNoStartServer | JackServerName),
                               &status, getName().toRawUTF8());

    if (client == nullptr)
    {
        lastError = "No JACK server named \"" + getName() + "\" is running";
        return false;
    }

    // A shutdown flag left from an earlier connection would make the next timer tick drop the new
    // one, so the notes are cleared before the callbacks can write them.
    shutDown = false;
    shutdownReason.fill (0);
    blockSizeChanged = false;

    jack.set_process_callback (client, processCallback, this);
    jack.set_buffer_size_callback (client, bufferSizeCallback, this);
    jack.set_xrun_callback (client, xrunCallback, this);
    jack.on_info_shutdown (client, shutdownCallback, this);

    const auto registerPorts = [this] (const std::vector<BusPorts::Port>& wanted, unsigned long flags,
                                       std::vector<jack_port_t*>& registered) {
        registered.clear();

        for (const auto& port : wanted)
        {
            auto* registeredPort = jack.port_register (client, port.name.toRawUTF8(), JACK_DEFAULT_AUDIO_TYPE, flags, 0);

            if (registeredPort == nullptr)
            {
                lastError = "The JACK server refused the port \"" + port.name + "\"";
                return false;
            }

            registered.push_back (registeredPort);
        }

        return true;
    };

    if (! registerPorts (ports.inputs, JackPortIsInput, inputPorts)
        || ! registerPorts (ports.outputs, JackPortIsOutput, outputPorts))
    {
        leave();
        return false;
    }

    // On a rejoin this restores the channels of the last open(), whose bits are kept while the
    // server is away. It has to come before activate(), after which process() may run.
    chooseActivePorts();

    if (jack.activate (client) != 0)
    {
        // Set before leave(): getClientName() is empty once the client is gone.
        lastError = "The JACK server did not start the client \"" + getClientName() + "\"";
        leave();
        return false;
    }

    wireMainPorts();
    lastError.clear();
    return true;
}

void JackDevice::leave()
{
    if (client == nullptr)
        return;

    // Closing takes the client out of the server's graph first.
    jack.client_close (client);
    client = nullptr;
    inputPorts.clear();
    outputPorts.clear();
    activeInputPorts.clear();
    activeOutputPorts.clear();
    idleOutputPorts.clear();
}

// Pairs main-bus ports with the machine's ports in order, until either list runs out. With ports
// Input L, Input R, Sidechain L, Sidechain R and two physical inputs, the first two are connected
// and the sidechain is left open. It runs once per join, so a later open() on the same client
// leaves the user's rewiring as it is.
void JackDevice::wireMainPorts()
{
    const auto wire = [this] (const std::vector<BusPorts::Port>& wanted, const std::vector<jack_port_t*>& registered,
                              unsigned long physicalFlags, bool toPhysical) {
        const char** physical = jack.get_ports (client, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsPhysical | physicalFlags);

        if (physical == nullptr)
            return;

        int next = 0;

        for (size_t i = 0; i < wanted.size() && physical[next] != nullptr; ++i)
        {
            if (! wanted[i].onMainBus)
                continue;

            const char* ours = jack.port_name (registered[i]);

            if (toPhysical)
                jack.connect (client, ours, physical[next]);
            else
                jack.connect (client, physical[next], ours);

            ++next;
        }

        jack.free (physical);
    };

    // The directions look crossed because JACK names them from the port's side: a sound card's
    // capture port is an output that feeds our inputs.
    wire (ports.inputs, inputPorts, JackPortIsOutput, false);
    wire (ports.outputs, outputPorts, JackPortIsInput, true);
}

void JackDevice::chooseActivePorts()
{
    activeInputPorts.clear();
    activeOutputPorts.clear();
    idleOutputPorts.clear();

    for (size_t i = 0; i < inputPorts.size(); ++i)
        if (activeInputs[(int) i])
            activeInputPorts.push_back (inputPorts[i]);

    // Unselected outputs are remembered so that process() can silence them. The callback sees the
    // selected ports packed together: with bits 1 and 3 set, its channels 0 and 1 are ports 1 and
    // 3.
    for (size_t i = 0; i < outputPorts.size(); ++i)
        (activeOutputs[(int) i] ? activeOutputPorts : idleOutputPorts).push_back (outputPorts[i]);

    inputBuffers.assign (activeInputPorts.size(), nullptr);
    inputChunk.assign (activeInputPorts.size(), nullptr);
    outputBuffers.assign (activeOutputPorts.size(), nullptr);
    outputChunk.assign (activeOutputPorts.size(), nullptr);
}

//==============================================================================
juce::StringArray JackDevice::getOutputChannelNames()
{
    return ports.outputNames();
}

juce::StringArray JackDevice::getInputChannelNames()
{
    return ports.inputNames();
}

juce::Array<double> JackDevice::getAvailableSampleRates()
{
    // The server's one rate; before joining, the one it had when it was listed.
    const double rate = client != nullptr ? getCurrentSampleRate() : listed.sampleRate;
    return rate > 0.0 ? juce::Array<double> { rate } : juce::Array<double>();
}

juce::Array<int> JackDevice::getAvailableBufferSizes()
{
    const int size = getDefaultBufferSize();
    return size > 0 ? juce::Array<int> { size } : juce::Array<int>();
}

int JackDevice::getDefaultBufferSize()
{
    return client != nullptr ? getCurrentBufferSizeSamples() : listed.blockSize;
}

int JackDevice::getCurrentBufferSizeSamples()
{
    return client != nullptr ? (int) jack.get_buffer_size (client) : 0;
}

double JackDevice::getCurrentSampleRate()
{
    return client != nullptr ? (double) jack.get_sample_rate (client) : 0.0;
}

juce::String JackDevice::getClientName() const
{
    return client != nullptr ? juce::String::fromUTF8 (jack.get_client_name (client)) : juce::String();
}

//==============================================================================
juce::String JackDevice::open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels, double, int)
{
    close();

    // The server sets rate and block size; a server that came back since is joined again.
    if (client == nullptr && ! join())
        return lastError;

    activeInputs.clear();
    activeOutputs.clear();

    // Bits beyond the last port are dropped: with four inputs, a request for channels 0 to 5 keeps
    // 0 to 3.
    for (int i = 0; i < (int) ports.inputs.size(); ++i)
        activeInputs.setBit (i, inputChannels[i]);

    for (int i = 0; i < (int) ports.outputs.size(); ++i)
        activeOutputs.setBit (i, outputChannels[i]);

    chooseActivePorts();
    xruns = 0;
    opened = true;
    lastError.clear();
    return {};
}

void JackDevice::close()
{
    stop();
    opened = false;
}

bool JackDevice::isOpen()
{
    return opened;
}

void JackDevice::start (juce::AudioIODeviceCallback* newCallback)
{
    if (! opened)
        return;

    if (client == nullptr)
    {
        // The server is away: this callback starts when it is back.
        waitingCallback = newCallback;
        return;
    }

    if (newCallback == callback.load())
        return;

    // The old callback is told it has stopped only after swapCallback() has seen the process
    // thread leave it.
    if (auto* previous = swapCallback (nullptr))
        previous->audioDeviceStopped();

    if (newCallback != nullptr)
    {
        // Prepare, store the block size, then install: once the pointer is in place the next cycle
        // may use it, and process() cuts its chunks to the stored size.
        newCallback->audioDeviceAboutToStart (this);
        announcedBlockSize = getCurrentBufferSizeSamples();
        swapCallback (newCallback);
    }
}

void JackDevice::stop()
{
    // A waiting callback gets no audioDeviceStopped(): it either never started or was told when
    // the server went away.
    waitingCallback = nullptr;

    if (auto* previous = swapCallback (nullptr))
        previous->audioDeviceStopped();
}

bool JackDevice::isPlaying()
{
    return callback.load() != nullptr;
}

juce::String JackDevice::getLastError()
{
    return lastError;
}

juce::BigInteger JackDevice::getActiveOutputChannels() const
{
    return opened ? activeOutputs : juce::BigInteger();
}

juce::BigInteger JackDevice::getActiveInputChannels() const
{
    return opened ? activeInputs : juce::BigInteger();
}

// Takes the worst port, so latencies of 256 and 1024 give 1024. Without a client the port lists
// are empty and the answer is 0.
int JackDevice::largestLatency (const std::vector<jack_port_t*>& busPorts, jack_latency_callback_mode_t mode) const
{
    jack_nframes_t latency = 0;

    for (auto* port : busPorts)
    {
        jack_latency_range_t range {};
        jack.port_get_latency_range (port, mode, &range);
        latency = std::max (latency, range.max);
    }

    return (int) latency;
}

int JackDevice::getOutputLatencyInSamples()
{
    return largestLatency (outputPorts, JackPlaybackLatency);
}

int JackDevice::getInputLatencyInSamples()
{
    return largestLatency (inputPorts, JackCaptureLatency);
}

int JackDevice::getXRunCount() const noexcept
{
    return xruns.load();
}

//==============================================================================
juce::AudioIODeviceCallback* JackDevice::swapCallback (juce::AudioIODeviceCallback* newCallback)
{
    // Exchange first, then wait. process() raises insideCallback before it loads the pointer, so
    // either the loop below sees the flag or process() sees the new pointer. Reversing the order
    // on either side would let a cycle keep using a callback already told to stop.
    auto* previous = callback.exchange (newCallback);

    // The process thread may still be inside the previous callback for the rest of
    // its cycle; it never enters it again.
    while (insideCallback.load())
        std::this_thread::yield();

    return previous;
}

// Stops and prepares the same callback again so that it learns the new block size; cycles in
// between find a null pointer and play silence.
void JackDevice::restartCallback()
{
    if (auto* current = swapCallback (nullptr))
    {
        current->audioDeviceStopped();
        current->audioDeviceAboutToStart (this);
        announcedBlockSize = getCurrentBufferSizeSamples();
        swapCallback (current);
    }
}

void JackDevice::serverHasGone()
{
    juce::String message ("The JACK server has shut down");
    const juce::String reason (juce::CharPointer_UTF8 (shutdownReason.data()));

    if (reason.trim().isNotEmpty())
        message << " (" << reason.trim() << ")";

    auto* previous = swapCallback (nullptr);
    waitingCallback = nullptr;
    leave();
    lastError = message;

    if (previous != nullptr)
    {
        previous->audioDeviceError (message);
        previous->audioDeviceStopped();

        // Checked after the two calls, since the callback may have closed the device in answer to
        // them; a closed device keeps nobody waiting.
        if (opened)
            waitingCallback = previous;
    }

    millisecondsUntilRejoin = rejoinIntervalMs;

    if (settingsChanged != nullptr)
        settingsChanged();
}

void JackDevice::timerCallback()
{
    if (shutDown.exchange (false))
        serverHasGone();

    if (blockSizeChanged.exchange (false) && client != nullptr)
    {
        if (callback.load() != nullptr && getCurrentBufferSizeSamples() != announcedBlockSize.load())
            restartCallback();

        if (settingsChanged != nullptr)
            settingsChanged();
    }

    if (opened && client == nullptr)
    {
        // serverHasGone() starts this countdown and the same tick already takes one poll off: an
        // interval ten polls long gives the first try nine ticks later.
        millisecondsUntilRejoin -= pollIntervalMs;

        if (millisecondsUntilRejoin <= 0)
        {
            millisecondsUntilRejoin = rejoinIntervalMs;

            if (join())
            {
                if (auto* waiting = std::exchange (waitingCallback, nullptr))
                    start (waiting);

                if (settingsChanged != nullptr)
                    settingsChanged();
            }
        }
    }
}

//==============================================================================
void JackDevice::process (jack_nframes_t numFrames) noexcept
{
    const auto bytes = sizeof (float) * numFrames;

    insideCallback.store (true);
    auto* current = callback.load();

    if (current == nullptr)
    {
        // JACK does not clear output buffers, so they must be written in every cycle or old
        // samples could be heard.
        for (auto* port : outputPorts)
            std::memset (jack.port_get_buffer (port, numFrames), 0, bytes);

        insideCallback.store (false);
        return;
    }

    // Fetched anew each cycle, because JACK may hand out different buffers next time.
    for (size_t i = 0; i < activeInputPorts.size(); ++i)
        inputBuffers[i] = static_cast<const float*> (jack.port_get_buffer (activeInputPorts[i], numFrames));

    for (size_t i = 0; i < activeOutputPorts.size(); ++i)
        outputBuffers[i] = static_cast<float*> (jack.port_get_buffer (activeOutputPorts[i], numFrames));

    for (auto* port : idleOutputPorts)
        std::memset (jack.port_get_buffer (port, numFrames), 0, bytes);

    // Never more at once than the callback was told to expect.
    const int total = (int) numFrames;
    const int announced = announcedBlockSize.load();
    // For 600 frames and an announced 256, the calls get 256, 256 and 88 frames. The fallback to
    // the whole block also keeps the step above zero, without which the loop would not advance.
    const int chunk = announced > 0 ? announced : total;

    for (int position = 0; position < total; position += chunk)
    {
        for (size_t i = 0; i < inputChunk.size(); ++i)
            inputChunk[i] = inputBuffers[i] + position;

        for (size_t i = 0; i < outputChunk.size(); ++i)
            outputChunk[i] = outputBuffers[i] + position;

        current->audioDeviceIOCallbackWithContext (inputChunk.data(), (int) inputChunk.size(), outputChunk.data(),
                                                   (int) outputChunk.size(), std::min (chunk, total - position), {});
    }

    insideCallback.store (false);
}

int JackDevice::processCallback (jack_nframes_t numFrames, void* device)
{
    static_cast<JackDevice*> (device)->process (numFrames);
    return 0;
}

int JackDevice::bufferSizeCallback (jack_nframes_t, void* device)
{
    static_cast<JackDevice*> (device)->blockSizeChanged = true;
    return 0;
}

int JackDevice::xrunCallback (void* device)
{
    ++static_cast<JackDevice*> (device)->xruns;
    return 0;
}

void JackDevice::shutdownCallback (jack_status_t, const char* reason, void* device)
{
    // Called as a signal handler would be: copy the reason and raise a flag, nothing more.
    auto& self = *static_cast<JackDevice*> (device);
    size_t i = 0;

    // Stops one short of the array's size to leave room for the closing zero; a null reason gives
    // an empty text.
    for (; reason != nullptr && reason[i] != 0 && i + 1 < self.shutdownReason.size(); ++i)
        self.shutdownReason[i] = reason[i];

    self.shutdownReason[i] = 0;
    // Raised last, so the timer finds the complete text when it sees the flag.
    self.shutDown.store (true);
}
} // namespace QLM
