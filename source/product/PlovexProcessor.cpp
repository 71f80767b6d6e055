#include "PlovexProcessor.h"

#include "PlovexDsp.h"
#include "PlovexParameterText.h"

namespace QLM
{
namespace
{
juce::AudioChannelSet stereo()
{
    return juce::AudioChannelSet::stereo();
}

const juce::StringArray& onOff()
{
    static const juce::StringArray choices { "Off", "On" };
    return choices;
}

const juce::StringArray& ratios()
{
    static const juce::StringArray choices { "1:1", "4:1", "8:1", "12:1", "20:1", "All" };
    return choices;
}

const juce::StringArray& VUMeter()
{
    static const juce::StringArray choices { "In", "GR", "Out" };
    return choices;
}
} // namespace

PlovexProcessor::PlovexProcessor()
    : BaseProcessor (BusesProperties()
                         .withInput ("Input", stereo(), true)
                         .withOutput ("Output", stereo(), true)
                         .withInput ("Sidechain", stereo(), true))
{
    dsp = new PlovexDsp (*this);
    // The latency never changes: hosts that read it once, when they insert the
    // plug-in and before any preparation, must already see it.
    setLatencySamples (dsp->latency);
    createParameters();
    parameterState.state = juce::ValueTree ("OK");
    createPresets();
}

PlovexProcessor::~PlovexProcessor()
{
    delete gainLink;
    delete dsp;
}

juce::AudioProcessorEditor* PlovexProcessor::createEditor()
{
    return BaseProcessor::createEditor();
}

bool PlovexProcessor::isBusesLayoutSupported (const BusesLayout& layout) const
{
    if (layout.inputBuses.isEmpty() || layout.getMainInputChannelSet().isDisabled())
        return false;

    if (layout.outputBuses.isEmpty() || layout.getMainOutputChannelSet().isDisabled())
        return false;

    if (layout.getMainInputChannelSet().size() > 2)
        return false;

    if (layout.inputBuses.size() > 1 && layout.getChannelSet (true, 1).size() > 2)
        return false;

    return layout.getMainOutputChannelSet().size() <= 2;
}

void PlovexProcessor::createParameters()
{
    using namespace Plovex;

    createHostMeter ("Gain Reduction");

    createChoicesParameter (0, "Power", onOff(), 1);
    createChoicesParameter (1, "Link", onOff(), 1);
    createChoicesParameter (2, "External Sidechain", onOff(), 0);
    createChoicesParameter (3, "Auto Fast", onOff(), 0);
    createChoicesParameter (4, "Ratio", ratios(), 1);
    createChoicesParameter (5, "Meter Mode", VUMeter(), 1);

    createFloatParameter (6, "Input gain", 0.555f, gainToText, textToGain, 1);
    createFloatParameter (7, "Output Gain", 0.555f, gainToText, textToGain, 1);
    createFloatParameter (8, "Attack", 0.5f, timeToText, textToTime, 0);
    createFloatParameter (9, "Release", 0.5f, timeToText, textToTime, 0);
    createFloatParameter (10, "Sidechain Highpass", 0.0f, cutoffToText, textToCutoff, 0);
    createFloatParameter (11, "Mix", 1.0f, mixToText, textToMix, 0);

    gainLink = new ParameterLink (parameterState, parameterIds[6], parameterIds[7]);
}
} // namespace QLM
