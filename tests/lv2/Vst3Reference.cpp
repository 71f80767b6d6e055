/*
 * Hosts the built VST3 through JUCE and drives it with plain parameter values, audio blocks and
 * stored state. The constructor finds the plug-in in its bundle, sets its buses and prepares it;
 * where that finds or creates nothing, plugin stays null, and the methods other than the
 * destructor need one that loaded. run() works in place in a buffer sized once for the largest
 * block. storedState() and restoreStoredState() convert between JUCE's host state and the
 * plug-in's own bytes.
 */
#include "Vst3Reference.h"

#include <gtest/gtest.h>

namespace QLM::Test
{
Vst3Reference::Vst3Reference (double sampleRate, int maxBlock, int sidechainChannels)
{
    format = std::make_unique<juce::VST3PluginFormat>();

    // The binary sits at Plovex.vst3/Contents/<architecture>/; hosts open the bundle.
    const auto bundle = juce::File (PLOVEX_VST3_BINARY).getParentDirectory().getParentDirectory().getParentDirectory();
    juce::OwnedArray<juce::PluginDescription> types;
    format->findAllTypesForFile (types, bundle.getFullPathName());

    if (types.isEmpty())
        return;

    juce::String error;
    plugin = format->createInstanceFromDescription (*types[0], sampleRate, maxBlock, error);

    if (plugin == nullptr)
        return;

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (sidechainChannels));
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    // The layout has to be set before prepareToPlay, and before the buffer is sized from the
    // channel totals: a stereo main input with a mono sidechain makes 3 inputs against 2 outputs,
    // so 3 channels.
    EXPECT_TRUE (plugin->setBusesLayout (layout));

    plugin->prepareToPlay (sampleRate, maxBlock);
    buffer.setSize (juce::jmax (plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels()), maxBlock);
}

Vst3Reference::~Vst3Reference()
{
    if (plugin != nullptr)
        plugin->releaseResources();
}

juce::AudioProcessorParameter* Vst3Reference::find (const juce::String& id)
{
    // Parameters are matched by the name the VST3 shows its host, so an id has to equal that name
    // exactly. An unknown one fails the test and returns null, which makes setPlain() do nothing
    // and plain() return 0.
    for (auto* parameter : plugin->getParameters())
        if (parameter->getName (1024) == id)
            return parameter;

    ADD_FAILURE() << "no parameter " << id;
    return nullptr;
}

void Vst3Reference::setPlain (const juce::String& id, float plain)
{
    if (auto* parameter = find (id))
    {
        const int steps = parameter->getNumSteps();
        // A choice, with 2 to 99 steps, has its index as plain value: of 5 steps, index 2 is sent
        // as 2 / 4 = 0.5. Other parameters take the value as it is, already normalised to 0..1.
        const bool choice = parameter->isDiscrete() && steps > 1 && steps < 100;
        parameter->setValueNotifyingHost (choice ? plain / (float) (steps - 1) : plain);
    }
}

float Vst3Reference::plain (const juce::String& id)
{
    if (auto* parameter = find (id))
    {
        const int steps = parameter->getNumSteps();
        const bool choice = parameter->isDiscrete() && steps > 1 && steps < 100;
        // The reverse of setPlain(): 0.5 of 5 steps gives 0.5 * 4 = 2, rounded so that float error
        // cannot miss the index.
        return choice ? std::round (parameter->getValue() * (float) (steps - 1)) : parameter->getValue();
    }

    return 0.0f;
}

void Vst3Reference::run (const std::vector<const float*>& inputs, float* outLeft, float* outRight, int numSamples)
{
    // A view of the first numSamples of the buffer's channels, without copying; numSamples must
    // not exceed the constructor's maxBlock. Clearing it keeps missing or null inputs silent
    // rather than repeating the last block.
    juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), numSamples);
    block.clear();

    for (int c = 0; c < block.getNumChannels() && c < (int) inputs.size(); ++c)
        if (inputs[(size_t) c] != nullptr)
            block.copyFrom (c, 0, inputs[(size_t) c], numSamples);

    plugin->processBlock (block, midi);

    if (outLeft != nullptr)
        std::copy (block.getReadPointer (0), block.getReadPointer (0) + numSamples, outLeft);
    if (outRight != nullptr)
        std::copy (block.getReadPointer (1), block.getReadPointer (1) + numSamples, outRight);
}

juce::MemoryBlock Vst3Reference::storedState()
{
    // The host's state holds the component's own state, which is the plug-in's
    // stored-state bytes followed by the wrapper's private trailer.
    juce::MemoryBlock hostState;
    plugin->getStateInformation (hostState);
    juce::MemoryBlock component;

    if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
        if (auto* entry = xml->getChildByName ("IComponent"))
            component.fromBase64Encoding (entry->getAllSubText());

    if (component.getSize() < 8)
        return {};

    // Bytes 4 to 7 hold the XML's length. The 8-byte header and the closing zero byte add 9, so
    // 100 bytes of XML make 109, and whatever the wrapper appended after them is cut off.
    const auto length = (size_t) juce::ByteOrder::littleEndianInt (static_cast<const char*> (component.getData()) + 4);
    return juce::MemoryBlock (component.getData(), juce::jmin (component.getSize(), length + 9));
}

void Vst3Reference::restoreStoredState (const juce::MemoryBlock& bytes)
{
    juce::XmlElement hostState ("VST3PluginState");
    // The same element and JUCE base64 form that storedState() reads, here without a wrapper's
    // trailer.
    hostState.createNewChildElement ("IComponent")->addTextElement (bytes.toBase64Encoding());
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (hostState, block);
    plugin->setStateInformation (block.getData(), (int) block.getSize());
}
} // namespace QLM::Test
