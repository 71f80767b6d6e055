#pragma once

#include <juce_core/juce_core.h>

namespace QLM::Plovex
{
/** Writes the rounded integer n with `decimals` digits after the point, then cuts
    the text to `length` characters: the displays show a fixed number of characters. */
juce::String fixedPointText (double scaled, int decimals, int length);

/** Reads the number at the start of a typed text the way the framework does. */
double leadingNumber (const juce::String& text);

/** The gain knobs' scale: the parameter value in decibels, and back (clamped to the range). */
double gainInDecibels (float value);
float gainForDecibels (double decibels);

/** The sidechain high-pass knob's scale: the parameter value in hertz, and back (clamped to the range). */
double cutoffInHertz (float value);
float cutoffForHertz (double hertz);

juce::String gainToText (float value, int maximumLength);
float textToGain (const juce::String& text);

juce::String timeToText (float value, int maximumLength);
float textToTime (const juce::String& text);

juce::String cutoffToText (float value, int maximumLength);
float textToCutoff (const juce::String& text);

juce::String mixToText (float value, int maximumLength);
float textToMix (const juce::String& text);
} // namespace QLM::Plovex
