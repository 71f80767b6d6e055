#include "JackTestClient.h"

#include "support/WaitUntil.h"

#include <chrono>
#include <cmath>

namespace QLM::Test
{
JackTestClient::JackTestClient (const juce::StringArray& sourceNames, const juce::StringArray& recorderNames)
{
    jack_status_t status {};
    client = jack_client_open ("PlovexTest", JackNoStartServer, &status);

    if (client == nullptr)
        return;

    sampleRate = (double) jack_get_sample_rate (client);

    for (const auto& name : sourceNames)
    {
        auto& source = *sources.emplace_back (std::make_unique<Source>());
        source.port = jack_port_register (client, name.toRawUTF8(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    }

    for (const auto& name : recorderNames)
    {
        auto& recorder = *recorders.emplace_back (std::make_unique<Recorder>());
        recorder.port = jack_port_register (client, name.toRawUTF8(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    }

    jack_set_process_callback (client, processCallback, this);
    jack_activate (client);
}

JackTestClient::~JackTestClient()
{
    if (client != nullptr)
        jack_client_close (client);
}

juce::String JackTestClient::fullName (const juce::String& portName) const
{
    return juce::String::fromUTF8 (jack_get_client_name (client)) + ":" + portName;
}

void JackTestClient::setSource (int index, float amplitude, float frequency)
{
    sources[(size_t) index]->frequency = frequency;
    sources[(size_t) index]->amplitude = amplitude;
}

int JackTestClient::processCallback (jack_nframes_t frames, void* self)
{
    static_cast<JackTestClient*> (self)->process (frames);
    return 0;
}

void JackTestClient::process (jack_nframes_t frames)
{
    if (const int milliseconds = stall.exchange (0); milliseconds > 0)
        juce::Thread::sleep (milliseconds);

    for (auto& source : sources)
    {
        auto* out = static_cast<float*> (jack_port_get_buffer (source->port, frames));
        const float amplitude = source->amplitude, frequency = source->frequency;

        for (jack_nframes_t i = 0; i < frames; ++i)
        {
            if (frequency <= 0.0f)
            {
                out[i] = amplitude;
                continue;
            }

            out[i] = amplitude * (float) std::sin (source->phase);
            source->phase = std::fmod (source->phase + juce::MathConstants<double>::twoPi * frequency / sampleRate,
                                       juce::MathConstants<double>::twoPi);
        }
    }

    // The length is read once, in the order of all the threads' sequentially consistent
    // operations (see record()); the recorders' buffers are written only below it.
    const size_t length = recordLength.load (std::memory_order_seq_cst);
    const size_t position = recorded.load (std::memory_order_seq_cst);

    if (position < length)
    {
        const size_t count = std::min ((size_t) frames, length - position);

        for (auto& recorder : recorders)
        {
            const auto* in = static_cast<const float*> (jack_port_get_buffer (recorder->port, frames));
            std::copy (in, in + count, recorder->samples.begin() + (std::ptrdiff_t) position);
        }

        // Releases the samples to the thread that waits for the recording's end.
        recorded.store (position + count, std::memory_order_seq_cst);
    }

    // Last of all: this callback is done with the recorders' buffers.
    cycles.fetch_add (1, std::memory_order_seq_cst);
}

bool JackTestClient::record (double seconds)
{
    const auto length = (size_t) (seconds * sampleRate);

    // The new recording is laid out only once no callback can still be writing the last
    // one. With the length at 0, only a callback that read the old length writes. The
    // callbacks run one after another, and each counts itself as it ends: of those that
    // read the old length, at most one had not yet counted itself when the count is
    // read here, so once the count has moved on, all of them have ended (and the
    // count's release and acquire make their writes happen before this thread's).
    // Storing the length then reading the count, here, against reading the length then
    // adding to the count, in process(): with release and acquire alone each side could
    // miss the other's write, and a callback that read the old length could go
    // uncounted. One total order over all four (sequential consistency) rules that out.
    recordLength.store (0, std::memory_order_seq_cst);
    const auto cyclesBefore = cycles.load (std::memory_order_seq_cst);

    if (! waitUntil ([&] { return cycles.load (std::memory_order_seq_cst) > cyclesBefore; }))
        return false; // no callback ran: no audio comes

    recorded.store (0, std::memory_order_seq_cst);

    for (auto& recorder : recorders)
        recorder->samples.assign (length, 0.0f);

    // Releases the new buffers and the cleared position to the callback that reads it.
    recordLength.store (length, std::memory_order_seq_cst);

    // The recording's own length of the server's time, and the usual deadline besides.
    const auto duration = std::chrono::milliseconds ((std::chrono::milliseconds::rep) (seconds * 1000.0));
    return waitUntil ([&] { return recorded.load (std::memory_order_seq_cst) >= length; }, duration + eventDeadline);
}

double JackTestClient::rmsDecibels (int index) const
{
    const auto& samples = recording (index);
    double sum = 0.0;

    for (const float sample : samples)
        sum += (double) sample * sample;

    return juce::Decibels::gainToDecibels (std::sqrt (sum / (double) juce::jmax<size_t> (1, samples.size())), -400.0);
}

juce::StringArray JackTestClient::portsOf (const juce::String& clientName) const
{
    juce::StringArray names;
    const char** ports = jack_get_ports (client, ("^" + clientName + ":").toRawUTF8(), nullptr, 0);

    for (int i = 0; ports != nullptr && ports[i] != nullptr; ++i)
        names.add (juce::String::fromUTF8 (ports[i]));

    jack_free (ports);
    return names;
}

int JackTestClient::portFlags (const juce::String& fullPortName) const
{
    auto* port = jack_port_by_name (client, fullPortName.toRawUTF8());
    return port != nullptr ? jack_port_flags (port) : 0;
}

bool JackTestClient::areConnected (const juce::String& a, const juce::String& b) const
{
    auto* port = jack_port_by_name (client, a.toRawUTF8());
    return port != nullptr && jack_port_connected_to (port, b.toRawUTF8()) != 0;
}

bool JackTestClient::connect (const juce::String& source, const juce::String& destination)
{
    return jack_connect (client, source.toRawUTF8(), destination.toRawUTF8()) == 0;
}

bool JackTestClient::waitForConnection (const juce::String& a, const juce::String& b, int milliseconds) const
{
    return waitUntil ([&] { return areConnected (a, b); }, std::chrono::milliseconds (milliseconds));
}

bool JackTestClient::waitForPort (const juce::String& fullPortName, int milliseconds) const
{
    return waitUntil ([&] { return jack_port_by_name (client, fullPortName.toRawUTF8()) != nullptr; },
                      std::chrono::milliseconds (milliseconds));
}
} // namespace QLM::Test
