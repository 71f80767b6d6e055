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

/** The copy of the plug-in under test: the build tree's, unless the environment
    names another (the package test points PLOVEX_TEST_VST3_BUNDLE and
    PLOVEX_TEST_LV2_BUNDLE at the package's files). */
inline juce::File bundleUnderTest (Format format)
{
    const char* named = std::getenv (format == Format::vst3 ? "PLOVEX_TEST_VST3_BUNDLE" : "PLOVEX_TEST_LV2_BUNDLE");

    if (named != nullptr && *named != 0)
        return juce::File (named);

    // The VST3's binary sits at Plovex.vst3/Contents/<architecture>/; hosts open the bundle.
    return format == Format::vst3 ? juce::File (PLOVEX_VST3_BINARY).getParentDirectory().getParentDirectory().getParentDirectory()
                                  : juce::File (PLOVEX_LV2_BUNDLE);
}

/** The framework's LV2 host reads the system's LV2 folders before the one it is
    given, and of two bundles with the plug-in's URI and version the first one read
    wins: an installed copy other than `underTest` would stand in for it. */
inline juce::String installedLv2Copy (const juce::File& underTest)
{
    for (const auto* folder : { "/usr/lib/lv2", "/usr/local/lib/lv2" })
        if (const auto bundle = juce::File (folder).getChildFile ("Plovex.lv2"); bundle.exists() && bundle != underTest)
            return bundle.getFullPathName();

    return {};
}

inline std::unique_ptr<juce::AudioPluginInstance> load (Format format)
{
    if (! isolateHome())
        return nullptr;

    juce::OwnedArray<juce::PluginDescription> types;
    std::unique_ptr<juce::AudioPluginFormat> host;
    const auto bundle = bundleUnderTest (format);

    if (format == Format::vst3)
    {
        host = std::make_unique<juce::VST3PluginFormat>();
        host->findAllTypesForFile (types, bundle.getFullPathName());
    }
    else
    {
        if (const auto installed = installedLv2Copy (bundle); installed.isNotEmpty())
        {
            ADD_FAILURE() << "Plovex is installed in " << installed << ", which an LV2 host loads instead of "
                          << bundle.getFullPathName() << ": remove the installed copy (apt remove plovex) to test this one";
            return nullptr;
        }

        host = std::make_unique<juce::LV2PluginFormat>();
        host->searchPathsForPlugins (juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()), false, false);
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
