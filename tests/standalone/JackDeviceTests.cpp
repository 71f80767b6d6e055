// The JACK audio system on its own, against a private JACK server (dummy driver):
// finding the server, the client's ports and their wiring, audio both ways with the
// sidechain where the processor expects it, the server changing its block size,
// shutting down and coming back, and a machine without a server.

#include "BusRecorder.h"
#include "JackServer.h"
#include "JackTestClient.h"
#include "MessageLoop.h"

#include "product/PlovexProcessor.h"
#include "standalone/BusPorts.h"
#include "standalone/JackDevice.h"
#include "standalone/JackDeviceType.h"
#include "standalone/StandaloneDeviceManager.h"
#include "standalone/StandalonePlayer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
using QLM::Test::JackServer;
using QLM::Test::JackTestClient;
using QLM::Test::runMessagesUntil;

const juce::StringArray ourPorts { "Input L", "Input R", "Sidechain L", "Sidechain R", "Output L", "Output R" };

/** A private server, the JACK audio system with Plovex's ports, and a test client with
    four sources (for the four inputs) and two recorders (for the two outputs). */
class JackDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (server.isRunning()) << server.getOutput();
        QLM::PlovexProcessor plovex;
        type = std::make_unique<QLM::JackDeviceType> ("Plovex", QLM::BusPorts::of (plovex));
        type->scanForDevices();
    }

    std::unique_ptr<QLM::JackDevice> openDevice()
    {
        std::unique_ptr<QLM::JackDevice> device (dynamic_cast<QLM::JackDevice*> (type->createDevice (server.getName(), {})));

        if (device == nullptr || device->getLastError().isNotEmpty())
            return nullptr;

        juce::BigInteger all;
        all.setRange (0, 8, true);

        if (device->open (all, all, 48000.0, 256).isNotEmpty())
            return nullptr;

        return device;
    }

    /** Wires the test's sources to our four inputs and our outputs to its recorders. */
    void wire (JackTestClient& test, const juce::String& clientName)
    {
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE (test.connect (test.fullName ("source " + juce::String (i)), clientName + ":" + ourPorts[i]));

        ASSERT_TRUE (test.connect (clientName + ":Output L", test.fullName ("return L")));
        ASSERT_TRUE (test.connect (clientName + ":Output R", test.fullName ("return R")));
    }

    static std::unique_ptr<JackTestClient> makeTestClient()
    {
        return std::make_unique<JackTestClient> (juce::StringArray { "source 0", "source 1", "source 2", "source 3" },
                                                 juce::StringArray { "return L", "return R" });
    }

    static bool holds (const std::vector<float>& samples, float value)
    {
        return ! samples.empty() && std::abs (samples.back() - value) < 1.0e-6f && std::abs (samples.front() - value) < 1.0e-6f;
    }

    JackServer server;
    std::unique_ptr<QLM::JackDeviceType> type;
};

TEST_F (JackDeviceTest, ScanFindsTheServerAndTheClientHasAPortPerBusChannelOnlyTheMainOnesWired)
{
    EXPECT_EQ (type->getTypeName(), "JACK");
    EXPECT_EQ (type->getDeviceNames (false), juce::StringArray { server.getName() });
    EXPECT_EQ (type->getDeviceNames (true), juce::StringArray { server.getName() });

    // A device the framework only asks about (as it does before choosing one) stays out
    // of the server; its rate and block size are the server's.
    auto test = makeTestClient();
    ASSERT_TRUE (test->isConnected());
    {
        std::unique_ptr<juce::AudioIODevice> asked (type->createDevice (server.getName(), {}));
        ASSERT_NE (asked, nullptr);
        EXPECT_EQ (asked->getAvailableSampleRates(), juce::Array<double> { JackServer::sampleRate });
        EXPECT_EQ (asked->getAvailableBufferSizes(), juce::Array<int> { JackServer::blockSize });
        EXPECT_TRUE (test->portsOf ("Plovex").isEmpty());
    }

    auto device = openDevice();
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->getClientName(), "Plovex");
    EXPECT_EQ (device->getInputChannelNames(), (juce::StringArray { "Input L", "Input R", "Sidechain L", "Sidechain R" }));
    EXPECT_EQ (device->getOutputChannelNames(), (juce::StringArray { "Output L", "Output R" }));
    EXPECT_EQ (device->getCurrentSampleRate(), JackServer::sampleRate);
    EXPECT_EQ (device->getCurrentBufferSizeSamples(), JackServer::blockSize);
    EXPECT_EQ (device->getActiveInputChannels().countNumberOfSetBits(), 4);
    EXPECT_EQ (device->getActiveOutputChannels().countNumberOfSetBits(), 2);

    // What another client of the server sees.
    juce::StringArray expected;

    for (const auto& port : ourPorts)
        expected.add ("Plovex:" + port);

    EXPECT_EQ (test->portsOf ("Plovex"), expected);

    for (int i = 0; i < ourPorts.size(); ++i)
        EXPECT_TRUE ((test->portFlags (expected[i]) & (i < 4 ? JackPortIsInput : JackPortIsOutput)) != 0) << expected[i];

    // The main buses meet the machine's ports as in any JACK program; the sidechain waits for the user.
    EXPECT_TRUE (test->waitForConnection ("Plovex:Input L", "system:capture_1"));
    EXPECT_TRUE (test->waitForConnection ("Plovex:Input R", "system:capture_2"));
    EXPECT_TRUE (test->waitForConnection ("Plovex:Output L", "system:playback_1"));
    EXPECT_TRUE (test->waitForConnection ("Plovex:Output R", "system:playback_2"));
    EXPECT_FALSE (test->areConnected ("Plovex:Sidechain L", "system:capture_1"));
    EXPECT_FALSE (test->areConnected ("Plovex:Sidechain R", "system:capture_2"));
    EXPECT_FALSE (test->areConnected ("Plovex:Sidechain L", "system:capture_3"));

    // A second instance joins beside the first under a name of its own.
    auto second = openDevice();
    ASSERT_NE (second, nullptr);
    EXPECT_NE (second->getClientName(), "Plovex");
    EXPECT_TRUE (second->getClientName().startsWith ("Plovex"));

    // Closing leaves the client, its ports and the user's wiring in place; deleting removes them.
    device->close();
    EXPECT_EQ (test->portsOf ("Plovex").size(), 6);
    EXPECT_TRUE (test->areConnected ("Plovex:Input L", "system:capture_1"));
    device.reset();
    EXPECT_TRUE (test->portsOf ("Plovex").isEmpty());
}

TEST_F (JackDeviceTest, AudioFlowsBothWaysAndTheSidechainArrivesOnTheProcessorsSidechainChannels)
{
    // The player outlives the device that calls it.
    QLM::Test::BusRecorder recorder;
    QLM::StandalonePlayer player;
    player.setProcessor (&recorder);
    player.setInputMuted (false);

    auto device = openDevice();
    ASSERT_NE (device, nullptr);
    device->start (&player);
    ASSERT_TRUE (device->isPlaying());
    EXPECT_EQ (recorder.preparedBlockSize.load(), JackServer::blockSize);
    EXPECT_EQ (recorder.preparedRate.load(), JackServer::sampleRate);

    auto test = makeTestClient();
    wire (*test, "Plovex");

    // A distinct constant into each of Input L, Input R, Sidechain L, Sidechain R.
    for (int i = 0; i < 4; ++i)
        test->setSource (i, 0.1f * (float) (i + 1), 0.0f);

    ASSERT_TRUE (test->record (0.2));
    ASSERT_TRUE (test->record (0.2));

    EXPECT_FLOAT_EQ (recorder.last[0], 0.1f);
    EXPECT_FLOAT_EQ (recorder.last[1], 0.2f);
    EXPECT_FLOAT_EQ (recorder.last[2], 0.3f);
    EXPECT_FLOAT_EQ (recorder.last[3], 0.4f);

    // The recorder plays the sidechain, doubled, on the outputs: what the server hands on.
    EXPECT_TRUE (holds (test->recording (0), 0.6f)) << test->recording (0).back();
    EXPECT_TRUE (holds (test->recording (1), 0.8f)) << test->recording (1).back();

    // A client elsewhere in the graph too late for its cycle: the device counts the xrun.
    // (A loaded machine without real-time scheduling has some of its own.)
    const int xruns = device->getXRunCount();
    test->stallOnce (100);
    EXPECT_TRUE (runMessagesUntil ([&] { return device->getXRunCount() > xruns; }, 5000));

    // Muted, the inputs are silence: the sidechain too.
    player.setInputMuted (true);
    ASSERT_TRUE (test->record (0.1));
    ASSERT_TRUE (test->record (0.1));
    EXPECT_TRUE (holds (test->recording (0), 0.0f));
    EXPECT_FLOAT_EQ (recorder.last[0], 0.0f);

    device->stop();
    EXPECT_FALSE (device->isPlaying());
    EXPECT_GE (recorder.releases.load(), 1);

    // Stopped, the outputs play silence.
    player.setInputMuted (false);
    ASSERT_TRUE (test->record (0.1));
    ASSERT_TRUE (test->record (0.1));
    EXPECT_TRUE (holds (test->recording (0), 0.0f));
    EXPECT_EQ (recorder.oversizedBlocks.load(), 0);
}

TEST_F (JackDeviceTest, ANewBlockSizeFromTheServerStartsTheCallbackAgainWithIt)
{
    // The player outlives the device that calls it.
    QLM::Test::BusRecorder recorder;
    QLM::StandalonePlayer player;
    player.setProcessor (&recorder);
    player.setInputMuted (false);

    auto device = openDevice();
    ASSERT_NE (device, nullptr);
    device->start (&player);

    auto test = makeTestClient();
    wire (*test, "Plovex");
    test->setSource (2, 0.25f, 0.0f);
    test->setSource (3, 0.125f, 0.0f);

    for (const int size : { 512, 128, 1024 })
    {
        SCOPED_TRACE ("block size " + std::to_string (size));
        ASSERT_EQ (jack_set_buffer_size (test->getClient(), (jack_nframes_t) size), 0);

        EXPECT_TRUE (runMessagesUntil ([&] { return recorder.preparedBlockSize.load() == size; }, 5000));
        EXPECT_EQ (device->getCurrentBufferSizeSamples(), size);
        EXPECT_TRUE (device->isPlaying());

        ASSERT_TRUE (test->record (0.2));
        EXPECT_TRUE (holds (test->recording (0), 0.5f));
        EXPECT_TRUE (holds (test->recording (1), 0.25f));
    }

    // Never a block longer than the one the processor was prepared for.
    EXPECT_EQ (recorder.oversizedBlocks.load(), 0);
}

TEST_F (JackDeviceTest, AServerShutdownIsReportedAndTheClientJoinsAgainWhenTheServerIsBack)
{
    // The player outlives the device that calls it.
    QLM::Test::BusRecorder recorder;
    QLM::StandalonePlayer player;
    player.setProcessor (&recorder);
    player.setInputMuted (false);

    auto device = openDevice();
    ASSERT_NE (device, nullptr);
    device->start (&player);
    const int preparations = recorder.preparations.load();

    server.stop();

    juce::String error;
    ASSERT_TRUE (runMessagesUntil ([&] { return (error = player.takeDeviceError()).isNotEmpty(); }, 10000));
    EXPECT_TRUE (error.startsWith ("The JACK server has shut down")) << error;
    EXPECT_FALSE (device->isPlaying());
    EXPECT_TRUE (device->isOpen());
    EXPECT_EQ (device->getCurrentSampleRate(), 0.0);
    EXPECT_GE (recorder.releases.load(), 1);

    // Back again: the same client name, its ports, its main wiring and the callback.
    ASSERT_TRUE (server.start()) << server.getOutput();
    ASSERT_TRUE (runMessagesUntil ([&] { return device->isPlaying(); }, 10000));
    EXPECT_GT (recorder.preparations.load(), preparations);

    auto test = makeTestClient();
    EXPECT_EQ (test->portsOf ("Plovex").size(), 6);
    EXPECT_TRUE (test->waitForConnection ("Plovex:Input L", "system:capture_1"));
    wire (*test, "Plovex");
    test->setSource (2, 0.25f, 0.0f);
    ASSERT_TRUE (test->record (0.2));
    ASSERT_TRUE (test->record (0.2));
    EXPECT_TRUE (holds (test->recording (0), 0.5f));
}

TEST_F (JackDeviceTest, WithoutSavedSettingsARunningServerIsTheFirstChoice)
{
    QLM::PlovexProcessor plovex;
    QLM::StandaloneDeviceManager manager ("Plovex", QLM::BusPorts::of (plovex));
    EXPECT_EQ (manager.initialise (4, 2, nullptr, true), "");
    EXPECT_EQ (manager.getCurrentAudioDeviceType(), "JACK");
    ASSERT_NE (manager.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (manager.getCurrentAudioDevice()->getName(), server.getName());
    EXPECT_EQ (manager.getAvailableDeviceTypes()[0]->getTypeName(), "JACK");
    manager.closeAudioDevice();
}

TEST (JackWithoutServer, NoDeviceIsListedNothingOpensAndNothingCrashes)
{
    const QLM::Test::ScopedJackServerName noServer (JackServer::unusedName());
    QLM::PlovexProcessor plovex;
    const auto ports = QLM::BusPorts::of (plovex);

    QLM::JackDeviceType type ("Plovex", ports);
    type.scanForDevices();
    EXPECT_TRUE (type.getDeviceNames().isEmpty());
    EXPECT_EQ (type.getDefaultDeviceIndex (false), -1);
    EXPECT_EQ (type.createDevice (JackServer::unusedName(), {}), nullptr);

    // A device made anyway (for a server that has gone since it was listed) refuses to
    // open and says why.
    QLM::JackDevice device ({ JackServer::unusedName(), 48000.0, 256 }, "Plovex", ports, nullptr);
    juce::BigInteger all;
    all.setRange (0, 8, true);
    EXPECT_TRUE (device.open (all, all, 48000.0, 256).startsWith ("No JACK server named"));
    EXPECT_TRUE (device.getLastError().isNotEmpty());
    EXPECT_FALSE (device.isOpen());
    QLM::StandalonePlayer player;
    device.start (&player);
    EXPECT_FALSE (device.isPlaying());
    device.close();

    // The program's audio systems then start on another one, or none.
    QLM::StandaloneDeviceManager manager ("Plovex", ports);
    manager.initialise (4, 2, nullptr, true);
    EXPECT_NE (manager.getCurrentAudioDeviceType(), "JACK");
    manager.closeAudioDevice();
}
} // namespace
