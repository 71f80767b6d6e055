// The settings menu's ways out of the plug-in: the information text, the manual and
// the preset listing, each built apart from the window so that fixed states can be
// checked.

#include "gui/ManualOpener.h"
#include "gui/PluginInfo.h"
#include "gui/PresetListing.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using QLM::ManualOpener;
using QLM::PluginInfo;
using QLM::PresetListing;

namespace
{
PluginInfo fixedInfo()
{
    PluginInfo info;
    info.name = "Plovex";
    info.version = "3.0.0";
    info.buildNumber = "336";
    info.operatingSystem = "Debian GNU/Linux 12 (bookworm) 6.1.0-18-amd64";
    info.processorModel = "AMD EPYC 7B13";
    info.processorVendor = "AuthenticAMD";
    return info;
}

juce::String bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()), (int) block.getSize());
}

/** Processes this one started and has not waited for, running or ended (a host would
    keep them as zombies). A sanitizer's symbolizer, which its runtime starts in the
    test process and keeps, is not one of ours. */
int childrenLeftBehind()
{
    int count = 0;

    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        for (const auto& pid : juce::StringArray::fromTokens (task.getChildFile ("children").loadFileAsString(), false))
            if (pid.isNotEmpty())
                if (const auto name = juce::File ("/proc/" + pid + "/comm").loadFileAsString().trim();
                    name != "llvm-symbolizer" && name != "addr2line")
                    ++count;

    return count;
}
} // namespace

TEST (PluginInfoText, LaysOutIdentitySystemHostAndPreparation)
{
    struct Case
    {
        const char* what;
        int wrapperType;
        const char* host;
        int in, out, block;
        double rate;
        const char* expectedTail; // from "Format: "
    };
    const Case cases[] = {
        { "VST3, stereo, no sidechain", 2, "Ardour", 2, 2, 512, 44100.0,
          "Format: VST3\n\nOS: Debian GNU/Linux 12 (bookworm) 6.1.0-18-amd64 (AMD EPYC 7B13 AuthenticAMD)\n\nHost: Ardour"
          "\n\nChannel Config: 2-2\nBlocksize: 512 Samples\nSamplerate: 44100 Hz" },
        { "LV2 with a stereo sidechain, a rate cut not rounded", 8, "REAPER", 4, 2, 256, 88199.9,
          "Format: LV2\n\nOS: Debian GNU/Linux 12 (bookworm) 6.1.0-18-amd64 (AMD EPYC 7B13 AuthenticAMD)\n\nHost: REAPER"
          "\n\nChannel Config: 4-2\nBlocksize: 256 Samples\nSamplerate: 88199 Hz" },
        { "an unknown wrapper and an unrecognised host", 42, "", 0, 0, 0, 0.0,
          "Format: \n\nOS: Debian GNU/Linux 12 (bookworm) 6.1.0-18-amd64 (AMD EPYC 7B13 AuthenticAMD)\n\nHost: Unknown"
          "\n\nChannel Config: 0-0\nBlocksize: 0 Samples\nSamplerate: 0 Hz" },
        { "the Standalone program", 6, "Unknown", 1, 2, 128, 48000.0,
          "Format: Standalone\n\nOS: Debian GNU/Linux 12 (bookworm) 6.1.0-18-amd64 (AMD EPYC 7B13 AuthenticAMD)\n\nHost: Unknown"
          "\n\nChannel Config: 1-2\nBlocksize: 128 Samples\nSamplerate: 48000 Hz" },
        { "a rate no host can mean", 2, "Ardour", 2, 2, 512, std::numeric_limits<double>::quiet_NaN(),
          "Format: VST3\n\nOS: Debian GNU/Linux 12 (bookworm) 6.1.0-18-amd64 (AMD EPYC 7B13 AuthenticAMD)\n\nHost: Ardour"
          "\n\nChannel Config: 2-2\nBlocksize: 512 Samples\nSamplerate: 0 Hz" },
    };

    for (const auto& c : cases)
    {
        auto info = fixedInfo();
        info.wrapperType = c.wrapperType;
        info.hostDescription = c.host;
        info.lastNumInputChannels = c.in;
        info.lastNumOutputChannels = c.out;
        info.lastBlockSize = c.block;
        info.lastSampleRate = c.rate;
        EXPECT_EQ (info.toText(), juce::String ("Plugin: Plovex\nVersion: 3.0.0 BUILD 336\n") + c.expectedTail) << c.what;
    }
}

TEST (PluginInfoText, ReadsThisMachine)
{
    // The system pieces come from the machine itself: never empty on Linux, and the
    // vendor the framework reads is the processor's own 12-character identification on
    // x86 ("GenuineIntel", "AuthenticAMD").
    EXPECT_TRUE (PluginInfo::operatingSystemDescription().isNotEmpty());
#if defined(__x86_64__) || defined(__i386__)
    EXPECT_EQ (juce::SystemStats::getCpuVendor().length(), 12);
    EXPECT_TRUE (juce::SystemStats::getCpuModel().isNotEmpty());
#endif
    EXPECT_EQ (PluginInfo::formatName (-1), "");
}

TEST (ManualChoice, OpensTheFirstInstalledManualElseTheOnlineOne)
{
    // A home folder and a system root of the test's own: the lookup composes the
    // same paths below them as below the user's home and "/".
    const juce::TemporaryFile homeFolder, rootFolder;
    const auto home = homeFolder.getFile(), root = rootFolder.getFile();
    const auto user = home.getChildFile (".local/share/Quillmere/Manuals/Plovex.pdf");
    const auto package = root.getChildFile ("usr/share/doc/plovex/Plovex.pdf");
    const auto local = root.getChildFile ("usr/local/share/doc/plovex/Plovex.pdf");

    enum Expected { userCopy, packageCopy, localCopy, online };
    struct Case
    {
        const char* what;
        bool userInstalled, packageInstalled, localInstalled;
        Expected expected;
    };
    const Case cases[] = { { "none installed", false, false, false, online },
                           { "only a local install", false, false, true, localCopy },
                           { "only the package", false, true, false, packageCopy },
                           { "the package and a local install", false, true, true, packageCopy },
                           { "only the user's", true, false, false, userCopy },
                           { "the user's and a local install", true, false, true, userCopy },
                           { "the user's and the package", true, true, false, userCopy },
                           { "all three", true, true, true, userCopy } };

    for (const auto& c : cases)
    {
        for (const auto& [file, installed] : { std::pair { user, c.userInstalled },
                                               std::pair { package, c.packageInstalled },
                                               std::pair { local, c.localInstalled } })
        {
            file.deleteFile();
            if (installed)
                ASSERT_TRUE (file.create()) << file.getFullPathName();
        }

        juce::File opened;
        juce::String address;
        ManualOpener opener;
        opener.locations = ManualOpener::installedLocations ("Plovex", home, root);
        opener.openFile = [&] (const juce::File& f) { opened = f; return ManualOpener::Outcome::opened; };
        opener.openAddress = [&] (const juce::URL& u) { address = u.toString (false); return ManualOpener::Outcome::opened; };
        EXPECT_EQ (opener.open ("Plovex"), "") << c.what;

        const juce::File expectedFile[] = { user, package, local, {} };
        EXPECT_EQ (opened, expectedFile[c.expected]) << c.what;
        EXPECT_EQ (address, c.expected == online ? "https://quillmere.example/files/content/products/tamsin_kv-22/Quillmere_Plovex_Manual.pdf"
                                                 : "") << c.what;
    }

    home.deleteRecursively();
    root.deleteRecursively();
}

TEST (ManualChoice, LooksInTheUsersFolderThenThePackagesThenALocalInstall)
{
    const auto paths = [] (const juce::Array<juce::File>& files) {
        juce::StringArray names;
        for (const auto& file : files)
            names.add (file.getFullPathName());
        return names.joinIntoString ("\n");
    };
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto expected = home.getFullPathName() + "/.local/share/Quillmere/Manuals/Plovex.pdf\n"
                          "/usr/share/doc/plovex/Plovex.pdf\n"
                          "/usr/local/share/doc/plovex/Plovex.pdf";
    EXPECT_EQ (paths (ManualOpener::installedLocations ("Plovex")), expected);
}

TEST (ManualChoice, TheDesktopOpensTheManualAndNoShellReadsItsPath)
{
    // A stand-in for xdg-open on the search path records what it is given. The
    // manual is marked executable and its name holds what a shell would act on:
    // it must reach the opener whole, as one argument, and never run. A file the
    // host holds open must not stay open in the viewer.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("plovex-open", "", false);
    ASSERT_TRUE (folder.getChildFile ("bin").createDirectory());
    const auto record = folder.getChildFile ("opened.txt");
    const auto opener = folder.getChildFile ("bin/xdg-open");
    const int hostsFile = open ("/dev/null", O_RDONLY); // inherited unless closed
    ASSERT_GE (hostsFile, 3);
    const juce::String held = "/proc/$$/fd/" + juce::String (hostsFile);
    ASSERT_TRUE (opener.replaceWithText ("#!/bin/sh\nif [ -e " + held + " ]; then h=held; else h=free; fi\n"
                                         "printf '%s\\n' \"$#\" \"$1\" \"$h\" > '" + record.getFullPathName() + ".part'\n/bin/mv '"
                                         + record.getFullPathName() + ".part' '" + record.getFullPathName() + "'\n",
                                         false, false, "\n"));
    ASSERT_TRUE (opener.setExecutePermission (true));

    const auto manual = folder.getChildFile ("Plovex $(touch pwned) \"manual\" `id`.pdf");
    ASSERT_TRUE (manual.replaceWithText ("#!/bin/sh\ntouch '" + folder.getChildFile ("ran").getFullPathName() + "'\n", false, false, "\n"));
    ASSERT_TRUE (manual.setExecutePermission (true));

    const juce::String searchPath (std::getenv ("PATH"));
    setenv ("PATH", folder.getChildFile ("bin").getFullPathName().toRawUTF8(), 1);
    const auto outcome = ManualOpener::openWithDesktop (manual.getFullPathName());
    setenv ("PATH", searchPath.toRawUTF8(), 1);
    ASSERT_EQ (outcome, ManualOpener::Outcome::opened);

    // The stand-in has run and written down what it was given.
    EXPECT_TRUE (QLM::Test::waitUntil ([&] { return record.existsAsFile(); })) << "the opener never ran";

    close (hostsFile);
    EXPECT_EQ (record.loadFileAsString(), "1\n" + manual.getFullPathName() + "\nfree\n");
    EXPECT_FALSE (folder.getChildFile ("ran").exists()) << "the manual was run as a program";
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("pwned").exists()) << "a shell read the path";

    EXPECT_EQ (childrenLeftBehind(), 0) << "a process is left for the host to wait for";
    folder.deleteRecursively();
}

TEST (ManualChoice, WithoutAWorkingOpenerTheUserLearnsWhereTheManualIs)
{
    // No desktop opener on the search path, or one that cannot start: nothing is
    // opened any other way (no shell, no browser guessed), the user is told the
    // installed manual's path and the web address, and no process is left behind.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("plovex-no-opener", "", false);
    const auto empty = folder.getChildFile ("empty"), broken = folder.getChildFile ("broken");
    ASSERT_TRUE (empty.createDirectory());
    ASSERT_TRUE (broken.createDirectory());
    const auto brokenOpener = broken.getChildFile ("xdg-open");
    ASSERT_TRUE (brokenOpener.replaceWithText ("#!/nonexistent/interpreter\n", false, false, "\n"));
    ASSERT_TRUE (brokenOpener.setExecutePermission (true));
    const auto manual = folder.getChildFile ("Manuals/Plovex.pdf");
    ASSERT_TRUE (manual.create());

    struct Case
    {
        const char* what;
        juce::File searchPath;
        bool installed;
        ManualOpener::Outcome expected;
        const char* why;
    };
    const Case cases[] = {
        { "no opener, manual installed", empty, true, ManualOpener::Outcome::noOpener, "has no program (xdg-open)" },
        { "no opener, nothing installed", empty, false, ManualOpener::Outcome::noOpener, "has no program (xdg-open)" },
        { "an opener that cannot start", broken, true, ManualOpener::Outcome::failedToStart, "(xdg-open) did not start" },
    };

    const juce::String searchPath (std::getenv ("PATH"));
    const juce::String address = ManualOpener::onlineAddress ("Plovex").toString (false);

    for (const auto& c : cases)
    {
        setenv ("PATH", c.searchPath.getFullPathName().toRawUTF8(), 1);
        EXPECT_EQ (ManualOpener::openWithDesktop (manual.getFullPathName()), c.expected) << c.what;

        ManualOpener opener;
        opener.locations = { c.installed ? manual : folder.getChildFile ("Manuals/Missing.pdf") };
        const auto message = opener.open ("Plovex");
        setenv ("PATH", searchPath.toRawUTF8(), 1);

        EXPECT_TRUE (message.contains (c.why)) << c.what << ": " << message;
        EXPECT_EQ (message.contains ("\n" + manual.getFullPathName() + "\n"), c.installed) << c.what << ": " << message;
        EXPECT_TRUE (message.endsWith ("\n" + address)) << c.what << ": " << message;

        EXPECT_EQ (childrenLeftBehind(), 0) << c.what << ": a process is left for the host to wait for";
    }

    folder.deleteRecursively();
}

TEST (PresetListingFile, TheSaveDialogSuggestsANamedFileInDocumentsElseHome)
{
    // The dialog starts on a file name with the filter's extension, in the user's
    // documents folder where there is one, else in the home folder; never on a
    // folder's name.
    const juce::String realHome (std::getenv ("HOME"));
    const juce::TemporaryFile home;
    ASSERT_TRUE (home.getFile().createDirectory());
    setenv ("HOME", home.getFile().getFullPathName().toRawUTF8(), 1);

    EXPECT_EQ (PresetListing::suggestedFile ("Plovex"), home.getFile().getChildFile ("Plovex preset.h"));

    ASSERT_TRUE (home.getFile().getChildFile ("Documents").createDirectory());
    EXPECT_EQ (PresetListing::suggestedFile ("Plovex"), home.getFile().getChildFile ("Documents/Plovex preset.h"));

    setenv ("HOME", realHome.toRawUTF8(), 1);
    home.getFile().deleteRecursively();
}

TEST (PresetListingFile, MatchesTheListingByteForByte)
{
    PresetListing listing;
    listing.pluginName = "Plovex";
    listing.knobs = { { "Input gain", (double) 0.555f }, { "Output Gain", 1.0 }, { "Attack", 0.0 },
                      { "Release", 0.5 },                { "Sidechain Highpass", 1.0e-05 }, { "Mix", 0.123456789 } };
    listing.toggles = { { "Power", true, "On" }, { "Link", false, "Off" }, { "Missing", true, "" } };

    EXPECT_EQ (listing.toText(), juce::String ("Preset for Plovex\r\n\r\n"
                                               "Input gain: 0.555\r\nOutput Gain: 1\r\nAttack: 0\r\nRelease: 0.5\r\n"
                                               "Sidechain Highpass: 1e-05\r\nMix: 0.123457\r\n"
                                               "Power: 1 On\r\nLink: 0 Off\r\nMissing: 1 \r\n"));

    // A window without controls lists only the header.
    PresetListing empty;
    empty.pluginName = "Plovex";
    EXPECT_EQ (empty.toText(), "Preset for Plovex\r\n\r\n");
    EXPECT_EQ (PresetListing::formatValue (1234567.0), "1.23457e+06");
}

TEST (PresetListingFile, ReplacesAnOldFileWholeAndNeverLosesItOnAFailedWrite)
{
    const juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());
    const auto target = folder.getFile().getChildFile ("mine"); // used exactly as chosen, no extension added

    PresetListing listing;
    listing.pluginName = "Plovex";
    ASSERT_TRUE (target.replaceWithText (juce::String::repeatedString ("an older, longer listing\n", 50)));
    ASSERT_TRUE (listing.writeTo (target));
    EXPECT_EQ (bytesOf (target), "Preset for Plovex\r\n\r\n");

    // A folder that cannot be written: the write fails, the old file stays as it was.
    listing.knobs = { { "Mix", 1.0 } };
    if (::geteuid() != 0) // root may write anywhere
    {
        ::chmod (folder.getFile().getFullPathName().toRawUTF8(), 0555);
        EXPECT_FALSE (listing.writeTo (target));
        ::chmod (folder.getFile().getFullPathName().toRawUTF8(), 0755);
        EXPECT_EQ (bytesOf (target), "Preset for Plovex\r\n\r\n");
    }

    // Where nothing can be written, not even by root, nothing is.
    EXPECT_FALSE (listing.writeTo (juce::File ("/proc/plovex-preset-listing")));

    // A target that is a folder, or no file at all, is refused without a crash.
    EXPECT_FALSE (listing.writeTo (folder.getFile()));
    EXPECT_FALSE (listing.writeTo (juce::File()));
    EXPECT_EQ (folder.getFile().getNumberOfChildFiles (juce::File::findFiles), 1);
}
