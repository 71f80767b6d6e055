/*
 * Keeps one array of normalised values beside a flag for the live slot, and converts the pair to
 * and from a stored state's tree. Every public method holds the same lock for its whole body, so
 * another thread can't see the flag changed without the values. Nothing here sets a parameter:
 * swap returns the values its caller must apply.
 */
#include "SettingsSlots.h"

#include "StoredState.h"

#include <cmath>

namespace QLM
{
namespace
{
const char* slotName (int slot)
{
    return slot == SettingsSlots::b ? "B" : "A";
}
} // namespace

int SettingsSlots::getActive() const
{
    const juce::ScopedLock scope (lock);
    return active;
}

float SettingsSlots::getStored (int index) const
{
    const juce::ScopedLock scope (lock);
    // An index outside 0..63 reads as 0.
    return juce::isPositiveAndBelow (index, maxValues) ? stored[(size_t) index] : 0.0f;
}

std::array<float, SettingsSlots::maxValues> SettingsSlots::swap (const std::array<float, maxValues>& live, int count)
{
    const juce::ScopedLock scope (lock);
    // Copied first, because the loop below overwrites the same array with the live values. Entries
    // from count up are not exchanged: with count 3, stored[3] onward stays and is also returned.
    auto target = stored;

    for (int i = 0; i < juce::jmin (count, maxValues); ++i)
        stored[(size_t) i] = live[(size_t) i];

    active = active == a ? b : a;
    return target;
}

void SettingsSlots::setStored (int index, float normalised)
{
    const juce::ScopedLock scope (lock);

    if (juce::isPositiveAndBelow (index, maxValues))
        stored[(size_t) index] = normalised;
}

void SettingsSlots::set (int activeSlot, const std::array<float, maxValues>& other, int count)
{
    const juce::ScopedLock scope (lock);
    active = activeSlot == b ? b : a;

    // A NaN would pass through jlimit unchanged, so it keeps the value already stored; 1.5 is
    // stored as 1.
    for (int i = 0; i < juce::jmin (count, maxValues); ++i)
        stored[(size_t) i] = std::isnan (other[(size_t) i]) ? stored[(size_t) i] : juce::jlimit (0.0f, 1.0f, other[(size_t) i]);
}

void SettingsSlots::storeAll (const std::array<float, maxValues>& live, int count)
{
    const juce::ScopedLock scope (lock);

    for (int i = 0; i < juce::jmin (count, maxValues); ++i)
        stored[(size_t) i] = live[(size_t) i];
}

void SettingsSlots::writeTo (juce::ValueTree& root, const Parameters& parameters) const
{
    const juce::ScopedLock scope (lock);
    juce::ValueTree compare (elementType);
    compare.setProperty ("active", slotName (active), nullptr);

    juce::ValueTree slot ("SLOT");
    slot.setProperty ("name", slotName (active == a ? b : a), nullptr);

    for (int i = 0; i < juce::jmin (parameters.size(), maxValues); ++i)
    {
        juce::ValueTree entry ("PARAM");
        entry.setProperty ("id", parameters[i]->getParameterID(), nullptr);
        // Plain values, as the parameter entries themselves are written.
        entry.setProperty ("value", (double) parameters[i]->convertFrom0to1 (stored[(size_t) i]), nullptr);
        slot.appendChild (entry, nullptr);
    }

    compare.appendChild (slot, nullptr);
    root.appendChild (compare, nullptr);
}

void SettingsSlots::readFrom (const juce::ValueTree& compare, const Parameters& parameters)
{
    const juce::ScopedLock scope (lock);
    const auto activeText = compare["active"].toString();
    // Set before the search below, which derives the wanted name from it: with "B" active it looks
    // for the SLOT named "A".
    active = activeText == "B" ? b : a;

    // The first SLOT element that is not the active one holds the other slot.
    juce::ValueTree slot;
    for (const auto child : compare)
        if (child.hasType ("SLOT") && child["name"].toString() == slotName (active == a ? b : a))
        {
            slot = child;
            break;
        }

    // Goes by parameter, not by entry, so values from before the restore are replaced even if no
    // slot was found; entries with an unknown id are ignored.
    for (int i = 0; i < juce::jmin (parameters.size(), maxValues); ++i)
    {
        auto* parameter = parameters[i];
        float value = parameter->getValue();
        const auto entry = slot.getChildWithProperty ("id", parameter->getParameterID());

        // readNumber gives infinity for "1e999"; the limit makes that 1e30, which a float can
        // hold, before the conversion to 0..1.
        if (const auto* text = entry.getPropertyPointer ("value"))
            if (const auto number = StoredState::readNumber (text->toString()); number.has_value() && ! std::isnan (*number))
                value = parameter->convertTo0to1 ((float) juce::jlimit (-1.0e30, 1.0e30, *number));

        stored[(size_t) i] = juce::jlimit (0.0f, 1.0f, value);
    }
}
} // namespace QLM
