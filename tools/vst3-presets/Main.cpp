// Writes the factory presets as VST3 preset files (.vstpreset), from the product's
// own processor, at build time. Hosts that browse preset files find them in
// ~/.vst3/presets/Quillmere/Plovex/ (or the shared folder a package installs).
//
//   plovex_vst3_presets FOLDER

#include "Vst3PresetFile.h"

#include "base/BaseProcessor.h"

#include <juce_events/juce_events.h>

#include <iostream>

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: plovex_vst3_presets FOLDER\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI runtime;
    std::unique_ptr<juce::AudioProcessor> created (createPluginFilter());
    auto* processor = dynamic_cast<QLM::BaseProcessor*> (created.get());

    if (processor == nullptr)
        return 1;

    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));

    if (! folder.createDirectory())
    {
        std::cerr << "plovex_vst3_presets: cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    // A preset renamed or dropped from the factory table leaves no file behind.
    for (const auto& stale : folder.findChildFiles (juce::File::findFiles, false, "*.vstpreset"))
        stale.deleteFile();

    const auto classId = QLM::Vst3Presets::componentClassId (JucePlugin_ManufacturerCode, JucePlugin_PluginCode);

    for (int program = 0; program < processor->getNumPrograms(); ++program)
    {
        // The frame ignores the program change a host sends while inserting the
        // plug-in; these are meant.
        processor->ignoreProgramChange = false;
        processor->setCurrentProgram (program);
        // Both settings slots hold the preset, as a state saved before there were
        // two loads.
        processor->copyActiveSlotToOther();

        juce::MemoryBlock state;
        processor->getStateInformation (state);

        const auto file = folder.getChildFile (QLM::Vst3Presets::fileNameFor (processor->getProgramName (program)));
        const auto data = QLM::Vst3Presets::presetFile (classId, state);

        if (! file.replaceWithData (data.getData(), data.getSize()))
        {
            std::cerr << "plovex_vst3_presets: cannot write " << file.getFullPathName() << "\n";
            return 1;
        }
    }

    return 0;
}
