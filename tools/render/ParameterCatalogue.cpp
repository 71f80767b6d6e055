/*
 * Translates between what a user types or reads and what the processor holds: presets by name or
 * number, parameters by ID, and values as text. Lookups return an empty result when nothing
 * matches, while read() returns a message that says what would have been accepted. The listings
 * and the lookups share the same numbering and the same engineParameters() filter, so whatever is
 * listed can be asked for in that form. Parameter values passed around here are JUCE's normalised
 * 0 to 1, not the units shown.
 */
#include "ParameterCatalogue.h"

#include <cmath>

namespace QLM::Render
{
namespace
{
constexpr int textLength = 64;
constexpr int rangeWidth = 32;

/** The number a text starts with (after spaces), if it starts with one: an
    optional sign and digits with an optional point. */
std::optional<double> leadingNumber (const juce::String& text)
{
    auto p = text.trimStart().getCharPointer();
    const auto start = p;

    if (*p == '+' || *p == '-')
        ++p;

    // Digits on both sides of the point count together, so "-.5" is a number but "-" and "." are
    // not. Whatever follows is ignored: "8:1" gives 8.
    int digits = 0;

    while (juce::CharacterFunctions::isDigit (*p))
        ++p, ++digits;

    if (*p == '.')
        for (++p; juce::CharacterFunctions::isDigit (*p); ++p)
            ++digits;

    if (digits == 0)
        return std::nullopt;

    return juce::String (start, p).getDoubleValue();
}

/** A value as the control shows it, without the point its fixed width leaves at the end ("-24." is -24). */
juce::String shown (const juce::RangedAudioParameter& parameter, float value)
{
    auto text = parameter.getText (value, textLength);
    return text.endsWithChar ('.') ? text.dropLastCharacters (1) : text;
}

juce::String quoted (const juce::String& text)
{
    return "\"" + text + "\"";
}
} // namespace

// The processor is held by reference and must outlive the catalogue. The order of the user presets
// fixes their numbers.
ParameterCatalogue::ParameterCatalogue (juce::AudioProcessor& p, std::vector<UserPresetStore::Entry> users)
    : processor (p), userPresets (std::move (users))
{
}

std::optional<int> ParameterCatalogue::findPreset (const juce::String& nameOrNumber) const
{
    const auto wanted = nameOrNumber.trim();

    // One to three digits are taken as a number and never tried as a name, even when the number is
    // too high. Four digits or more are looked up as a name.
    if (wanted.isNotEmpty() && wanted.containsOnly ("0123456789") && wanted.length() <= 3)
    {
        const int number = wanted.getIntValue();
        return number < processor.getNumPrograms() ? std::optional<int> (number) : std::nullopt;
    }

    for (int i = 0; i < processor.getNumPrograms(); ++i)
        if (processor.getProgramName (i).equalsIgnoreCase (wanted))
            return i;

    return std::nullopt;
}

std::optional<UserPresetStore::Entry> ParameterCatalogue::findUserPreset (const juce::String& nameOrNumber) const
{
    const auto wanted = nameOrNumber.trim();

    if (wanted.isNotEmpty() && wanted.containsOnly ("0123456789") && wanted.length() <= 3)
    {
        // User presets are numbered on from the factory ones: with 10 factory presets, "12" is
        // entry 2 here. A factory number comes out negative and finds nothing, just as
        // findPreset() finds nothing for a user's number.
        const int number = wanted.getIntValue() - processor.getNumPrograms();
        return juce::isPositiveAndBelow (number, (int) userPresets.size()) ? std::optional (userPresets[(size_t) number])
                                                                            : std::nullopt;
    }

    for (const auto& entry : userPresets)
        if (entry.name.equalsIgnoreCase (wanted))
            return entry;

    return std::nullopt;
}

juce::RangedAudioParameter* ParameterCatalogue::findParameter (const juce::String& id) const
{
    for (auto* parameter : engineParameters())
        if (parameter->getParameterID().equalsIgnoreCase (id.trim()))
            return parameter;

    return nullptr;
}

ParameterCatalogue::Reading ParameterCatalogue::read (juce::RangedAudioParameter& parameter, const juce::String& text) const
{
    const auto id = parameter.getParameterID();

    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&parameter))
    {
        // Case is ignored in the comparison, but the choice's own spelling is what gets converted,
        // because JUCE's default lookup is case-sensitive.
        for (int i = 0; i < choice->choices.size(); ++i)
            if (choice->choices[i].equalsIgnoreCase (text.trim()))
                return { parameter.getValueForText (choice->choices[i]), {} };

        return { 0.0f, id + " takes one of " + choice->choices.joinIntoString (", ") + ", not " + quoted (text) };
    }

    const auto number = leadingNumber (text);
    // The limits are read back from the control's text at both ends, so they are in the units the
    // user types. If the ends show "-24." and "24.", the range reads "-24 to 24" and "30" is
    // refused. An end whose text does not start with a number switches the range check off.
    const auto low = leadingNumber (parameter.getText (0.0f, textLength));
    const auto high = leadingNumber (parameter.getText (1.0f, textLength));
    const auto range = shown (parameter, 0.0f) + " to " + shown (parameter, 1.0f);

    if (! number.has_value())
        return { 0.0f, id + " reads a number (" + range + "), not " + quoted (text) };

    // The rule itself holds a value past either end at that end; the command line
    // says so instead of quietly rendering something else.
    if (low.has_value() && high.has_value() && (*number < juce::jmin (*low, *high) || *number > juce::jmax (*low, *high)))
        return { 0.0f, id + " goes from " + range + ": " + quoted (text) + " is out of range" };

    // The parameter gets the whole text rather than the number found above, so its own rule
    // decides how to read it.
    const float value = parameter.getValueForText (text);

    // This has to come before the clamp, since jlimit() would let a NaN through.
    if (! std::isfinite (value))
        return { 0.0f, id + " cannot read " + quoted (text) };

    return { juce::jlimit (0.0f, 1.0f, value), {} };
}

juce::String ParameterCatalogue::presetList() const
{
    juce::String list;

    for (int i = 0; i < processor.getNumPrograms(); ++i)
        list << juce::String (i).paddedLeft (' ', 3) << "  " << processor.getProgramName (i) << "\n";

    // The user's own, marked as such (a damaged file too, so that it can be found).
    for (size_t i = 0; i < userPresets.size(); ++i)
        list << juce::String (processor.getNumPrograms() + (int) i).paddedLeft (' ', 3) << "  " << userPresets[i].name
             << (userPresets[i].readable ? "  (user)" : "  (user, unreadable)") << "\n";

    return list;
}

juce::String ParameterCatalogue::parameterList() const
{
    const auto parameters = engineParameters();
    // Starts at the length of the "ID" heading, so the column is never narrower than its title.
    int width = 2;

    for (auto* parameter : parameters)
        width = juce::jmax (width, parameter->getParameterID().length());

    juce::String list;
    list << juce::String ("ID").paddedRight (' ', width) << "  " << juce::String ("Range").paddedRight (' ', rangeWidth)
         << "  Default\n";

    for (auto* parameter : parameters)
    {
        juce::String range;

        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter))
            range = choice->choices.joinIntoString (", ");
        else
            range = shown (*parameter, 0.0f) + " to " + shown (*parameter, 1.0f);

        // A range longer than its column is not cut; it pushes the default to the right.
        list << parameter->getParameterID().paddedRight (' ', width) << "  " << range.paddedRight (' ', rangeWidth) << "  "
             << shown (*parameter, parameter->getDefaultValue()) << "\n";
    }

    return list;
}

juce::String ParameterCatalogue::parameterIds() const
{
    juce::StringArray ids;

    for (auto* parameter : engineParameters())
        ids.add (quoted (parameter->getParameterID()));

    return ids.joinIntoString (", ");
}

// Keeps the processor's own order. Meters are left out because they report a value instead of
// taking one, so findParameter() cannot return them.
juce::Array<juce::RangedAudioParameter*> ParameterCatalogue::engineParameters() const
{
    juce::Array<juce::RangedAudioParameter*> result;

    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter); ranged != nullptr && ! isMeter (*ranged))
            result.add (ranged);

    return result;
}

bool ParameterCatalogue::isMeter (const juce::AudioProcessorParameter& parameter)
{
    return parameter.getCategory() == juce::AudioProcessorParameter::compressorLimiterGainReductionMeter;
}
} // namespace QLM::Render
