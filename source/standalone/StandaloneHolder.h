#pragma once

#include "StandaloneDeviceManager.h"
#include "StandalonePlayer.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <memory>

namespace QLM
{
/** What the Standalone program runs beside its window: the plug-in's processor with
    all its buses, the audio systems and the player between them, and the user's
    settings, in the same properties file and under the same keys the framework's own
    Standalone used ("audioSetup", "shouldMuteInput", "filterState", "lastStateFile"),
    so that nobody's settings are lost. The audio input starts muted, as there, until
    the user unmutes it in the audio settings. */
class StandaloneHolder final : private juce::Value::Listener, private juce::ChangeListener, private juce::Timer
{
public:
    explicit StandaloneHolder (juce::PropertySet& settings);
    ~StandaloneHolder() override;

    juce::AudioProcessor& getProcessor() const noexcept { return *processor; }
    juce::AudioDeviceManager& getDeviceManager() noexcept { return *deviceManager; }

    /** True while the input is muted; the window and the settings share it. */
    juce::Value& getMuteInputValue() noexcept { return muteInput; }

    void showAudioSettings();
    void askUserToSaveState();
    void askUserToLoadState();

    /** A fresh processor in its default state, forgetting the saved one. The window
        lets go of its editor before and makes a new one after. */
    void resetToDefaultState();

    /** Writes the processor's state and the audio settings into the settings. */
    void saveState();

private:
    void createProcessor();
    void restoreProcessorState();
    void saveAudioSettings();
    juce::File lastStateFile() const;

    void valueChanged (juce::Value& value) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    /** Shows an error the audio device reported. */
    void timerCallback() override;

    juce::PropertySet& settings;
    std::unique_ptr<juce::AudioProcessor> processor;
    std::unique_ptr<StandaloneDeviceManager> deviceManager;
    StandalonePlayer player;
    juce::Value muteInput;

    std::unique_ptr<juce::FileChooser> stateChooser;
    juce::Component::SafePointer<juce::DialogWindow> settingsWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneHolder)
};
} // namespace QLM
