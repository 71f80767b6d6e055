#pragma once

#include <juce_graphics/juce_graphics.h>

namespace QLM
{
/** The maker's typeface (Source Sans Pro, embedded); keep it for as long as its fonts are used. */
juce::Typeface::Ptr productTypeface();

/** A typeface at a height in window units, on every framework version. */
juce::Font fontOf (const juce::Typeface::Ptr& typeface, float height);

/** The width a text takes in a font, on every framework version. */
float textWidth (const juce::String& text, const juce::Font& font);
} // namespace QLM
