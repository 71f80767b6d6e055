#pragma once

#include "PlovexPorts.h"
#include "SlotMessages.h"
#include "base/BaseProcessor.h"

#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <atomic>
#include <memory>

namespace QLM::Lv2
{
/** Plovex's LV2 plug-in instance, the side that runs audio. It owns the product's
    processor and drives it as the framework's wrappers do: the buses from the
    ports the host connects, one preparation at the host's rate and block bound,
    control port values handed to the parameters at the start of every run (the
    registry then hands them to the engine), audio through processBlock, or
    processBlockBypassed while the host's "enabled" port is off. The gain
    reduction, the needle and the latency go out on output ports. The settings
    slots the window compares travel as atom events (SlotMessages), so the host
    saves them with the rest. State is the processor's stored-state bytes. */
class Lv2Plugin
{
public:
    /** Null when the host lacks a feature the plug-in needs (URID map, options with
        the block bound) or offers an unusable sample rate. */
    static Lv2Plugin* create (double sampleRate, const LV2_Feature* const* features);
    ~Lv2Plugin();

    void connect (uint32_t port, void* data) noexcept;
    void activate();
    void run (uint32_t numSamples) noexcept;

    LV2_State_Status save (LV2_State_Store_Function store, LV2_State_Handle handle);
    LV2_State_Status restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);

    /** The most samples the engine is prepared for; longer runs go in slices. */
    static constexpr int largestBlock = 32768;

private:
    Lv2Plugin (double sampleRate, int maximumBlock, const LV2_URID_Map& map);

    void prepare (int sidechainChannels);
    void deliverControlPorts() noexcept;
    void process (uint32_t offset, int numSamples, bool enabledNow) noexcept;
    void writeOutputPorts() noexcept;

    /** The window's slot messages, read at the start of a run; the plug-in's slots
        written for the window at its end, when asked or after a restore. */
    void readSlotMessages() noexcept;
    void writeSlotMessages() noexcept;

    /** The slots as the window last told them, shared with the threads that save
        and restore state without a lock: the audio thread writes it, a save reads
        it into the processor's slots; a restore writes it from them (never while
        audio runs). A sequence count, odd while a write is under way, lets a reader
        see a torn copy and read again. */
    void publishSlots (const SlotRecord& record) noexcept;
    SlotRecord readPublishedSlots() const noexcept;
    void adoptPublishedSlots();
    void adoptProcessorSlots();
    void slotsRestored();

    juce::ScopedJuceInitialiser_GUI juceRuntime;
    std::unique_ptr<BaseProcessor> processor;
    const double sampleRate;
    const int maximumBlock;

    // Ports as the host connects them; any may be null until connected.
    const float* audioInputs[4] {};
    float* audioOutputs[2] {};
    const float* controls[Plovex::Parameter::count] {};
    const float* enabledPort = nullptr;
    float* gainReductionPort = nullptr;
    float* needlePort = nullptr;
    float* latencyPort = nullptr;
    const LV2_Atom_Sequence* slotsInPort = nullptr;
    LV2_Atom_Sequence* slotsOutPort = nullptr;

    /** Each control port's value last handed on, to hand on only changes. */
    float deliveredControls[Plovex::Parameter::count] {};
    /** After a restored 3.0.0 state the ports' values, as they stand at the next
        run, are taken as handed on: the restored values stand until a port moves. */
    bool adoptControlPorts = false;

    juce::RangedAudioParameter* parameters[Plovex::Parameter::count] {};
    int numChoices[Plovex::Parameter::count] {};

    int preparedSidechainChannels = 2;
    juce::AudioBuffer<float> work;
    juce::HeapBlock<float> silence;
    juce::MidiBuffer midi;

    SlotMessages slotMessages;
    LV2_Atom_Forge forge;
    std::atomic<uint32_t> slotsSequence { 0 };
    std::atomic<int> publishedActive { 0 };
    std::atomic<float> publishedOther[SettingsSlots::maxValues] {};
    /** Set when the window asked, or a restore changed the slots: the next run tells the window. */
    std::atomic<bool> tellWindow { false };

    LV2_URID stateKeyUrid = 0, legacyStateKeyUrid = 0, chunkUrid = 0, stringUrid = 0;

    JUCE_DECLARE_NON_COPYABLE (Lv2Plugin)
};
} // namespace QLM::Lv2
