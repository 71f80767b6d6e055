/*
 * Assembles the plug-in: it declares three stereo buses, creates the engine, the parameters and
 * the link between the two gains, then fills in the factory presets. The choice lists and text
 * converters passed in at creation decide how values are shown and typed. Loading a program, a
 * state or a whole set of values goes to the base class while the gain link is held in record-only
 * mode, so the link must exist before one of these calls arrives.
 */
#include "PlovexProcessor.h"

#include "../engine/PlovexDsp.h"
#include "PlovexEditor.h"
#include "PlovexParameterText.h"
#include "PlovexParameters.h"
#include "PlovexUserPresets.h"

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

// The order matters: the ratio buttons select choices 1 to 4 by position, and the presets store
// position / 5, so 0.2 is "4:1" and 0.4 is "8:1".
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
    dsp = new PlovexDsp();
    // The latency never changes: hosts that read it once, when they insert the
    // plug-in and before any preparation, must already see it.
    setLatencySamples (dsp->latency);
    createParameters();
    parameterState.state = juce::ValueTree ("OK");
    createPresets();
    userPresetFolder = Plovex::userPresetFolder();
}

PlovexProcessor::~PlovexProcessor()
{
    // The link was built on parameterState, which belongs to the base class and so outlives this
    // body.
    delete gainLink;
    delete dsp;
}

juce::AudioProcessorEditor* PlovexProcessor::createEditor()
{
    return new PlovexEditor (*this);
}

void PlovexProcessor::setCurrentProgram (int index)
{
    // Without this guard an enabled link could answer one gain's change by moving the other:
    // "Smack" wants both at 0.618519, which the opposite coupling would undo.
    const ParameterLink::ScopedRecordOnly recordOnly (*gainLink);
    BaseProcessor::setCurrentProgram (index);
}

void PlovexProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const ParameterLink::ScopedRecordOnly recordOnly (*gainLink);
    BaseProcessor::setStateInformation (data, sizeInBytes);
}

void PlovexProcessor::setAllParameters (const float* normalised, int count)
{
    const ParameterLink::ScopedRecordOnly recordOnly (*gainLink);
    BaseProcessor::setAllParameters (normalised, count);
}

void PlovexProcessor::createParameters()
{
    using namespace Plovex;
    using P = Parameter::Index;
    const auto id = [] (P index) { return juce::String (Parameter::IDS[index]); };

    createHostMeter (Parameter::gainReductionId);

    createChoicesParameter (P::power, id (P::power), onOff(), 1);
    createChoicesParameter (P::link, id (P::link), onOff(), 1);
    createChoicesParameter (P::externalSidechain, id (P::externalSidechain), onOff(), 0);
    createChoicesParameter (P::autoFast, id (P::autoFast), onOff(), 0);
    createChoicesParameter (P::ratio, id (P::ratio), ratios(), 1);
    createChoicesParameter (P::meterMode, id (P::meterMode), VUMeter(), 1);

    // The default 0.555 reads about -24 dB: 0.555 x 9 segments = 4.995, almost the end of the step
    // from -30 to -24.
    createFloatParameter (P::inputGain, id (P::inputGain), 0.555f, gainToText, textToGain, 1);
    createFloatParameter (P::outputGain, id (P::outputGain), 0.555f, gainToText, textToGain, 1);
    createFloatParameter (P::attack, id (P::attack), 0.5f, timeToText, textToTime, 0);
    createFloatParameter (P::release, id (P::release), 0.5f, timeToText, textToTime, 0);
    createFloatParameter (P::sidechainHighpass, id (P::sidechainHighpass), 0.0f, cutoffToText, textToCutoff, 0);
    createFloatParameter (P::mix, id (P::mix), 1.0f, mixToText, textToMix, 0);

    gainLink = new ParameterLink (parameterState, parameterIds[P::inputGain], parameterIds[P::outputGain]);
}
} // namespace QLM
