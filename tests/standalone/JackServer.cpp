/*
 * Runs a private jackd with the dummy driver and points JACK_DEFAULT_SERVER at it for the object's
 * lifetime. Construction saves the variable, sets it and starts the server; destruction stops the
 * server, deletes its log and restores the variable. Starting means launching the child, then
 * probing with short-lived clients until one joins or jackd ends. The name outlives a stop, so a
 * restarted server can be found again by the same clients.
 */
#include "JackServer.h"

#include "support/WaitUntil.h"

#include <jack/jack.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <unistd.h>

namespace QLM::Test
{
namespace
{
juce::String nextName()
{
    static std::atomic<int> counter { 0 };
    // The process id separates test programs running at once, the counter the servers within one:
    // process 4242 gets "plovex-test-4242-1", then "plovex-test-4242-2".
    return "plovex-test-" + juce::String ((int) getpid()) + "-" + juce::String (++counter);
}

void quiet (const char*) {}

/** True once a client can join the server. */
bool serverAnswers (const juce::String& serverName)
{
    jack_set_error_function (quiet);
    jack_set_info_function (quiet);

    jack_status_t status {};
    // JackNoStartServer keeps the probe from launching a server itself, which would make the
    // answer meaningless; JackServerName makes the call read the name passed last.
    auto* client = jack_client_open ("probe", static_cast<jack_options_t> (JackNoStartServer | JackServerName), &status,
                                     serverName.toRawUTF8());

    if (client == nullptr)
        return false;

    jack_client_close (client);
    return true;
}
} // namespace

JackServer::JackServer (const juce::String& wantedName)
    : name (wantedName.isNotEmpty() ? wantedName : nextName()),
      outputFile (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name + ".log"))
{
    if (const char* previous = std::getenv ("JACK_DEFAULT_SERVER"))
    {
        hadPreviousDefault = true;
        previousDefault = previous;
    }

    setenv ("JACK_DEFAULT_SERVER", name.toRawUTF8(), 1);
    start();
}

JackServer::~JackServer()
{
    stop();
    outputFile.deleteFile();

    if (hadPreviousDefault)
        setenv ("JACK_DEFAULT_SERVER", previousDefault.toRawUTF8(), 1);
    else
        unsetenv ("JACK_DEFAULT_SERVER");
}

bool JackServer::start()
{
    // An earlier jackd must be gone first, as the new one takes the same name and log file.
    stop();

    jackd = std::make_unique<ChildProgram> (
        juce::StringArray { "/usr/bin/jackd", "-n", name, "-r", "-d", "dummy", "-r", juce::String ((int) sampleRate), "-p",
                            juce::String (blockSize) },
        juce::StringArray { "JACK_NO_AUDIO_RESERVATION=1" }, outputFile);

    // Until a client can join, or jackd has ended (its output says why). Each question
    // opens a client: asked every 20 ms, not every millisecond, while the server starts.
    bool answered = false;
    // Checking the child first ends the wait early if jackd exits, leaving `answered` false.
    waitUntil ([&] { return ! jackd->isRunning() || (answered = serverAnswers (name)); }, eventDeadline,
               pace (std::chrono::milliseconds (20)));

    return running = answered;
}

void JackServer::stop()
{
    if (jackd != nullptr && jackd->signalAndWait (SIGTERM, 10000) == -1)
        jackd->signalAndWait (SIGKILL, 5000);

    jackd.reset();
    running = false;
}

juce::String JackServer::unusedName()
{
    // "none" stands where nextName() puts the process id, so the two cannot produce the same name.
    return "plovex-test-none-" + juce::String ((int) getpid());
}

ScopedJackServerName::ScopedJackServerName (const juce::String& name)
{
    if (const char* current = std::getenv ("JACK_DEFAULT_SERVER"))
    {
        hadPrevious = true;
        previous = current;
    }

    setenv ("JACK_DEFAULT_SERVER", name.toRawUTF8(), 1);
}

// Nested scopes unwind in reverse order, each putting back the value it found, or removing the
// variable if there was none.
ScopedJackServerName::~ScopedJackServerName()
{
    if (hadPrevious)
        setenv ("JACK_DEFAULT_SERVER", previous.toRawUTF8(), 1);
    else
        unsetenv ("JACK_DEFAULT_SERVER");
}
} // namespace QLM::Test
