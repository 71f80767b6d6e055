#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <jack/jack.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace QLM::Test
{
/** The other side of the patchbay: a JACK client of the test's own with signal
    sources on output ports and recorders on input ports, for wiring to the program's
    ports and listening to what comes back. */
class JackTestClient
{
public:
    /** Joins the server that JACK_DEFAULT_SERVER names, with these ports. */
    JackTestClient (const juce::StringArray& sourceNames, const juce::StringArray& recorderNames);
    ~JackTestClient();

    bool isConnected() const noexcept { return client != nullptr; }
    jack_client_t* getClient() const noexcept { return client; }
    juce::String fullName (const juce::String& portName) const;

    /** Source `index` plays a sine of this peak amplitude and frequency (0 Hz: a
        constant of that value), from the next block on. */
    void setSource (int index, float amplitude, float frequency);

    /** The next block takes this long to compute, as an overloaded client's would. */
    void stallOnce (int milliseconds) { stall = milliseconds; }

    /** Records every input for `seconds`, and waits for the end (false if no audio came). */
    bool record (double seconds);
    /** What the recorder `index` heard in the last recording. */
    const std::vector<float>& recording (int index) const { return recorders[(size_t) index]->samples; }

    /** Root mean square of the last recording of `index`, in decibels relative to 1. */
    double rmsDecibels (int index) const;

    // The server's view, by full port names ("Plovex:Input L").
    juce::StringArray portsOf (const juce::String& clientName) const;
    int portFlags (const juce::String& fullPortName) const;
    bool areConnected (const juce::String& a, const juce::String& b) const;
    bool connect (const juce::String& source, const juce::String& destination);

    /** Waits up to `milliseconds` for the two ports to be connected: the server tells
        its clients of a new connection a little after making it. */
    bool waitForConnection (const juce::String& a, const juce::String& b, int milliseconds = 5000) const;

    /** Waits up to `milliseconds` for a port of that full name to exist. */
    bool waitForPort (const juce::String& fullPortName, int milliseconds) const;

private:
    struct Source
    {
        jack_port_t* port = nullptr;
        std::atomic<float> amplitude { 0.0f }, frequency { 0.0f };
        double phase = 0.0;
    };

    struct Recorder
    {
        jack_port_t* port = nullptr;
        std::vector<float> samples;
    };

    static int processCallback (jack_nframes_t frames, void* self);
    void process (jack_nframes_t frames);

    jack_client_t* client = nullptr;
    double sampleRate = 48000.0;
    std::vector<std::unique_ptr<Source>> sources;
    std::vector<std::unique_ptr<Recorder>> recorders;
    std::atomic<size_t> recordLength { 0 };
    std::atomic<size_t> recorded { 0 };
    std::atomic<int> stall { 0 };
    // Process callbacks run to their end: record() lays the recorders' buffers out
    // anew only once no callback can still be writing the old ones.
    std::atomic<std::uint64_t> cycles { 0 };
};
} // namespace QLM::Test
