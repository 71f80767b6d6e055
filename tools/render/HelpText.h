#pragma once

#include <juce_core/juce_core.h>

namespace QLM::Render
{
/** What --help prints. */
juce::String helpText();
} // namespace QLM::Render
