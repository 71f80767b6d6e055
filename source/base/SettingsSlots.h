#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace QLM
{
/** The two settings a user compares, A and B. The active one is the live parameters
    themselves (so host automation and the window write into it); this keeps which
    one is active and the other one's normalised values by parameter index.

    In a stored state the other slot is one extra element after the parameter
    entries, which a reader that does not know it passes over:
        <COMPARE active="B"><SLOT name="A"><PARAM id="Attack" value="0.25"/>...</SLOT></COMPARE>
    Used on the message thread and by hosts saving or restoring state on theirs;
    never by the audio thread. */
class SettingsSlots
{
public:
    static constexpr int maxValues = 64;
    enum Slot : int { a = 0, b = 1 };

    using Parameters = juce::Array<juce::RangedAudioParameter*>;

    /** Which slot the live parameters are. */
    int getActive() const;

    /** The other slot's normalised value of parameter `index`. */
    float getStored (int index) const;

    /** Makes the other slot the active one: `live` (the live values, one per
        parameter) is kept as the slot being left, and the values the live
        parameters must take are returned. */
    std::array<float, maxValues> swap (const std::array<float, maxValues>& live, int count);

    /** Sets the other slot's value of one parameter (its default, as it is created). */
    void setStored (int index, float normalised);

    /** Sets which slot is active and the other slot's values, leaving the live
        values alone: another copy of the same plug-in (its window in another
        process) telling this one what it holds. Values are held to 0..1; an
        unknown slot reads as A. */
    void set (int activeSlot, const std::array<float, maxValues>& other, int count);

    /** Makes the other slot equal to the live values. */
    void storeAll (const std::array<float, maxValues>& live, int count);

    /** Appends the COMPARE element to a stored state's root. */
    void writeTo (juce::ValueTree& root, const Parameters& parameters) const;

    /** Reads a restored state's COMPARE element, once the live values are restored:
        without one (an invalid tree: a state saved before there were two slots) both
        slots are the live values; a parameter the stored slot lacks or cannot read
        takes its live value too. An unknown active slot reads as A. */
    void readFrom (const juce::ValueTree& compare, const Parameters& parameters);

    static constexpr const char* elementType = "COMPARE";

private:
    mutable juce::CriticalSection lock;
    int active = a;
    std::array<float, maxValues> stored {};
};
} // namespace QLM
