/*
 * Turns the preset, parameter texts and state file of a command line into values that can be
 * applied to many processors. read and loadState consult scratch processors and fill state,
 * program and values; applyTo then replays these three in that order. Call read before loadState,
 * because read starts by resetting the whole object.
 */
#include "ProcessorSettings.h"

#include "Lv2StateFile.h"
#include "ParameterCatalogue.h"

#include "base/StoredState.h"
#include "product/PlovexParameters.h"
#include "product/PlovexProcessor.h"
#include "product/PlovexUserPresets.h"

namespace QLM::Render
{
namespace
{
// Accepts a file by its root type: the bytes must parse as a stored state whose type name equals
// the processor's own, in any case. A valid state of some other type is refused with the same
// message as plain garbage.
juce::Result readState (const juce::File& file, const PlovexProcessor& processor, juce::MemoryBlock& state)
{
    const auto name = file.getFullPathName();

    if (! file.existsAsFile())
        return juce::Result::fail (name + ": no such state file");

    if (! file.loadFileAsData (state))
        return juce::Result::fail (name + ": cannot be read");

    // A state an LV2 host saved is Turtle holding the same bytes.
    if (! StoredState::read (state.getData(), (int) state.getSize()).isValid())
        if (auto bytes = storedStateInLv2State (state.toString()))
            state = std::move (*bytes);

    // Parsed again because the block may by now hold the bytes taken out of the LV2 text. If
    // neither form could be read, this tree is invalid and the file is refused.
    const auto tree = StoredState::read (state.getData(), (int) state.getSize());
    const auto expected = processor.parameterState.state.getType().toString();

    if (! tree.isValid() || ! tree.getType().toString().equalsIgnoreCase (expected))
        return juce::Result::fail (name + ": not a Plovex state (a host's saved state of the plug-in)");

    return juce::Result::ok();
}
} // namespace

juce::Result ProcessorSettings::read (const RenderOptions& options, ProcessorSettings& settings)
{
    // The catalogue refers to this processor, so it must be declared first and outlive it.
    PlovexProcessor scratch;
    UserPresetStore userPresets (Plovex::userPresetFolder());
    const ParameterCatalogue catalogue (scratch, userPresets.list());
    settings = {};

    if (options.preset.isNotEmpty())
    {
        // The factory presets first, then the user's own: a user preset is a
        // stored state, given to the processor as a host restores one.
        settings.program = catalogue.findPreset (options.preset);

        // Within this function program and state exclude each other: a factory match leaves state
        // empty, and a user preset leaves program unset.
        if (! settings.program.has_value())
        {
            const auto user = catalogue.findUserPreset (options.preset);

            if (! user.has_value())
                return juce::Result::fail ("unknown preset \"" + options.preset + "\"; the presets are:\n"
                                           + catalogue.presetList());

            auto state = userPresets.load (user->name);

            if (! state.has_value())
                return juce::Result::fail ("the preset \"" + user->name + "\" cannot be read (its file "
                                           + user->file.getFullPathName() + " is damaged)");

            settings.state = std::move (*state);
        }
    }

    const juce::String sidechainSwitch = Plovex::Parameter::IDS[Plovex::Parameter::externalSidechain];
    bool sidechainSwitchSet = false;

    for (const auto& setting : options.parameterTexts)
    {
        auto* parameter = catalogue.findParameter (setting.id);

        if (parameter == nullptr)
            return juce::Result::fail ("unknown parameter ID \"" + setting.id + "\"; the IDs are "
                                       + catalogue.parameterIds());

        const auto reading = catalogue.read (*parameter, setting.text);

        if (reading.error.isNotEmpty())
            return juce::Result::fail (reading.error);

        // The parameter's own ID is stored rather than the typed one, which may differ in case,
        // because applyTo looks it up by this text. A parameter set twice gets two entries, and
        // the later one wins.
        settings.values.push_back ({ parameter->getParameterID(), reading.normalised });
        sidechainSwitchSet = sidechainSwitchSet || parameter->getParameterID() == sidechainSwitch;
    }

    // A sidechain file is there to be heard: it keys the compressor unless the
    // command line says otherwise.
    if (options.sidechain != juce::File() && ! sidechainSwitchSet)
    {
        auto* parameter = catalogue.findParameter (sidechainSwitch);
        // As one of the values it is applied after the preset or state, so it also overrides a
        // switch that either of them stores as off.
        settings.values.insert (settings.values.begin(), { sidechainSwitch, parameter->getValueForText ("On") });
    }

    return juce::Result::ok();
}

juce::Result ProcessorSettings::loadState (const juce::File& file)
{
    // Needed only for the name of its state type; nothing is loaded into it.
    const PlovexProcessor scratch;
    return readState (file, scratch, state);
}

void ProcessorSettings::applyTo (PlovexProcessor& processor) const
{
    if (! state.isEmpty())
        processor.setStateInformation (state.getData(), (int) state.getSize());

    if (program.has_value())
    {
        // The frame ignores the one program change a host sends while it inserts the
        // plug-in; this one is meant.
        processor.ignoreProgramChange = false;
        processor.setCurrentProgram (*program);
    }

    // Applied last, so that a value from the command line wins over what the preset or state has
    // just set. The values are normalised already, as setValueNotifyingHost expects.
    for (const auto& value : values)
        if (auto* parameter = processor.parameterState.getParameter (value.id))
            parameter->setValueNotifyingHost (value.normalised);
}
} // namespace QLM::Render
