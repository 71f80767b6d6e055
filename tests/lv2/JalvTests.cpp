// The LV2 in jalv, a plain LV2 host for JACK, as a user runs it from a terminal:
// under a JACK server of the test's own (the dummy driver, no sound card), a tone
// through the plug-in, and a control set on jalv's console that the output's
// level must show.

#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
using namespace std::chrono_literals;
using QLM::Test::eventDeadline;
using QLM::Test::waitUntil;

/** A program of the test's, ended when the test ends. */
class Child
{
public:
    /** Starts `arguments`; with `withInput`, its standard input is a pipe the test writes. */
    Child (std::vector<std::string> arguments, const std::string& outputFile, bool withInput)
    {
        int pipeEnds[2] = { -1, -1 };
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);

        if (withInput && pipe (pipeEnds) == 0)
        {
            posix_spawn_file_actions_adddup2 (&actions, pipeEnds[0], STDIN_FILENO);
            posix_spawn_file_actions_addclose (&actions, pipeEnds[1]);
        }

        posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2 (&actions, STDOUT_FILENO, STDERR_FILENO);

        std::vector<char*> argv;
        for (auto& a : arguments)
            argv.push_back (a.data());
        argv.push_back (nullptr);

        if (posix_spawnp (&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            pid = -1;

        posix_spawn_file_actions_destroy (&actions);

        if (withInput && pipeEnds[0] >= 0)
        {
            close (pipeEnds[0]);
            input = fdopen (pipeEnds[1], "w");
        }
    }

    ~Child()
    {
        if (input != nullptr)
            std::fclose (input);

        if (pid > 0)
        {
            kill (pid, SIGTERM);

            // Until it has ended (and is reaped), or SIGKILL after five seconds.
            waitUntil ([this] { return waitpid (pid, nullptr, WNOHANG) != 0; }, 5s);

            if (waitpid (pid, nullptr, WNOHANG) == 0)
            {
                kill (pid, SIGKILL);
                waitpid (pid, nullptr, 0);
            }
        }
    }

    void say (const std::string& line)
    {
        if (input != nullptr)
        {
            std::fputs ((line + "\n").c_str(), input);
            std::fflush (input);
        }
    }

    bool running() const { return pid > 0 && waitpid (pid, nullptr, WNOHANG) == 0; }

    pid_t pid = -1;
    std::FILE* input = nullptr;
};

std::string contentsOf (const std::string& file)
{
    std::ifstream stream (file);
    std::stringstream text;
    text << stream.rdbuf();
    return text.str();
}

/** Waits until what a program wrote to `file` after its first `from` characters holds
    every one of `lines`: its answer to what the test said when the file was that long. */
bool waitForAnswer (const std::string& file, std::size_t from, const std::vector<std::string>& lines)
{
    return waitUntil ([&] {
        const auto text = contentsOf (file);
        const auto answer = text.size() > from ? text.substr (from) : std::string();
        return std::all_of (lines.begin(), lines.end(), [&] (const std::string& line) { return answer.find (line) != std::string::npos; });
    });
}

/** A JACK client of the test's: plays a 1 kHz tone at -12 dBFS on two outputs and
    measures the level arriving on two inputs. */
class Probe
{
public:
    explicit Probe (const std::string& server)
    {
        // Until the server takes a client: jackd has only just been started.
        waitUntil (
            [&] {
                jack_status_t status;
                client = jack_client_open ("plovex-probe", (jack_options_t) (JackNoStartServer | JackServerName), &status, server.c_str());
                return client != nullptr;
            },
            eventDeadline, QLM::Test::pace (20ms));

        if (client == nullptr)
            return;

        for (int c = 0; c < 2; ++c)
        {
            outputs[c] = jack_port_register (client, ("out_" + std::to_string (c + 1)).c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
            inputs[c] = jack_port_register (client, ("in_" + std::to_string (c + 1)).c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        }

        rate = jack_get_sample_rate (client);
        jack_set_process_callback (client, [] (jack_nframes_t n, void* self) { return static_cast<Probe*> (self)->process (n); }, this);
        jack_activate (client);
    }

    ~Probe()
    {
        if (client != nullptr)
        {
            jack_deactivate (client);
            jack_client_close (client);
        }
    }

    /** Whether a port of this full name is in the server's graph. */
    bool has (const std::string& port) const { return jack_port_by_name (client, port.c_str()) != nullptr; }

    /** Connects two ports; true also when they already are (the server tells its
        clients of a connection a little after making it, and refuses to make it twice). */
    bool connect (const std::string& from, const std::string& to)
    {
        auto* port = jack_port_by_name (client, from.c_str());

        if (port != nullptr && jack_port_connected_to (port, to.c_str()) != 0)
            return true;

        const int result = jack_connect (client, from.c_str(), to.c_str());
        return result == 0 || result == EEXIST;
    }

    /** The level arriving over the next `duration` of the server's time, in dBFS (from
        the block after the request on, in whole blocks); the floor, -200, when that
        time did not pass in the server before the deadline. */
    double measure (std::chrono::milliseconds duration)
    {
        // A request the process callback takes up at its next block and answers when
        // it has heard enough: the frames wanted go first, released with the request.
        wantedFrames.store ((long) ((double) rate * (double) duration.count() / 1000.0), std::memory_order_relaxed);
        const long request = requests.fetch_add (1, std::memory_order_release) + 1;

        const bool answered = waitUntil ([&] { return answers.load (std::memory_order_acquire) == request; }, duration + eventDeadline);
        const double mean = answered ? answerMean : 0.0;
        return 10.0 * std::log10 (std::max (mean, 1.0e-20));
    }

    /** Waits until the level arriving has settled: above silence, and the same, within
        0.2 dB, over two tenths of a second one after the other. */
    bool settles()
    {
        double last = measure (100ms);
        return waitUntil ([&] {
            const double now = measure (100ms);
            const bool steady = now > -150.0 && std::abs (now - last) < 0.2;
            last = now;
            return steady;
        });
    }

    jack_client_t* client = nullptr;

private:
    int process (jack_nframes_t n)
    {
        double sum = 0.0;

        for (int c = 0; c < 2; ++c)
        {
            auto* out = static_cast<float*> (jack_port_get_buffer (outputs[c], n));
            auto* in = static_cast<const float*> (jack_port_get_buffer (inputs[c], n));

            for (jack_nframes_t i = 0; i < n; ++i)
            {
                out[i] = (float) (0.25 * std::sin (2.0 * M_PI * 1000.0 * (double) (position + i) / rate));
                sum += (double) in[i] * in[i];
            }
        }

        position += n;

        // A new request starts a measurement afresh at this block.
        if (const long request = requests.load (std::memory_order_acquire); request != takenRequest)
        {
            takenRequest = request;
            framesToMeasure = wantedFrames.load (std::memory_order_relaxed);
            energy = 0.0;
            framesMeasured = 0;
            measuring = true;
        }

        if (measuring)
        {
            energy += sum;
            framesMeasured += (long) n;

            if (framesMeasured >= framesToMeasure)
            {
                // The mean goes first, released with the answer.
                answerMean = energy / (double) (2 * framesMeasured);
                answers.store (takenRequest, std::memory_order_release);
                measuring = false;
            }
        }

        return 0;
    }

    jack_port_t* outputs[2] {};
    jack_port_t* inputs[2] {};
    double rate = 48000.0;
    long position = 0;

    // Between the test's thread and the process callback: requests for a measurement
    // and their answers, numbered; the answer's mean is written before its number.
    std::atomic<long> requests { 0 }, answers { 0 };
    std::atomic<long> wantedFrames { 0 };
    double answerMean = 0.0;

    // The process callback's own.
    long takenRequest = 0, framesToMeasure = 0, framesMeasured = 0;
    double energy = 0.0;
    bool measuring = false;
};
} // namespace

TEST (Jalv, ConsoleSetsAControlAndTheOutputShowsIt)
{
    const std::string server = "plovex-test-" + std::to_string (getpid());
    const std::string client = "plovex-jalv-" + std::to_string (getpid());
    const std::string work = testing::TempDir();

    // jalv finds the built bundle (and LV2's own bundles), never a copy installed
    // for the user; every JACK program here talks to the test's own server.
    setenv ("LV2_PATH", (std::string (PLOVEX_LV2_BUNDLE_PARENT) + ":/usr/lib/lv2").c_str(), 1);
    setenv ("JACK_DEFAULT_SERVER", server.c_str(), 1);
    setenv ("JACK_NO_AUDIO_RESERVATION", "1", 1);

    Child jackd ({ "jackd", "--no-realtime", "-n", server, "-d", "dummy", "-r", "48000", "-p", "256" }, work + "/jackd.log", false);
    ASSERT_GT (jackd.pid, 0) << "jackd starts";

    Probe probe (server);
    ASSERT_NE (probe.client, nullptr) << contentsOf (work + "/jackd.log");

    // Its console's lines reach the log as it writes them (stdio would hold them in
    // a buffer while the output is a file).
    Child jalv ({ "stdbuf", "-oL", "jalv", "-x", "-n", client, PLOVEX_LV2_URI }, work + "/jalv.log", true);
    ASSERT_GT (jalv.pid, 0) << "jalv starts";

    // Until jalv's ports are in the graph, and then wired (a connection made on an
    // earlier look counts).
    const bool connected = waitUntil (
        [&] {
            return probe.has (client + ":audio_in_1") && probe.has (client + ":audio_in_2")
                   && probe.has (client + ":audio_out_1") && probe.has (client + ":audio_out_2")
                   && probe.connect ("plovex-probe:out_1", client + ":audio_in_1")
                   && probe.connect ("plovex-probe:out_2", client + ":audio_in_2")
                   && probe.connect (client + ":audio_out_1", "plovex-probe:in_1")
                   && probe.connect (client + ":audio_out_2", "plovex-probe:in_2");
        },
        eventDeadline, QLM::Test::pace (20ms));
    ASSERT_TRUE (connected) << contentsOf (work + "/jalv.log");

    // The console lists every control at its default. jalv prints them as it starts,
    // too: the test waits for its answer, the lines written after the question.
    const std::vector<std::string> defaults { "input_gain = -24.029999", "ratio = 1.000000", "mix = 100.000000",
                                              "attack = 4.000000", "sidechain_highpass = 7.500000", "power = 1.000000" };
    const auto beforeListing = contentsOf (work + "/jalv.log").size();
    jalv.say ("controls");
    EXPECT_TRUE (waitForAnswer (work + "/jalv.log", beforeListing, defaults)) << "the console answered `controls`";
    const auto listing = contentsOf (work + "/jalv.log");
    for (const auto& line : defaults)
        EXPECT_NE (listing.find (line), std::string::npos) << line << " in\n" << listing;

    // The tone through the plug-in at its defaults, once the level has settled.
    EXPECT_TRUE (probe.settles()) << "the output's level settled at the defaults";
    const double before = probe.measure (1000ms);

    // The input 24 dB hotter into 4:1: louder by some decibels (4.7 on this tone),
    // held well under the 24 by the compression. The console says the value once it
    // has set it; the plug-in plays it from its next block.
    const auto beforeSetting = contentsOf (work + "/jalv.log").size();
    jalv.say ("input_gain = 0");
    EXPECT_TRUE (waitForAnswer (work + "/jalv.log", beforeSetting, { "input_gain = 0.000000" })) << "the console set input_gain";
    EXPECT_TRUE (probe.settles()) << "the output's level settled at the new input gain";
    const double after = probe.measure (1000ms);

    EXPECT_TRUE (jalv.running()) << contentsOf (work + "/jalv.log");
    EXPECT_GT (before, -80.0) << "the tone comes through";
    EXPECT_GT (after - before, 3.0) << "before " << before << " dBFS, after " << after << " dBFS";
    EXPECT_LT (after - before, 12.0) << "before " << before << " dBFS, after " << after << " dBFS";
}
