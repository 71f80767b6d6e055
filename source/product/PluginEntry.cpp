/*
 * Hands the framework's plug-in wrapper a new PlovexProcessor, which the caller owns.
 */
#include "PlovexProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new QLM::PlovexProcessor();
}
