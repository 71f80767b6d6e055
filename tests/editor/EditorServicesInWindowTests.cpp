// The settings menu's ways out of the window: what "Save Preset..." lists for
// Plovex's own controls, what "Plugin/DAW Info..." says about this processor, and
// which manual "Open Manual..." chooses, without launching anything.

#include "EditorHarness.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace QLM;
using namespace QLM::Test;
using P = Plovex::Parameter::Index;

namespace
{
// Opens the plug-in's window through the WindowTest fixture and checks what its menu services
// produce: the preset and information texts, the manual that gets chosen, and the dialogs that
// appear. Each test sets up the processor or the window first, calls the service directly on the
// window, then compares the result. Boxes and dialogs are found by walking the components on the
// JUCE desktop. Their appearance and removal, like the controls' updates, are awaited with
// runMessagesUntil.
struct WindowServices : WindowTest
{
    // Counts just the alert windows named "Plovex", so an alert with another name does not disturb
    // the expectations on the plug-in's own messages.
    static int messageBoxes()
    {
        int count = 0;
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (auto* box = dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)))
                count += box->getName() == "Plovex" ? 1 : 0;
        return count;
    }

    static int alertWindows()
    {
        int count = 0;
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)) != nullptr)
                ++count;
        return count;
    }

    static void closeMessageBoxes()
    {
        // Walks from the last index down, so the indices still to visit stay valid if dismissing a
        // box shortens the list. Boxes of every name are dismissed, which is why the wait below
        // uses alertWindows() and not messageBoxes().
        for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
            if (auto* box = dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)))
                box->exitModalState (0);
        // Dismissed, they are deleted on the message loop.
        EXPECT_TRUE (runMessagesUntil ([] { return alertWindows() == 0; })) << alertWindows() << " message boxes left open";
    }
};
} // namespace

TEST_F (WindowServices, PresetListingHasTheKnobsThenTheSwitchesWithTheirChoiceNames)
{
    auto& plovexWindow = open();
    // The whole text is compared, so the order, the CRLF line ends and the default values all
    // count: a changed default or an added control needs a change here.
    EXPECT_EQ (plovexWindow.presetListing().toText(),
               "Preset for Plovex\r\n\r\n"
               "Input gain: 0.555\r\nOutput Gain: 0.555\r\nAttack: 0.5\r\nRelease: 0.5\r\n"
               "Sidechain Highpass: 0\r\nMix: 1\r\n"
               "Power: 1 On\r\nLink: 1 On\r\nExternal Sidechain: 0 Off\r\nAuto Fast: 0 Off\r\n");

    parameter (P::power).setValueNotifyingHost (0.0f);
    parameter (P::mix).setValueNotifyingHost (0.5f);
    // The window's controls show the host's values.
    EXPECT_TRUE (runMessagesUntil ([&] { return ! toggle (P::power).getToggleState() && std::abs (knob (P::mix).getValue() - 0.5) < 1.0e-6; }));
    const auto text = plovexWindow.presetListing().toText();
    // The line ends on both sides make this match a whole line: "Mix: 0.55" would not pass for
    // "Mix: 0.5".
    EXPECT_TRUE (text.contains ("\r\nMix: 0.5\r\n")) << text;
    EXPECT_TRUE (text.contains ("\r\nPower: 0 Off\r\n")) << text;
}

TEST_F (WindowServices, InformationTextDescribesThisProcessor)
{
    // Supplies the sample rate and block size that the last two lines of the text must report.
    processor->prepareToPlay (48000.0, 512);
    auto& plovexWindow = open();
    const auto text = plovexWindow.pluginInfo().toText();

    // The format and the host depend on where the test runs, so only their labels are checked.
    EXPECT_TRUE (text.startsWith ("Plugin: Plovex\nVersion: 3.0.0 BUILD 336\nFormat: ")) << text;
    EXPECT_TRUE (text.endsWith ("\n\nChannel Config: 4-2\nBlocksize: 512 Samples\nSamplerate: 48000 Hz")) << text;
    EXPECT_TRUE (text.contains ("\n\nHost: ")) << text;
}

TEST_F (WindowServices, OpenManualChoosesTheInstalledFileElseTheWebSite)
{
    auto& plovexWindow = open();
    // TemporaryFile only picks an unused name here; no file exists until create() below, so the
    // first openManual() has to fall back to the address.
    const juce::TemporaryFile installed (".pdf");
    juce::File opened;
    juce::String address;
    plovexWindow.manualOpener.locations = { installed.getFile() };
    // Both replacements write to locals of this test by reference, so they may only be called
    // while its body runs.
    plovexWindow.manualOpener.openFile = [&] (const juce::File& f) { opened = f; return ManualOpener::Outcome::opened; };
    plovexWindow.manualOpener.openAddress = [&] (const juce::URL& u) { address = u.toString (false); return ManualOpener::Outcome::opened; };

    plovexWindow.openManual();
    EXPECT_EQ (opened, juce::File());
    EXPECT_TRUE (address.endsWith ("/Quillmere_Plovex_Manual.pdf")) << address;

    ASSERT_TRUE (installed.getFile().create());
    // Emptied so that the check below proves the second call left the address alone.
    address.clear();
    plovexWindow.openManual();
    EXPECT_EQ (opened, installed.getFile());
    EXPECT_TRUE (address.isEmpty());
    EXPECT_EQ (messageBoxes(), 0) << "a manual that opened needs no message";

    // Where nothing can open it, a message box says where it is.
    plovexWindow.manualOpener.openFile = [] (const juce::File&) { return ManualOpener::Outcome::noOpener; };
    plovexWindow.openManual();
    EXPECT_TRUE (runMessagesUntil ([&] { return messageBoxes() == 1; })) << messageBoxes() << " message boxes";
    closeMessageBoxes();
}

TEST_F (WindowServices, EachSavePresetDialogStaysOpenUntilItsOwnAnswer)
{
    // A second "Save Preset..." while the first dialog is still open (the desktop's
    // own dialogs leave the window usable) must not close the first one; closing the
    // window closes both.
    const auto openDialogs = [] {
        // Counts JUCE's own file dialogs, which are desktop components; a native dialog would not
        // be found this way.
        int count = 0;
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (dynamic_cast<juce::FileChooserDialogBox*> (juce::Desktop::getInstance().getComponent (i)) != nullptr)
                ++count;
        return count;
    };

    auto& plovexWindow = open();
    plovexWindow.savePreset();
    plovexWindow.savePreset();
    // A count that stays at 1 would mean the second call had replaced the first dialog or opened
    // none.
    EXPECT_TRUE (runMessagesUntil ([&] { return openDialogs() == 2; })) << openDialogs() << " dialogs open";

    close();
    EXPECT_TRUE (runMessagesUntil ([&] { return openDialogs() == 0; })) << openDialogs() << " dialogs left open";
}
