#pragma once

#include "../dsp/BaseDsp.h"
#include "Preset.h"
#include "SettingsSlots.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>

namespace QLM
{
/** The maker-wide plug-in processor: buses, a fixed parameter registry that hands
    changed values to the engine by index, host meters, factory presets and stored
    state. A product derives from it, creates its engine and fills the tables. */
class BaseProcessor : public juce::AudioProcessor
{
public:
    static constexpr int maxParameters = 64;
    static constexpr int maxHostMeters = 64;
    static constexpr int maxPresets = 32;

    /** Smallest change of a parameter's plain value that is handed to the engine. */
    static constexpr float parameterThreshold = 0.0001f;

    using ValueToText = std::function<juce::String (float value, int maximumLength)>;
    using TextToValue = std::function<float (const juce::String& text)>;

    explicit BaseProcessor (const BusesProperties& buses);
    ~BaseProcessor() override;

    //==============================================================================
    virtual void createParameters() = 0;
    virtual void parameterChanged (int index, float value);
    virtual void createPresets();
    virtual void setParameterValue (int index, float value);

    //==============================================================================
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi) override;

    bool supportsDoublePrecisionProcessing() const override { return true; }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override;
    bool isBusesLayoutSupported (const BusesLayout& layout) const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    //==============================================================================
    /** Registers a continuous 0..1 parameter at `index`; its meaning lives in its text functions. */
    void createFloatParameter (int index, const juce::String& name, float defaultValue,
                               ValueToText valueToText, TextToValue textToValue, int meta);

    /** Registers a choice parameter at `index`; its plain value is the choice index. */
    void createChoicesParameter (int index, const juce::String& name,
                                 const juce::StringArray& choices, int defaultIndex);

    /** Registers a read-only gain-reduction meter that the engine's host meter value feeds each block. */
    void createHostMeter (const juce::String& name);

    /** Hands every changed parameter to the engine, then refreshes the host meters. Audio thread. */
    void updateParameters();

    /** The channel roles of the current buses: main input, sidechain, main output. */
    ChannelLayout getChannelLayout() const;

    //==============================================================================
    /** Sets every parameter to `normalised` (one value per parameter, by index)
        through the host: one gesture per parameter that changes, none for the
        others, so a host that records sees one user action. Message thread. */
    virtual void setAllParameters (const float* normalised, int count);

    /** The live normalised values, by parameter index. */
    std::array<float, SettingsSlots::maxValues> getAllParameters() const;

    /** The slot (SettingsSlots::a or b) the live parameters are. */
    int getActiveSlot() const { return slots.getActive(); }

    /** Makes `slot` the active one: every parameter takes that slot's values through
        the host, and the slot left keeps the values it had. Message thread. */
    void selectSlot (int slot);

    /** Makes the other slot a copy of the active one. */
    void copyActiveSlotToOther();

    /** The other slot's normalised value of parameter `index`. */
    float getStoredSlotValue (int index) const { return slots.getStored (index); }

    /** Takes which slot is active and the other slot's values from another copy of
        this plug-in (the LV2 window's and the LV2 plug-in's), leaving the live
        values alone. */
    void setSlots (int active, const std::array<float, SettingsSlots::maxValues>& other);

    /** Whether a B kept here lasts as long as the plug-in's state: false in a
        window that cannot reach the plug-in the host saves, which then leaves the
        comparison out. */
    std::atomic<bool> slotsLastWithThePlugin { true };

    /** Told (on the message thread) whenever the active slot changes. */
    juce::ChangeBroadcaster slotChanges;

    //==============================================================================
    /** The stored state of the live parameters alone: what a user preset holds. */
    juce::MemoryBlock getSettingsState();

    /** Sets the live parameters (the active slot) from a stored state's parameter
        entries, as a preset is loaded: through the host, one gesture per change; a
        parameter the state does not mention keeps its value, the other slot is left
        alone. False, and nothing changes, when the bytes are no state of ours. */
    bool applySettingsState (const juce::MemoryBlock& state);

    /** Loads factory preset `index` into the live parameters through the host. */
    void loadFactoryPreset (int index);

    /** The preset last loaded in the window (empty: none), whether it is one of the
        user's, and whether the live values have moved from it since. Message thread. */
    juce::String loadedPresetName;
    bool loadedPresetIsUser = false;
    bool settingsChangedSinceLoad() const;
    void rememberLoadedPreset (const juce::String& name, bool isUser);

    /** Takes note of a program the host chose since the last call (its preset list
        or a program change), so the window names it. Message thread. */
    void takeHostProgramChoice();

    /** Where the user's presets are kept (the product sets it; tests point it elsewhere). */
    juce::File userPresetFolder;

    //==============================================================================
    std::atomic<bool> ignoreProgramChange { true };
    /** The program the host last chose, until the message thread takes note (-1: none). */
    std::atomic<int> hostProgramChoice { -1 };
    std::atomic<bool> forceParameterUpdate { false };

    juce::String hostMeterIds[maxHostMeters];
    juce::RangedAudioParameter* hostMeters[maxHostMeters] {};
    int numHostMeters = 0;

    std::atomic<float>* parameterValues[maxParameters] {};
    float sentParameterValues[maxParameters] {};
    int numParameters = 0;

    Preset presets[maxPresets];
    int numPresets = 0;
    int currentPreset = 0;

    BaseDsp* dsp = nullptr;

    juce::AudioProcessorValueTreeState parameterState;

    juce::String parameterIds[maxParameters];

    std::atomic<double> lastSampleRate { 0.0 };
    std::atomic<int> lastBlockSize { 0 };
    std::atomic<int> lastNumInputChannels { 0 };
    std::atomic<int> lastNumOutputChannels { 0 };

private:
    template <typename Sample>
    void processBlockWithEngine (juce::AudioBuffer<Sample>& buffer);

    template <typename Sample>
    void processBlockBypassedWithEngine (juce::AudioBuffer<Sample>& buffer);

    int clampProgramIndex (int index) const noexcept;
    juce::Array<juce::RangedAudioParameter*> engineParameters() const;

    SettingsSlots slots;
    std::array<float, SettingsSlots::maxValues> loadedPresetValues {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BaseProcessor)
};
} // namespace QLM
