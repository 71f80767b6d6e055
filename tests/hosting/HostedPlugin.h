#pragma once

// Loading the built plug-in as a host does, shared by the hosting tests.

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace QLM::Test
{
constexpr double hostSampleRate = 48000.0;
constexpr int hostBlockSize = 512;

/** The LV2 host also reads every bundle under ~/.lv2, and the plug-in reads and
    writes the user's settings under ~/.config: give this process a home of its
    own, once, before either is asked. */
inline bool isolateHome()
{
    static const bool isolated = [] {
        static const juce::TemporaryFile home;
        home.getFile().createDirectory();
        return setenv ("HOME", home.getFile().getFullPathName().toRawUTF8(), 1) == 0;
    }();
    return isolated;
}

enum class Format
{
    vst3,
    lv2
};

inline std::string formatName (const testing::TestParamInfo<Format>& info)
{
    return info.param == Format::vst3 ? "VST3" : "LV2";
}

inline std::unique_ptr<juce::AudioPluginInstance> load (Format format)
{
    if (! isolateHome())
        return nullptr;

    juce::OwnedArray<juce::PluginDescription> types;
    std::unique_ptr<juce::AudioPluginFormat> host;

    if (format == Format::vst3)
    {
        host = std::make_unique<juce::VST3PluginFormat>();
        // The binary sits at Plovex.vst3/Contents/<architecture>/; hosts open the bundle.
        const auto bundle = juce::File (PLOVEX_VST3_BINARY).getParentDirectory().getParentDirectory().getParentDirectory();
        host->findAllTypesForFile (types, bundle.getFullPathName());
    }
    else
    {
        host = std::make_unique<juce::LV2PluginFormat>();
        host->searchPathsForPlugins (juce::FileSearchPath (juce::File (PLOVEX_LV2_BUNDLE).getParentDirectory().getFullPathName()),
                                     false, false);
        host->findAllTypesForFile (types, PLOVEX_LV2_URI);
    }

    if (types.isEmpty())
        return nullptr;

    juce::String error;
    auto instance = host->createInstanceFromDescription (*types[0], hostSampleRate, hostBlockSize, error);
    EXPECT_TRUE (error.isEmpty()) << error;

    // Keep the format alive as long as the instance: LV2 instances use its world.
    static std::vector<std::unique_ptr<juce::AudioPluginFormat>> formats;
    formats.push_back (std::move (host));
    return instance;
}

inline juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName (1024) == name)
            return parameter;

    return nullptr;
}
} // namespace QLM::Test
