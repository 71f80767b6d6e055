/*
 * Runs the program's life from start to quit. The settings are opened first, then the holder and
 * the window that refers to it, and shutdown takes them down in the opposite order. A closing
 * signal is noticed by a timer and takes the same route as any other request to quit.
 */
#include "QuitSignals.h"
#include "StandaloneHolder.h"
#include "StandaloneWindow.h"

#include <juce_audio_utils/juce_audio_utils.h>

namespace QLM
{
/** The Standalone program: the plug-in in a window of its own, playing through JACK or
    ALSA. Its settings live in ~/.config/Plovex.settings, where the framework's own
    Standalone kept them. */
class StandaloneApp final : public juce::JUCEApplication, private juce::Timer
{
public:
    StandaloneApp()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = JucePlugin_Name;
        options.filenameSuffix = ".settings";
        options.osxLibrarySubFolder = "Application Support";
        options.folderName = "~/.config";
        properties.setStorageParameters (options);
    }

    const juce::String getApplicationName() override { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        QuitSignals::install();

        auto& settings = *properties.getUserSettings();
        holder = std::make_unique<StandaloneHolder> (settings);
        window = std::make_unique<StandaloneWindow> (*holder, settings);
        window->setVisible (true);

        // The signal flag is looked at ten times a second, so a signal waits about 100 ms at most
        // while the message thread is free.
        startTimer (100);
    }

    void shutdown() override
    {
        stopTimer();

        if (holder != nullptr)
            holder->saveState();

        // The window was given a reference to the holder, so it goes first. The settings are
        // written last, to include whatever was put in them before.
        window = nullptr;
        holder = nullptr;
        properties.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        if (holder != nullptr)
            holder->saveState();

        // Open menus and dialogs go first; then the program quits.
        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            // Cancelled dialogs need the message loop to finish closing, so the request is made
            // again 100 ms later, until none is left. The application is looked up afresh because
            // it may be gone by then.
            juce::Timer::callAfterDelay (100, [] {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
        }
        else
        {
            quit();
        }
    }

private:
    void timerCallback() override
    {
        if (QuitSignals::received())
        {
            // The flag is never cleared, so without this the request would repeat on every tick.
            stopTimer();
            systemRequestedQuit();
        }
    }

    juce::ApplicationProperties properties;
    std::unique_ptr<StandaloneHolder> holder;
    std::unique_ptr<StandaloneWindow> window;
};
} // namespace QLM

JUCE_CREATE_APPLICATION_DEFINE (QLM::StandaloneApp)
