#include "BaseProcessor.h"

#include "../dsp/BaseDsp.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>
#include <string_view>

namespace QLM
{
namespace
{
/** XML allows each attribute name once per element; JUCE's parser keeps repeats.
    A tree built from such an element looks a property up by its first occurrence
    while a save writes the last, so a restored parameter could take one value and
    the next save record another. A "base64:" prefix names the same property. */
bool hasRepeatedAttribute (const juce::XmlElement& element)
{
    std::set<juce::String> names;

    for (int i = 0; i < element.getNumAttributes(); ++i)
    {
        auto name = element.getAttributeName (i);

        if (name.startsWith ("base64:"))
            name = name.substring (7);

        if (! names.insert (name).second)
            return true;
    }

    for (auto* child : element.getChildIterator())
        if (hasRepeatedAttribute (*child))
            return true;

    return false;
}

/** JUCE's number reader overflows a signed int, which is undefined behaviour, on an
    exponent of ten or more significant digits (for example "1e3080000000"). Such
    an exponent can only mean an infinite or a zero value, as does 999, so it is
    written as 999 before anything reads the number. */
juce::String withBoundedExponents (const juce::String& number)
{
    auto text = number.toStdString();

    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != 'e' && text[i] != 'E')
            continue;

        auto start = i + 1;

        if (start < text.size() && (text[start] == '+' || text[start] == '-'))
            ++start;

        auto end = start;

        while (end < text.size() && std::isdigit ((unsigned char) text[end]) != 0)
            ++end;

        auto significant = start;

        while (significant < end && text[significant] == '0')
            ++significant;

        if (end - significant >= 10)
            text.replace (start, end - start, "999");

        i = start;
    }

    return juce::String::fromUTF8 (text.data(), (int) text.size());
}

/** Length of the well-formed UTF-8 sequence that starts `text`, or 0 when there is
    none: no overlong forms, no surrogates, nothing above U+10FFFF. */
size_t utf8SequenceLength (std::string_view text)
{
    const auto first = (unsigned char) text[0];

    if (first < 0x80)
        return 1;

    size_t length = 0;
    unsigned char low = 0x80, high = 0xbf; // bounds of the second byte

    if (first >= 0xc2 && first <= 0xdf)
        length = 2;
    else if (first >= 0xe0 && first <= 0xef)
        length = 3, low = first == 0xe0 ? 0xa0 : 0x80, high = first == 0xed ? 0x9f : 0xbf;
    else if (first >= 0xf0 && first <= 0xf4)
        length = 4, low = first == 0xf0 ? 0x90 : 0x80, high = first == 0xf4 ? 0x8f : 0xbf;
    else
        return 0;

    if (text.size() < length || (unsigned char) text[1] < low || (unsigned char) text[1] > high)
        return 0;

    for (size_t i = 2; i < length; ++i)
        if (((unsigned char) text[i] & 0xc0) != 0x80)
            return 0;

    return length;
}

/** JUCE's XML parser reads past the end of its text, never returns, or reads text
    differently from the way it writes it, on some malformed input. A save never
    writes any of it, so such text is refused before it is parsed, like any other
    text that does not parse:
    - bytes that are not well-formed UTF-8: a lead byte without its continuation
      bytes near the end (for example "<P>" then the byte E2) is read past, and an
      overlong form in a tag name changes from one save to the next;
    - a processing instruction anywhere but at the very start, where the XML
      declaration goes: one followed by text inside an element (for example
      "<OK><?x?>y</OK>", or the same with "<?xml?>") loops forever;
    - a numeric character reference that does not end in ';' within the digits the
      parser reads, or names no Unicode character: a hexadecimal one at the very end
      (for example "<OK>&#x") is read past. */
/** True when elements nest deeper than `limit`. JUCE's XML parser recurses once per
    level, so a few thousand nested elements overflow the stack. A save nests two
    levels deep. The count errs only upward (a '<' inside a comment counts as an
    element), so only text far from anything a save writes is refused. */
bool nestsDeeperThan (std::string_view text, int limit)
{
    int depth = 0;

    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != '<' || i + 1 >= text.size())
            continue;

        const char next = text[i + 1];

        if (next == '/')
        {
            --depth;
            continue;
        }

        if (next == '?' || next == '!')
            continue;

        if (++depth > limit)
            return true;

        // Find the end of this tag, skipping quoted attribute values, to see whether
        // it closes itself.
        char quote = 0;
        size_t end = i + 1;

        for (; end < text.size(); ++end)
        {
            if (quote != 0)
                quote = text[end] == quote ? 0 : quote;
            else if (text[end] == '"' || text[end] == '\'')
                quote = text[end];
            else if (text[end] == '>')
                break;
        }

        if (end < text.size() && text[end - 1] == '/')
            --depth;

        i = end;
    }

    return false;
}

bool isSafeToParse (const char* bytes, int size)
{
    // The parser sees the text up to its first zero byte.
    const std::string_view text (bytes, ::strnlen (bytes, (size_t) size));
    constexpr auto none = std::string_view::npos;

    for (size_t i = 0; i < text.size();)
    {
        const auto length = utf8SequenceLength (text.substr (i));

        if (length == 0)
            return false;

        i += length;
    }

    auto instruction = text.find ("<?");

    if (instruction != none && instruction == text.find_first_not_of (" \t\r\n"))
        instruction = text.find ("<?", instruction + 2);

    if (instruction != none)
        return false;

    for (auto i = text.find ("&#"); i != none; i = text.find ("&#", i + 2))
    {
        auto p = i + 2;
        const bool hex = p < text.size() && (text[p] == 'x' || text[p] == 'X');

        if (! hex && (p >= text.size() || std::isdigit ((unsigned char) text[p]) == 0))
            continue; // kept as text

        p += hex ? 1 : 0;
        const auto digits = p;
        std::uint64_t code = 0;

        while (p < text.size() && p - digits < (hex ? 8u : 12u)
               && (hex ? std::isxdigit ((unsigned char) text[p]) : std::isdigit ((unsigned char) text[p])) != 0)
        {
            const int c = (unsigned char) text[p++];
            const int digit = std::isdigit (c) != 0 ? c - '0' : (c | 0x20) - 'a' + 10;
            code = code * (hex ? 16u : 10u) + (std::uint64_t) digit;
        }

        if (p >= text.size() || text[p] != ';' || code == 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;
    }

    return ! nestsDeeperThan (text, 64);
}
} // namespace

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
    const auto in = layout.getMainInputChannelSet();
    const auto out = layout.getMainOutputChannelSet();

    if (in.isDisabled() || out.isDisabled())
        return false;

    if (in.size() > 2 || out.size() > 2)
        return false;

    return in == out;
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
    if (auto xml = parameterState.copyState().createXml())
    {
        destination.reset();
        copyXmlToBinary (*xml, destination);
    }
}

void BaseProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr)
        return;

    if (sizeInBytes > 8)
    {
        const auto* bytes = static_cast<const char*> (data);
        const auto length = (int) juce::ByteOrder::littleEndianInt (bytes + 4);

        if (length > 0 && ! isSafeToParse (bytes + 8, juce::jmin (length, sizeInBytes - 8)))
            return;
    }

    // getXmlFromBinary checks the "VC2!" magic, a positive length (cut to the data)
    // and that the text parses; anything else comes back null and changes nothing.
    auto xml = getXmlFromBinary (data, sizeInBytes);

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (parameterState.state.getType().toString())
        || hasRepeatedAttribute (*xml))
        return;

    auto restored = juce::ValueTree::fromXml (*xml);

    // Stored values are read by JUCE's number reader: bound their exponents first.
    // A parameter's value that reads as not-a-number ("nan") leaves the parameter
    // as it is, like a missing entry, rather than reaching the engine.
    for (auto entry : restored)
    {
        const auto* value = entry.getPropertyPointer ("value");

        if (value == nullptr || ! value->isString())
            continue;

        const auto text = value->toString();
        const auto bounded = withBoundedExponents (text);
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameterState.getParameter (entry["id"].toString()));

        if (parameter != nullptr && std::isnan (bounded.getFloatValue()))
            entry.setProperty ("value", parameter->convertFrom0to1 (parameter->getValue()), nullptr);
        else if (bounded != text)
            entry.setProperty ("value", bounded, nullptr);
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
}
} // namespace QLM
