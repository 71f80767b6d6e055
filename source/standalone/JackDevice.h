#pragma once

#include "BusPorts.h"
#include "JackLibrary.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <array>
#include <atomic>
#include <functional>
#include <vector>

namespace QLM
{
/** The program as a client of a JACK server: one port per channel of its buses, named
    after them ("Input L", "Sidechain R", "Output L"...), so that a patchbay shows what
    each port is for. The client joins the server when the device is first opened (the
    framework makes short-lived devices just to ask for their rates, which must not
    flash through the user's patchbay) and stays with its ports until the device goes,
    so that the user's wiring survives a change in the audio settings. When it joins,
    the main buses' ports are wired to the machine's own capture and playback ports;
    every other port is left for the user.

    The server owns the sample rate and block size. When it changes the block size the
    device starts its callback again with the new size, and until then hands it blocks
    no longer than the size it announced. When the server shuts down, the callback hears
    of it through audioDeviceError; the device joins again by itself once a server of
    that name is back.

    The server's process thread reaches the callback without a lock: the callback is
    handed over through an atomic pointer, and whoever replaces it waits, on the message
    thread, until the process thread has left the old one. */
class JackDevice final : public juce::AudioIODevice, private juce::Timer
{
public:
    /** What a server showed when it was listed. */
    struct Server
    {
        juce::String name;
        double sampleRate = 0.0;
        int blockSize = 0;
    };

    /** A device for joining `server` as `clientName` with these ports; `settingsChanged`
        is called on the message thread when the server changes what the device reports. */
    JackDevice (const Server& server, const juce::String& clientName, BusPorts ports,
                std::function<void()> settingsChanged);
    ~JackDevice() override;

    juce::StringArray getOutputChannelNames() override;
    juce::StringArray getInputChannelNames() override;
    juce::Array<double> getAvailableSampleRates() override;
    juce::Array<int> getAvailableBufferSizes() override;
    int getDefaultBufferSize() override;

    juce::String open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels,
                       double sampleRate, int bufferSizeSamples) override;
    void close() override;
    bool isOpen() override;
    void start (juce::AudioIODeviceCallback* callback) override;
    void stop() override;
    bool isPlaying() override;
    juce::String getLastError() override;

    int getCurrentBufferSizeSamples() override;
    double getCurrentSampleRate() override;
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override;
    juce::BigInteger getActiveInputChannels() const override;
    int getOutputLatencyInSamples() override;
    int getInputLatencyInSamples() override;
    int getXRunCount() const noexcept override;

    /** The client's name as the server knows it ("Plovex", or "Plovex-01" beside another);
        empty while the device is not in the server. */
    juce::String getClientName() const;

    /** How often the message thread looks for the server's news, and how often it tries
        to join again after the server went away. */
    static constexpr int pollIntervalMs = 100;
    static constexpr int rejoinIntervalMs = 1000;

private:
    /** The longest latency the server reports for any of these ports, in this direction. */
    int largestLatency (const std::vector<jack_port_t*>& busPorts, jack_latency_callback_mode_t mode) const;

    bool join();
    void leave();
    void wireMainPorts();
    void chooseActivePorts();
    juce::AudioIODeviceCallback* swapCallback (juce::AudioIODeviceCallback* newCallback);
    void restartCallback();
    void serverHasGone();
    void timerCallback() override;

    void process (jack_nframes_t numFrames) noexcept;
    static int processCallback (jack_nframes_t numFrames, void* device);
    static int bufferSizeCallback (jack_nframes_t numFrames, void* device);
    static int xrunCallback (void* device);
    static void shutdownCallback (jack_status_t code, const char* reason, void* device);

    const JackLibrary& jack;
    const Server listed;
    const juce::String wantedClientName;
    const BusPorts ports;
    const std::function<void()> settingsChanged;

    jack_client_t* client = nullptr;
    juce::BigInteger activeInputs, activeOutputs;
    bool opened = false;
    juce::String lastError;

    // The process thread reads these. The port lists change only while the client is out
    // of the server, the active lists only while no callback is set.
    std::vector<jack_port_t*> inputPorts, outputPorts;
    std::vector<jack_port_t*> activeInputPorts, activeOutputPorts, idleOutputPorts;
    std::vector<const float*> inputBuffers;
    std::vector<float*> outputBuffers;
    std::vector<const float*> inputChunk;
    std::vector<float*> outputChunk;

    std::atomic<juce::AudioIODeviceCallback*> callback { nullptr };
    std::atomic<bool> insideCallback { false };
    std::atomic<int> announcedBlockSize { 0 };

    /** The callback to start again when the server is back after a shutdown. */
    juce::AudioIODeviceCallback* waitingCallback = nullptr;
    int millisecondsUntilRejoin = 0;

    std::atomic<bool> blockSizeChanged { false };
    std::atomic<bool> shutDown { false };
    std::array<char, 256> shutdownReason {};
    std::atomic<int> xruns { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JackDevice)
};
} // namespace QLM
