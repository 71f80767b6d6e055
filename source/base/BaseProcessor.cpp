#include "BaseProcessor.h"

#include "StoredState.h"

#include <cmath>

namespace QLM
{
BaseProcessor::BaseProcessor (const BusesProperties& buses)
    : juce::AudioProcessor (buses),
      parameterState (*this, nullptr)
{
}

BaseProcessor::~BaseProcessor() = default;

void BaseProcessor::parameterChanged (int, float) {}

void BaseProcessor::createPresets() {}

const juce::String BaseProcessor::getName() const
{
    return JucePlugin_Name;
}

//==============================================================================
void BaseProcessor::createFloatParameter (int index, const juce::String& name, float defaultValue,
                                          ValueToText valueToText, TextToValue textToValue, int meta)
{
    auto attributes = juce::AudioParameterFloatAttributes()
                          .withStringFromValueFunction (std::move (valueToText))
                          .withValueFromStringFunction (std::move (textToValue))
                          .withLabel ({})
                          .withCategory (juce::AudioProcessorParameter::genericParameter)
                          .withMeta (meta != 0)
                          .withAutomatable (true);

    parameterState.createAndAddParameter (std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { name, 1 }, name, juce::NormalisableRange<float> (0.0f, 1.0f), defaultValue, attributes));

    parameterValues[index] = parameterState.getRawParameterValue (name);
    sentParameterValues[index] = defaultValue;
    slots.setStored (index, defaultValue); // both slots start at the defaults
    parameterIds[index] = name;
    ++numParameters;
}

void BaseProcessor::createChoicesParameter (int index, const juce::String& name,
                                            const juce::StringArray& choices, int defaultIndex)
{
    parameterState.createAndAddParameter (std::make_unique<juce::AudioParameterChoice> (
        juce::ParameterID { name, 1 }, name, choices, defaultIndex));

    parameterValues[index] = parameterState.getRawParameterValue (name);
    sentParameterValues[index] = (float) defaultIndex;
    slots.setStored (index, parameterState.getParameter (name)->getDefaultValue());
    parameterIds[index] = name;
    ++numParameters;
}

void BaseProcessor::createHostMeter (const juce::String& name)
{
    auto attributes = juce::AudioParameterFloatAttributes()
                          .withLabel ({})
                          .withCategory (juce::AudioProcessorParameter::compressorLimiterGainReductionMeter)
                          .withMeta (false)
                          .withAutomatable (true);

    auto* meter = parameterState.createAndAddParameter (std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { name, 1 }, name, juce::NormalisableRange<float> (0.0f, 1.0f), 0.0f, attributes));

    hostMeterIds[numHostMeters] = name;
    hostMeters[numHostMeters] = meter;
    ++numHostMeters;
}

void BaseProcessor::updateParameters()
{
    const bool force = forceParameterUpdate.load (std::memory_order_relaxed);

    for (int i = 0; i < numParameters; ++i)
    {
        const float value = parameterValues[i]->load (std::memory_order_relaxed);

        if (std::abs (sentParameterValues[i] - value) >= parameterThreshold || force)
        {
            sentParameterValues[i] = value;
            dsp->parameterChanged (i, value);
            parameterChanged (i, value);
        }
    }

    forceParameterUpdate.store (false, std::memory_order_relaxed);

    // The meter parameters were looked up once at registration; the host is told
    // every block, changed or not, inside a gesture as a meter expects.
    for (int j = 0; j < numHostMeters; ++j)
    {
        const auto meterValue = (float) dsp->getHostMeterValue (j);
        auto* meter = hostMeters[j];
        meter->beginChangeGesture();
        meter->setValueNotifyingHost (meterValue);
        meter->endChangeGesture();
    }
}

void BaseProcessor::setParameterValue (int index, float value)
{
    if (index < 0 || index >= numParameters)
        return;

    if (auto* parameter = parameterState.getParameter (parameterIds[index]))
    {
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (value);
        parameter->endChangeGesture();
    }
}

//==============================================================================
juce::Array<juce::RangedAudioParameter*> BaseProcessor::engineParameters() const
{
    juce::Array<juce::RangedAudioParameter*> parameters;

    for (int i = 0; i < numParameters; ++i)
        parameters.add (parameterState.getParameter (parameterIds[i]));

    return parameters;
}

std::array<float, SettingsSlots::maxValues> BaseProcessor::getAllParameters() const
{
    std::array<float, SettingsSlots::maxValues> values {};
    const auto parameters = engineParameters();

    for (int i = 0; i < parameters.size(); ++i)
        values[(size_t) i] = parameters[i]->getValue();

    return values;
}

void BaseProcessor::setAllParameters (const float* normalised, int count)
{
    const auto parameters = engineParameters();

    for (int i = 0; i < juce::jmin (count, parameters.size()); ++i)
    {
        auto* parameter = parameters[i];
        // The value as the parameter would hold it (a choice snaps): only a real
        // change is a gesture.
        const float target = parameter->convertTo0to1 (parameter->convertFrom0to1 (normalised[i]));

        if (parameter->getValue() == target)
            continue;

        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (target);
        parameter->endChangeGesture();
    }
}

void BaseProcessor::selectSlot (int slot)
{
    if (slot == slots.getActive() || (slot != SettingsSlots::a && slot != SettingsSlots::b))
        return;

    const auto target = slots.swap (getAllParameters(), numParameters);
    setAllParameters (target.data(), numParameters);
    slotChanges.sendChangeMessage();
}

void BaseProcessor::setSlots (int active, const std::array<float, SettingsSlots::maxValues>& other)
{
    slots.set (active, other, numParameters);
    slotChanges.sendChangeMessage();
}

void BaseProcessor::copyActiveSlotToOther()
{
    slots.storeAll (getAllParameters(), numParameters);
    slotChanges.sendChangeMessage();
}

juce::MemoryBlock BaseProcessor::getSettingsState()
{
    juce::MemoryBlock state;

    if (auto xml = parameterState.copyState().createXml())
        copyXmlToBinary (*xml, state);

    return state;
}

bool BaseProcessor::applySettingsState (const juce::MemoryBlock& state)
{
    const auto tree = StoredState::read (state.getData(), (int) state.getSize());

    if (! tree.isValid() || ! tree.getType().toString().equalsIgnoreCase (parameterState.state.getType().toString()))
        return false;

    auto values = getAllParameters();
    const auto parameters = engineParameters();

    for (int i = 0; i < parameters.size(); ++i)
    {
        const auto entry = tree.getChildWithProperty ("id", parameters[i]->getParameterID());

        if (const auto* text = entry.getPropertyPointer ("value"))
            if (const auto number = StoredState::readNumber (text->toString()); number.has_value() && ! std::isnan (*number))
                values[(size_t) i] = parameters[i]->convertTo0to1 ((float) juce::jlimit (-1.0e30, 1.0e30, *number));
    }

    setAllParameters (values.data(), numParameters);
    return true;
}

void BaseProcessor::loadFactoryPreset (int index)
{
    if (numPresets == 0)
        return;

    const auto& preset = presets[clampProgramIndex (index)];
    auto values = getAllParameters();

    for (int k = 0; k < preset.numValues && k < numParameters; ++k)
        values[(size_t) k] = preset.values[k];

    setAllParameters (values.data(), numParameters);
    rememberLoadedPreset (preset.name, false);
}

void BaseProcessor::rememberLoadedPreset (const juce::String& name, bool isUser)
{
    loadedPresetName = name;
    loadedPresetIsUser = isUser;
    loadedPresetValues = getAllParameters();
}

void BaseProcessor::takeHostProgramChoice()
{
    if (const int chosen = hostProgramChoice.exchange (-1); chosen >= 0 && numPresets > 0)
        rememberLoadedPreset (presets[clampProgramIndex (chosen)].name, false);
}

bool BaseProcessor::settingsChangedSinceLoad() const
{
    return loadedPresetName.isNotEmpty() && getAllParameters() != loadedPresetValues;
}

//==============================================================================
ChannelLayout BaseProcessor::getChannelLayout() const
{
    ChannelLayout layout;
    layout.mainInputs = getMainBusNumInputChannels();
    layout.sidechainInputs = getBusCount (true) > 1 ? getChannelCountOfBus (true, 1) : 0;
    layout.mainOutputs = getMainBusNumOutputChannels();
    return layout;
}

void BaseProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    const auto layout = getChannelLayout();

    // The engine forgets every parameter when it rebuilds, so the frame re-sends all
    // of them after exactly the preparations that rebuild it (one rule, the engine's).
    // The first preparation needs none: the engine starts at the parameters' defaults
    // and anything already changed differs from what was sent.
    if (! dsp->isPrepared())
        ignoreProgramChange = true;
    else if (dsp->preparationChanges (sampleRate, samplesPerBlock, layout))
        forceParameterUpdate = true;

    lastSampleRate = sampleRate;
    lastBlockSize = samplesPerBlock;
    lastNumInputChannels = getTotalNumInputChannels();
    lastNumOutputChannels = getTotalNumOutputChannels();

    dsp->prepareToPlay (sampleRate, samplesPerBlock, layout);

    if (dsp->latency != getLatencySamples())
        setLatencySamples (dsp->latency);
}

void BaseProcessor::releaseResources() {}

template <typename Sample>
void BaseProcessor::processBlockWithEngine (juce::AudioBuffer<Sample>& buffer)
{
    ignoreProgramChange = false;
    updateParameters();

    auto* const* channels = buffer.getArrayOfWritePointers();

    if (dsp->numInputChannels <= buffer.getNumChannels() && dsp->numOutputChannels <= buffer.getNumChannels())
    {
        if constexpr (std::is_same_v<Sample, float>)
            dsp->processFloat (buffer.getNumSamples(), channels, channels);
        else
            dsp->processDouble (buffer.getNumSamples(), channels, channels);
    }
}

template <typename Sample>
void BaseProcessor::processBlockBypassedWithEngine (juce::AudioBuffer<Sample>& buffer)
{
    if (getLatencySamples() != 0)
    {
        if (dsp->numInputChannels > buffer.getNumChannels() || dsp->numOutputChannels > buffer.getNumChannels())
            return;

        auto* const* channels = buffer.getArrayOfWritePointers();

        if constexpr (std::is_same_v<Sample, float>)
            dsp->processBypassedFloat (buffer.getNumSamples(), channels, channels);
        else
            dsp->processBypassedDouble (buffer.getNumSamples(), channels, channels);

        return;
    }

    const int totalOuts = juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels());

    for (int channel = getMainBusNumInputChannels(); channel < totalOuts; ++channel)
        if (! buffer.hasBeenCleared())
            buffer.clear (channel, 0, buffer.getNumSamples());
}

void BaseProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processBlockWithEngine (buffer);
}

void BaseProcessor::processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer&)
{
    processBlockWithEngine (buffer);
}

void BaseProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processBlockBypassedWithEngine (buffer);
}

void BaseProcessor::processBlockBypassed (juce::AudioBuffer<double>& buffer, juce::MidiBuffer&)
{
    processBlockBypassedWithEngine (buffer);
}

//==============================================================================
juce::AudioProcessorEditor* BaseProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

bool BaseProcessor::isBusesLayoutSupported (const BusesLayout& layout) const
{
    // Our processors run a mono or stereo main bus in each direction, chosen apart
    // (a mono input plays on both outputs of a stereo one), and an optional sidechain
    // of at most two channels.
    const auto in = layout.getMainInputChannelSet();
    const auto out = layout.getMainOutputChannelSet();

    if (layout.inputBuses.isEmpty() || layout.outputBuses.isEmpty() || in.isDisabled() || out.isDisabled())
        return false;

    if (in.size() > 2 || out.size() > 2)
        return false;

    return layout.inputBuses.size() < 2 || layout.getChannelSet (true, 1).size() <= 2;
}

//==============================================================================
int BaseProcessor::clampProgramIndex (int index) const noexcept
{
    if (index >= numPresets)
        index = numPresets - 1;

    if (index < 1)
        index = 0;

    return index;
}

int BaseProcessor::getNumPrograms()
{
    return numPresets;
}

int BaseProcessor::getCurrentProgram()
{
    return currentPreset;
}

void BaseProcessor::setCurrentProgram (int index)
{
    if (! ignoreProgramChange && numPresets > 0)
    {
        currentPreset = clampProgramIndex (index);
        const auto& preset = presets[currentPreset];

        for (int k = 0; k < preset.numValues && k < numParameters; ++k)
            if (auto* parameter = parameterState.getParameter (parameterIds[k]))
                parameter->setValueNotifyingHost (preset.values[k]);

        // Hosts call this on whichever thread they like: the name is taken up on the
        // message thread.
        hostProgramChoice = currentPreset;
    }

    ignoreProgramChange = false;
}

const juce::String BaseProcessor::getProgramName (int index)
{
    if (numPresets == 0)
        return {};

    return presets[clampProgramIndex (index)].name;
}

void BaseProcessor::changeProgramName (int, const juce::String&) {}

//==============================================================================
void BaseProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    // copyState flushes the live values into the tree under the state's lock.
    // The other settings slot follows the parameter entries, in an element of its own.
    auto tree = parameterState.copyState();
    slots.writeTo (tree, engineParameters());

    if (auto xml = tree.createXml())
    {
        destination.reset();
        copyXmlToBinary (*xml, destination);
    }
}

void BaseProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Anything that is not a well-formed state with our root (any case) changes nothing.
    auto restored = StoredState::read (data, sizeInBytes);

    if (! restored.isValid() || ! restored.getType().toString().equalsIgnoreCase (parameterState.state.getType().toString()))
        return;

    // The other settings slot is kept apart from the parameters' own tree. Only the
    // first slot element is read; any further one is dropped too, or it would ride
    // along in the tree and come back beside the one the next save writes.
    const auto compare = restored.getChildWithName (SettingsSlots::elementType);
    for (int i = restored.getNumChildren(); --i >= 0;)
        if (restored.getChild (i).hasType (SettingsSlots::elementType))
            restored.removeChild (i, nullptr);

    // Each parameter's stored value is read once, here, whatever the host's locale. A
    // value that reads as not-a-number leaves the parameter as it is, like a missing
    // entry; text that is no number at all reads as 0.
    for (auto entry : restored)
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameterState.getParameter (entry["id"].toString()));
        const auto* value = entry.getPropertyPointer ("value");

        if (parameter == nullptr || value == nullptr || ! value->isString())
            continue;

        const double number = StoredState::readNumber (value->toString()).value_or (0.0);
        const double current = parameter->convertFrom0to1 (parameter->getValue());
        entry.setProperty ("value", std::isnan (number) ? current : number, nullptr);
    }

    // A parameter the stored state does not mention keeps its current value: give it
    // an entry carrying that value, since the framework would otherwise reset it to
    // its default when the tree is replaced.
    for (auto* parameter : getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);

        if (ranged == nullptr || restored.getChildWithProperty ("id", ranged->getParameterID()).isValid())
            continue;

        juce::ValueTree entry ("PARAM");
        entry.setProperty ("id", ranged->getParameterID(), nullptr);
        entry.setProperty ("value", ranged->convertFrom0to1 (ranged->getValue()), nullptr);
        restored.appendChild (entry, nullptr);
    }

    parameterState.replaceState (restored);

    // Read once the live values are restored: a state without the other slot (saved
    // before there were two) makes both slots these values.
    slots.readFrom (compare, engineParameters());
    slotChanges.sendChangeMessage();
}
} // namespace QLM
