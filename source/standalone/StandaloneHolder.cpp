/*
 * Creates the plug-in's processor, restores its saved state, opens the audio device and joins the
 * two through the player. While the program runs, a change of the mute value goes to the player
 * and the settings, a change of the audio set-up is written at once, and a timer brings device
 * errors from the player to a message box. The player holds only a plain pointer to the processor,
 * so the order matters: the processor is set before the device may call the player, and it is
 * destroyed only after the callback is gone.
 */
#include "StandaloneHolder.h"

#include "AudioSettingsPanel.h"

namespace QLM
{
namespace
{
constexpr const char* audioSetupKey = "audioSetup";
constexpr const char* muteInputKey = "shouldMuteInput";
constexpr const char* processorStateKey = "filterState";
constexpr const char* lastStateFileKey = "lastStateFile";
} // namespace

StandaloneHolder::StandaloneHolder (juce::PropertySet& settingsToUse)
    : settings (settingsToUse)
{
    createProcessor();
    restoreProcessorState();

    // The listener is added only after this first value is set, so the player is given it directly
    // here.
    muteInput = settings.getBoolValue (muteInputKey, true);
    player.setInputMuted ((bool) muteInput.getValue());
    muteInput.addListener (this);
    // Must come before addAudioCallback: the player prepares whatever processor it holds at the
    // moment the device starts it.
    player.setProcessor (processor.get());

    // Needs the finished processor, because the ports are derived from its buses.
    deviceManager = std::make_unique<StandaloneDeviceManager> (JucePlugin_Name, BusPorts::of (*processor));
    const auto savedSetup = settings.getXmlValue (audioSetupKey);
    // Without a saved set-up the XML pointer is null. The last argument lets the framework fall
    // back to a default device when the saved one cannot be opened.
    deviceManager->initialise (processor->getTotalNumInputChannels(), processor->getTotalNumOutputChannels(),
                               savedSetup.get(), true);
    // If a device is already open, this calls audioDeviceAboutToStart straight away, which
    // prepares the processor.
    deviceManager->addAudioCallback (&player);
    deviceManager->addChangeListener (this);

    // Four polls a second are enough for showing errors.
    startTimer (250);
}

StandaloneHolder::~StandaloneHolder()
{
    stopTimer();
    // The settings panel refers to the device manager and the mute value, so its window has to go
    // before them. Deleting a null pointer is fine when no window is open.
    delete settingsWindow.getComponent();
    // The chooser's callback uses this object, so it must not outlive it.
    stateChooser.reset();

    deviceManager->removeChangeListener (this);
    // Has to run while the device manager still exists, as the set-up is read from it.
    saveAudioSettings();
    // Stops the player, which releases the processor's resources; after this the audio thread no
    // longer reaches the processor.
    deviceManager->removeAudioCallback (&player);
    deviceManager->closeAudioDevice();
    deviceManager.reset();

    player.setProcessor (nullptr);
    processor.reset();
}

//==============================================================================
void StandaloneHolder::createProcessor()
{
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Standalone;
    // The processor picks up its wrapper type while it is being constructed, so the type is set
    // just before the factory call and put back just after it.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    processor.reset (createPluginFilter()); // the plug-in's factory, as every format wrapper calls it
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    // Every bus plays here, the sidechain included.
    processor->enableAllBuses();
}

// A missing, undecodable or empty saved state leaves the processor as it was created.
void StandaloneHolder::restoreProcessorState()
{
    juce::MemoryBlock data;

    if (data.fromBase64Encoding (settings.getValue (processorStateKey)) && data.getSize() > 0)
        processor->setStateInformation (data.getData(), (int) data.getSize());
}

// The device stays open throughout. Only the player is taken off it, so the audio thread cannot
// touch the processor while it is replaced; adding the player again prepares the new processor at
// the device's current rate and block size. The mute value and the audio set-up are kept.
void StandaloneHolder::resetToDefaultState()
{
    deviceManager->removeAudioCallback (&player);
    player.setProcessor (nullptr);
    processor.reset();

    settings.removeValue (processorStateKey);

    createProcessor();
    player.setProcessor (processor.get());
    deviceManager->addAudioCallback (&player);
}

void StandaloneHolder::saveState()
{
    juce::MemoryBlock data;
    processor->getStateInformation (data);
    settings.setValue (processorStateKey, data.toBase64Encoding());
    saveAudioSettings();
}

void StandaloneHolder::saveAudioSettings()
{
    // Nothing chosen yet leaves the choice to the next start.
    const auto setup = deviceManager->createStateXml();
    settings.setValue (audioSetupKey, setup.get());
    settings.setValue (muteInputKey, (bool) muteInput.getValue());
}

//==============================================================================
void StandaloneHolder::showAudioSettings()
{
    // One settings window at a time: the safe pointer turns null when the window is deleted, and
    // the next call then builds a new one.
    if (auto* open = settingsWindow.getComponent())
    {
        open->toFront (true);
        return;
    }

    auto panel = std::make_unique<AudioSettingsPanel> (*deviceManager, processor->getTotalNumInputChannels(),
                                                       processor->getTotalNumOutputChannels(), muteInput);
    panel->setSize (500, 550);
    panel->setToRecommendedSize();

    juce::DialogWindow::LaunchOptions options;
    options.content.setOwned (panel.release());
    options.dialogTitle = "Audio/MIDI Settings";
    // The colour is read through options.content because the panel pointer is empty after
    // release().
    options.dialogBackgroundColour = options.content->getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;

    settingsWindow = options.launchAsync();
}

juce::File StandaloneHolder::lastStateFile() const
{
    juce::File file (settings.getValue (lastStateFileKey));

    if (file == juce::File())
        file = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);

    return file;
}

void StandaloneHolder::askUserToSaveState()
{
    // Kept as a member because launchAsync returns at once and the chooser has to live until the
    // user answers.
    stateChooser = std::make_unique<juce::FileChooser> ("Save current state", lastStateFile());
    const auto flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                       | juce::FileBrowserComponent::warnAboutOverwriting;

    stateChooser->launchAsync (flags, [this] (const juce::FileChooser& chooser) {
        const auto target = chooser.getResult();

        // A cancelled dialog gives an empty File.
        if (target == juce::File())
            return;

        settings.setValue (lastStateFileKey, target.getFullPathName());

        // The state is read after the user has chosen, so changes made while the dialog was open
        // are saved too.
        juce::MemoryBlock data;
        processor->getStateInformation (data);

        if (! target.replaceWithData (data.getData(), data.getSize()))
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Error whilst saving",
                                                    "Couldn't write to the specified file!");
    });
}

void StandaloneHolder::askUserToLoadState()
{
    stateChooser = std::make_unique<juce::FileChooser> ("Load a saved state", lastStateFile());
    const auto flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;

    stateChooser->launchAsync (flags, [this] (const juce::FileChooser& chooser) {
        const auto source = chooser.getResult();

        if (source == juce::File())
            return;

        // Remembered before reading, so the next dialog starts here even if this file cannot be
        // read.
        settings.setValue (lastStateFileKey, source.getFullPathName());

        juce::MemoryBlock data;

        if (source.loadFileAsData (data))
            processor->setStateInformation (data.getData(), (int) data.getSize());
        else
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Error whilst loading",
                                                    "Couldn't read from the specified file!");
    });
}

//==============================================================================
void StandaloneHolder::valueChanged (juce::Value&)
{
    // The value is shared with the window and the settings panel, so a change made through either
    // one arrives here.
    player.setInputMuted ((bool) muteInput.getValue());
    settings.setValue (muteInputKey, (bool) muteInput.getValue());
}

void StandaloneHolder::changeListenerCallback (juce::ChangeBroadcaster*)
{
    saveAudioSettings();
}

// Polls because the device may report an error on a thread that must not open a message box.
// Taking the error also clears it, so it is shown once.
void StandaloneHolder::timerCallback()
{
    const auto error = player.takeDeviceError();

    if (error.isNotEmpty())
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Audio device error", error);
}
} // namespace QLM
