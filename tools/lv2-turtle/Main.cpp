// Writes the LV2 bundle's Turtle description (manifest, plug-in, window, presets)
// from the product's own processor, at build time.
//
//   plovex_lv2_turtle BUNDLE_FOLDER BINARY_NAME

#include "BundleTurtle.h"

#include <juce_events/juce_events.h>

#include <iostream>


// Returns 2 for a wrong call, 1 when the processor, the values or a write fails, and 0 on success,
// so a build step can stop on failure. The values are tested before the folder is touched.
int main (int argc, char* argv[])
{
    if (argc != 3)
    {
        std::cerr << "usage: plovex_lv2_turtle BUNDLE_FOLDER BINARY_NAME\n";
        return 2;
    }

    // Declared before the processor so that it is destroyed after it: the processor needs JUCE's
    // message manager while it is created and torn down.
    const juce::ScopedJuceInitialiser_GUI runtime;
    std::unique_ptr<juce::AudioProcessor> created (createPluginFilter());
    // A borrowed pointer; created keeps the ownership. The cast gives null both for another
    // processor class and for no processor at all.
    auto* processor = dynamic_cast<QLM::BaseProcessor*> (created.get());

    if (processor == nullptr)
        return 1;

    QLM::Lv2Turtle::BundleFacts facts;
    facts.pluginUri = JucePlugin_LV2URI;
    facts.binaryName = argv[2];
    facts.maker = JucePlugin_Manufacturer;
    facts.makerHomepage = JucePlugin_ManufacturerWebsite;
    // The binary carries the framework, used under the GPL version 3.
    facts.licence = "http://opensource.org/licenses/GPL-3.0";
    facts.description = "A stereo compressor that models an analogue FET compressor circuit.";
    facts.release = JucePlugin_VersionString;
    // The version code holds one byte per part: 0x030102 would give minor 1 and micro 2. The major
    // part has no field in LV2, where a breaking change calls for a new URI.
    facts.minorVersion = (JucePlugin_VersionCode >> 8) & 0xff;
    facts.microVersion = JucePlugin_VersionCode & 0xff;

    const auto failures = QLM::Lv2Turtle::valuesThatDoNotComeBack (*processor);

    if (! failures.isEmpty())
    {
        std::cerr << "plovex_lv2_turtle: values the ports cannot carry exactly:\n"
                  << failures.joinIntoString ("\n") << "\n";
        return 1;
    }

    // A relative folder is taken from the working directory, while an absolute path replaces it.
    const juce::File bundle (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    bundle.createDirectory();

    // The names must match the seeAlso entries in the manifest. All four texts are built before
    // the first one is written.
    const std::pair<const char*, juce::String> files[] = {
        { "manifest.ttl", QLM::Lv2Turtle::manifest (*processor, facts) },
        { "plovex.ttl", QLM::Lv2Turtle::pluginDescription (*processor, facts) },
        { "ui.ttl", QLM::Lv2Turtle::uiDescription (facts) },
        { "presets.ttl", QLM::Lv2Turtle::presets (*processor, facts) },
    };

    for (const auto& [name, text] : files)
    {
        // The two false arguments ask for UTF-8 without a byte order mark, and "\n" fixes the line
        // ends, so the bundle is the same on each platform.
        if (! bundle.getChildFile (name).replaceWithText (text, false, false, "\n"))
        {
            std::cerr << "plovex_lv2_turtle: cannot write " << bundle.getChildFile (name).getFullPathName() << "\n";
            return 1;
        }
    }

    return 0;
}
