#include "Lv2Plugin.h"

#include "Lv2Features.h"
#include "Lv2StateKeys.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>

#include <cmath>
#include <limits>


namespace QLM::Lv2
{
namespace
{
using namespace Plovex::Lv2;

std::unique_ptr<BaseProcessor> createProcessor()
{
    // The processor learns which wrapper made it (the information box shows it).
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_LV2;
    std::unique_ptr<juce::AudioProcessor> created (createPluginFilter());

    if (auto* processor = dynamic_cast<BaseProcessor*> (created.get()))
    {
        created.release();
        return std::unique_ptr<BaseProcessor> (processor);
    }

    return {};
}

juce::AudioProcessor::BusesLayout layoutWithSidechain (int sidechainChannels)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (sidechainChannels));
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    return layout;
}
} // namespace

Lv2Plugin* Lv2Plugin::create (double sampleRate, const LV2_Feature* const* features)
{
    const auto* map = static_cast<const LV2_URID_Map*> (findFeature (features, LV2_URID__map));
    const auto* options = static_cast<const LV2_Options_Option*> (findFeature (features, LV2_OPTIONS__options));

    if (map == nullptr || options == nullptr || ! hasFeature (features, LV2_BUF_SIZE__boundedBlockLength))
        return nullptr;

    const auto bound = findOption (*map, options, LV2_BUF_SIZE__maxBlockLength);

    if (! bound || ! (*bound >= 1.0) || ! std::isfinite (sampleRate) || sampleRate < 1000.0 || sampleRate > 1.0e6)
        return nullptr;

    const int maximumBlock = (int) std::min (*bound, (double) largestBlock);
    auto* plugin = new Lv2Plugin (sampleRate, maximumBlock, *map);

    if (plugin->processor == nullptr)
    {
        delete plugin;
        return nullptr;
    }

    return plugin;
}

Lv2Plugin::Lv2Plugin (double rate, int bound, const LV2_URID_Map& map)
    : processor (createProcessor()),
      sampleRate (rate),
      maximumBlock (bound),
      slotMessages (map)
{
    lv2_atom_forge_init (&forge, const_cast<LV2_URID_Map*> (&map));

    const auto urid = [&map] (const juce::String& uri) { return map.map (map.handle, uri.toRawUTF8()); };
    stateKeyUrid = urid (storedStateKey());
    legacyStateKeyUrid = urid (legacyStateKey());
    chunkUrid = urid (LV2_ATOM__Chunk);
    stringUrid = urid (LV2_ATOM__String);

    // Nothing handed on yet: the first run hands on every port the host has set.
    std::fill (std::begin (deliveredControls), std::end (deliveredControls), std::numeric_limits<float>::quiet_NaN());

    if (processor == nullptr)
        return;

    for (int i = 0; i < Plovex::Parameter::count; ++i)
    {
        parameters[i] = processor->parameterState.getParameter (processor->parameterIds[i]);
        const auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameters[i]);
        numChoices[i] = choice != nullptr ? choice->choices.size() : 0;
    }

    silence.calloc ((size_t) maximumBlock);
    prepare (2);
    adoptProcessorSlots();
}

Lv2Plugin::~Lv2Plugin() = default;

void Lv2Plugin::prepare (int sidechainChannels)
{
    processor->setBusesLayout (layoutWithSidechain (sidechainChannels));
    preparedSidechainChannels = sidechainChannels;

    const int channels = juce::jmax (processor->getTotalNumInputChannels(), processor->getTotalNumOutputChannels());
    work.setSize (channels, maximumBlock);
    work.clear();

    processor->setRateAndBufferSizeDetails (sampleRate, maximumBlock);
    processor->prepareToPlay (sampleRate, maximumBlock);
}

void Lv2Plugin::connect (uint32_t port, void* data) noexcept
{
    auto* values = static_cast<float*> (data);

    if (const int index = parameterOf (port); index >= 0)
    {
        controls[index] = values;
        return;
    }

    switch (port)
    {
        case inputLeft:
        case inputRight:
        case sidechainLeft:
        case sidechainRight: audioInputs[port] = values; break;
        case outputLeft:
        case outputRight: audioOutputs[port - outputLeft] = values; break;
        case enabled: enabledPort = values; break;
        // Output ports carry their values from the moment they are connected:
        // hosts read the latency as soon as they insert the plug-in.
        case gainReduction:
            gainReductionPort = values;
            writeOutputPorts();
            break;
        case needle:
            needlePort = values;
            writeOutputPorts();
            break;
        case latency:
            latencyPort = values;
            writeOutputPorts();
            break;
        case slotsIn: slotsInPort = static_cast<const LV2_Atom_Sequence*> (data); break;
        case slotsOut: slotsOutPort = static_cast<LV2_Atom_Sequence*> (data); break;
        default: break;
    }
}

void Lv2Plugin::activate()
{
    // The sidechain is what the host connects: a host that connects the main
    // input but leaves the optional sidechain ports unconnected has none, or a
    // mono one. One that has connected nothing yet keeps the stereo default.
    if (audioInputs[inputLeft] == nullptr && audioInputs[inputRight] == nullptr)
        return;

    const int sidechainChannels = (audioInputs[sidechainLeft] != nullptr ? 1 : 0) + (audioInputs[sidechainRight] != nullptr ? 1 : 0);

    if (sidechainChannels != preparedSidechainChannels)
        prepare (sidechainChannels);
}

void Lv2Plugin::deliverControlPorts() noexcept
{
    for (int i = 0; i < Plovex::Parameter::count; ++i)
    {
        if (controls[i] == nullptr || parameters[i] == nullptr)
            continue;

        const float value = *controls[i];

        if (adoptControlPorts)
        {
            deliveredControls[i] = value;
            continue;
        }

        if (value == deliveredControls[i] || std::isnan (value))
            continue;

        deliveredControls[i] = value;
        const float plain = plainValue (i, value, numChoices[i]);

        if (std::isnan (plain))
            continue;

        // The parameter's normal path: the registry hands it to the engine at the
        // start of the block.
        auto* parameter = parameters[i];
        const float normalised = parameter->convertTo0to1 (plain);

        if (normalised != parameter->getValue())
            parameter->setValueNotifyingHost (normalised);
    }

    adoptControlPorts = false;
}

void Lv2Plugin::run (uint32_t numSamples) noexcept
{
    readSlotMessages();
    deliverControlPorts();

    const bool enabledNow = enabledPort == nullptr || *enabledPort > 0.0f;

    for (uint32_t done = 0; done < numSamples;)
    {
        const int slice = (int) std::min<uint32_t> (numSamples - done, (uint32_t) maximumBlock);
        process (done, slice, enabledNow);
        done += (uint32_t) slice;
    }

    writeOutputPorts();
    writeSlotMessages();
}

void Lv2Plugin::process (uint32_t offset, int numSamples, bool enabledNow) noexcept
{
    const auto copyIn = [&] (const float* source, int channel) {
        if (channel >= work.getNumChannels())
            return;

        if (source == nullptr)
            source = silence.get();
        else
            source += offset;

        std::copy (source, source + numSamples, work.getWritePointer (channel));
    };

    copyIn (audioInputs[inputLeft], 0);
    copyIn (audioInputs[inputRight], 1);

    // A mono sidechain reads whichever of its ports the host connected.
    if (preparedSidechainChannels == 2)
    {
        copyIn (audioInputs[sidechainLeft], 2);
        copyIn (audioInputs[sidechainRight], 3);
    }
    else if (preparedSidechainChannels == 1)
    {
        copyIn (audioInputs[sidechainLeft] != nullptr ? audioInputs[sidechainLeft] : audioInputs[sidechainRight], 2);
    }

    // A view of the first samples of the work channels: no allocation.
    float* channels[4] {};
    const int numChannels = work.getNumChannels();

    for (int c = 0; c < numChannels; ++c)
        channels[c] = work.getWritePointer (c);

    juce::AudioBuffer<float> block (channels, numChannels, numSamples);

    if (enabledNow)
        processor->processBlock (block, midi);
    else
        processor->processBlockBypassed (block, midi);

    for (int c = 0; c < 2; ++c)
        if (auto* destination = audioOutputs[c])
            std::copy (channels[c], channels[c] + numSamples, destination + offset);
}

void Lv2Plugin::writeOutputPorts() noexcept
{
    if (gainReductionPort != nullptr)
        *gainReductionPort = (float) processor->dsp->getHostMeterValue (0);

    if (needlePort != nullptr)
        *needlePort = (float) processor->dsp->getMeterValue (0);

    if (latencyPort != nullptr)
        *latencyPort = (float) processor->getLatencySamples();
}

//==============================================================================
void Lv2Plugin::readSlotMessages() noexcept
{
    if (slotsInPort == nullptr || slotsInPort->atom.type != slotMessages.sequence)
        return;

    for (auto* event = lv2_atom_sequence_begin (&slotsInPort->body); ! lv2_atom_sequence_is_end (&slotsInPort->body, slotsInPort->atom.size, event);
         event = lv2_atom_sequence_next (event))
    {
        SlotRecord record;

        switch (slotMessages.read (event->body, record))
        {
            case SlotMessages::Kind::record: publishSlots (record); break;
            case SlotMessages::Kind::request: tellWindow = true; break;
            case SlotMessages::Kind::none: break;
        }
    }
}

void Lv2Plugin::writeSlotMessages() noexcept
{
    if (slotsOutPort == nullptr)
        return;

    // The host says how much room there is in the atom's size; the sequence written
    // replaces it (an empty one when there is nothing to tell).
    lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (slotsOutPort), slotsOutPort->atom.size);
    LV2_Atom_Forge_Frame sequence;

    if (! lv2_atom_forge_sequence_head (&forge, &sequence, 0))
        return;

    if (tellWindow.exchange (false))
        if (lv2_atom_forge_frame_time (&forge, 0))
            slotMessages.writeRecord (forge, readPublishedSlots());

    lv2_atom_forge_pop (&forge, &sequence);
}

void Lv2Plugin::publishSlots (const SlotRecord& record) noexcept
{
    const auto count = slotsSequence.load (std::memory_order_relaxed);
    slotsSequence.store (count + 1, std::memory_order_relaxed);
    std::atomic_thread_fence (std::memory_order_release);

    publishedActive.store (record.active, std::memory_order_relaxed);
    for (int i = 0; i < Plovex::Parameter::count; ++i)
        if (i < record.count)
            publishedOther[i].store (record.other[(size_t) i], std::memory_order_relaxed);

    slotsSequence.store (count + 2, std::memory_order_release);
}

SlotRecord Lv2Plugin::readPublishedSlots() const noexcept
{
    SlotRecord record;
    record.count = Plovex::Parameter::count;

    // The writer is the audio thread, which never waits: a few tries always see a
    // whole copy; should they not, the last one read is taken.
    for (int attempt = 0; attempt < 1000; ++attempt)
    {
        const auto before = slotsSequence.load (std::memory_order_acquire);
        record.active = publishedActive.load (std::memory_order_relaxed);
        for (int i = 0; i < record.count; ++i)
            record.other[(size_t) i] = publishedOther[i].load (std::memory_order_relaxed);
        std::atomic_thread_fence (std::memory_order_acquire);

        if ((before & 1u) == 0 && slotsSequence.load (std::memory_order_relaxed) == before)
            break;
    }

    return record;
}

void Lv2Plugin::adoptProcessorSlots()
{
    publishSlots (SlotRecord::of (*processor, Plovex::Parameter::count));
}

void Lv2Plugin::slotsRestored()
{
    adoptProcessorSlots();
    tellWindow = true;
}

void Lv2Plugin::adoptPublishedSlots()
{
    const auto record = readPublishedSlots();
    processor->setSlots (record.active, record.other);
}

//==============================================================================
LV2_State_Status Lv2Plugin::save (LV2_State_Store_Function store, LV2_State_Handle handle)
{
    if (store == nullptr)
        return LV2_STATE_ERR_UNKNOWN;

    // The slots as the window last told them.
    adoptPublishedSlots();

    // Exactly the bytes the other formats store.
    juce::MemoryBlock state;
    processor->getStateInformation (state);

    return store (handle, stateKeyUrid, state.getData(), state.getSize(), chunkUrid, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

LV2_State_Status Lv2Plugin::restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle)
{
    if (retrieve == nullptr)
        return LV2_STATE_ERR_UNKNOWN;

    size_t size = 0;
    uint32_t type = 0, flags = 0;

    if (const auto* data = retrieve (handle, stateKeyUrid, &size, &type, &flags))
    {
        if (type != chunkUrid)
            return LV2_STATE_ERR_BAD_TYPE;

        // The host restores the ports' values with the state (they were saved
        // together), and the ports have the last word, as they do at every run.
        processor->setStateInformation (data, (int) std::min (size, (size_t) std::numeric_limits<int>::max()));
        slotsRestored();
        return LV2_STATE_SUCCESS;
    }

    // A session saved by 3.0.0: the framework's base64 text of the same bytes. It
    // has no port values (that plug-in had no control ports), so the host's ports
    // stand at their defaults: the restored values stand until a port moves.
    if (const auto* data = retrieve (handle, legacyStateKeyUrid, &size, &type, &flags))
    {
        if (type != stringUrid)
            return LV2_STATE_ERR_BAD_TYPE;

        const auto text = juce::String::fromUTF8 (static_cast<const char*> (data), (int) std::min (size, (size_t) 1 << 24));
        juce::MemoryBlock state;

        if (! state.fromBase64Encoding (text.trimCharactersAtEnd (juce::String::charToString (0))))
            return LV2_STATE_ERR_UNKNOWN;

        processor->setStateInformation (state.getData(), (int) state.getSize());
        adoptControlPorts = true;
        slotsRestored();
        return LV2_STATE_SUCCESS;
    }

    return LV2_STATE_ERR_NO_PROPERTY;
}
} // namespace QLM::Lv2
