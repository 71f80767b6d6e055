#pragma once

#include "ChildProgram.h"

#include <memory>

namespace QLM::Test
{
/** A JACK server of the test's own: jackd with the dummy driver at 48 kHz and 256-frame
    blocks, under a name no other test uses, without real-time scheduling. While it
    exists, JACK_DEFAULT_SERVER names it in this process, so every client the test makes
    joins it. Ends the server when it goes. */
class JackServer
{
public:
    /** A server under a fresh name, or under `name` when one is given. */
    explicit JackServer (const juce::String& name = {});
    ~JackServer();

    /** False when jackd did not start (the reason is in its output file). */
    bool isRunning() const noexcept { return running; }

    /** Ends the server as its administrator would (SIGTERM), and starts it again. */
    void stop();
    bool start();

    const juce::String& getName() const noexcept { return name; }
    juce::String getOutput() const { return outputFile.loadFileAsString(); }

    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 256;

    /** A server name under which nothing runs, for tests without a server. */
    static juce::String unusedName();

private:
    juce::String name;
    juce::String previousDefault;
    bool hadPreviousDefault = false;
    juce::File outputFile;
    std::unique_ptr<ChildProgram> jackd;
    bool running = false;
};

/** Sets JACK_DEFAULT_SERVER to `name` for as long as it lives. */
class ScopedJackServerName
{
public:
    explicit ScopedJackServerName (const juce::String& name);
    ~ScopedJackServerName();

private:
    juce::String previous;
    bool hadPrevious = false;
};
} // namespace QLM::Test
