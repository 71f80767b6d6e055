#pragma once

#include "base/BaseProcessor.h"

namespace QLM::Lv2Turtle
{
/** What the bundle's description says about itself, beside the processor. */
struct BundleFacts
{
    juce::String pluginUri;
    juce::String binaryName;   // the plug-in's and the window's shared library
    juce::String maker;
    juce::String makerHomepage;
    juce::String licence;      // a licence's URI
    juce::String description;
    int minorVersion = 0;
    int microVersion = 0;
    juce::String release;      // the product's version text
};

/** The Turtle files of the bundle, written from the product's own processor: its
    parameters (names, defaults, choices) and its factory presets, through the
    port table. Nothing here is typed a second time. */
juce::String manifest (BaseProcessor& processor, const BundleFacts& facts);
juce::String pluginDescription (BaseProcessor& processor, const BundleFacts& facts);
juce::String uiDescription (const BundleFacts& facts);
juce::String presets (BaseProcessor& processor, const BundleFacts& facts);

/** Every parameter's default and every factory preset's values, written on the
    control ports, must give back exactly those parameter values: one line for
    each that does not. */
juce::StringArray valuesThatDoNotComeBack (BaseProcessor& processor);

juce::String uiUri (const BundleFacts& facts);
juce::String presetUri (const BundleFacts& facts, int presetIndex);
} // namespace QLM::Lv2Turtle
