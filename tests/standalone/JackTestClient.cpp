#include "JackTestClient.h"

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

    const size_t length = recordLength.load();
    size_t position = recorded.load();

    if (position >= length)
        return;

    const size_t count = std::min ((size_t) frames, length - position);

    for (auto& recorder : recorders)
    {
        const auto* in = static_cast<const float*> (jack_port_get_buffer (recorder->port, frames));
        std::copy (in, in + count, recorder->samples.begin() + (std::ptrdiff_t) position);
    }

    recorded.store (position + count);
}

bool JackTestClient::record (double seconds)
{
    const auto length = (size_t) (seconds * sampleRate);

    // A cycle still writing the last recording finishes before the new one is laid out.
    recordLength = 0;
    juce::Thread::sleep (50);
    recorded = 0;

    for (auto& recorder : recorders)
        recorder->samples.assign (length, 0.0f);

    recordLength = length;

    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) (seconds * 1000.0) + 5000;

    while (recorded.load() < length)
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        juce::Thread::sleep (10);
    }

    return true;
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
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    while (! areConnected (a, b))
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        juce::Thread::sleep (10);
    }

    return true;
}

bool JackTestClient::waitForPort (const juce::String& fullPortName, int milliseconds) const
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    while (jack_port_by_name (client, fullPortName.toRawUTF8()) == nullptr)
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        juce::Thread::sleep (20);
    }

    return true;
}
} // namespace QLM::Test
