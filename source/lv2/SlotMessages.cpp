/*
 * Turns a processor's settings slots into LV2 atom objects and back, using URIDs mapped once at
 * construction. A snapshot taken by `of` can be compared with an earlier one to tell whether
 * anything changed, then written into a forge the caller has already set up. On the receiving side
 * `read` classifies an atom by its object type and fills the caller's record only when the whole
 * message is acceptable.
 */
#include "SlotMessages.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstring>

namespace QLM::Lv2
{
SlotRecord SlotRecord::of (const BaseProcessor& processor, int count)
{
    SlotRecord record;
    record.active = processor.getActiveSlot();
    record.count = juce::jlimit (0, SettingsSlots::maxValues, count);

    for (int i = 0; i < record.count; ++i)
        record.other[(size_t) i] = processor.getStoredSlotValue (i);

    return record;
}

// Only the first `count` values take part, so leftovers beyond them cannot make two records
// differ. The comparison is exact, with no tolerance.
bool SlotRecord::operator== (const SlotRecord& that) const noexcept
{
    if (active != that.active || count != that.count)
        return false;

    for (int i = 0; i < count; ++i)
        if (other[(size_t) i] != that.other[(size_t) i])
            return false;

    return true;
}

SlotMessages::SlotMessages (const LV2_URID_Map& map)
{
    const auto urid = [&map] (const juce::String& uri) { return map.map (map.handle, uri.toRawUTF8()); };
    const juce::String plugin (JucePlugin_LV2URI);
    eventTransfer = urid (LV2_ATOM__eventTransfer);
    sequence = urid (LV2_ATOM__Sequence);
    object = urid (LV2_ATOM__Object);
    integer = urid (LV2_ATOM__Int);
    floating = urid (LV2_ATOM__Float);
    vector = urid (LV2_ATOM__Vector);
    slots = urid (plugin + "#Slots");
    request = urid (plugin + "#SlotsRequest");
    activeKey = urid (plugin + "#active");
    otherKey = urid (plugin + "#other");
}

bool SlotMessages::writeRecord (LV2_Atom_Forge& forge, const SlotRecord& record) const noexcept
{
    LV2_Atom_Forge_Frame frame;

    if (! lv2_atom_forge_object (&forge, &frame, 0, slots))
        return false;

    // `count` is a public field, so it is limited again here: the vector is copied straight from
    // `other` and must not run past its end.
    const auto count = (uint32_t) juce::jlimit (0, SettingsSlots::maxValues, record.count);
    const bool written = lv2_atom_forge_key (&forge, activeKey) && lv2_atom_forge_int (&forge, record.active)
                         && lv2_atom_forge_key (&forge, otherKey)
                         && lv2_atom_forge_vector (&forge, sizeof (float), floating, count, record.other.data());
    // The pop runs even when a write failed, because the forge would otherwise keep pointing at
    // `frame`, which dies with this call.
    lv2_atom_forge_pop (&forge, &frame);
    return written;
}

bool SlotMessages::writeRequest (LV2_Atom_Forge& forge) const noexcept
{
    LV2_Atom_Forge_Frame frame;

    if (! lv2_atom_forge_object (&forge, &frame, 0, request))
        return false;

    lv2_atom_forge_pop (&forge, &frame);
    return true;
}

SlotMessages::Kind SlotMessages::read (const LV2_Atom& atom, SlotRecord& record) const noexcept
{
    if (atom.type != object || atom.size < sizeof (LV2_Atom_Object_Body))
        return Kind::none;

    const auto& body = reinterpret_cast<const LV2_Atom_Object&> (atom).body;

    if (body.otype == request)
        return Kind::request;

    if (body.otype != slots)
        return Kind::none;

    const LV2_Atom* active = nullptr;
    const LV2_Atom* other = nullptr;

    // Each property is checked to lie inside the atom before it is read.
    const auto* position = reinterpret_cast<const char*> (&body + 1);
    // An atom's size leaves out its own header, so the end is measured from the body.
    const auto* end = reinterpret_cast<const char*> (&body) + atom.size;

    while (end - position >= (std::ptrdiff_t) sizeof (LV2_Atom_Property_Body))
    {
        const auto* property = reinterpret_cast<const LV2_Atom_Property_Body*> (position);
        const auto length = sizeof (LV2_Atom_Property_Body) + (size_t) property->value.size;

        if ((size_t) (end - position) < length)
            break;

        if (property->key == activeKey)
            active = &property->value;
        else if (property->key == otherKey)
            other = &property->value;

        // Properties are padded to 8 bytes: an Int takes 16 + 4 = 20 bytes and the next one starts
        // at 24. Padding may carry `position` past `end`; the signed difference in the loop
        // condition then ends the walk.
        position += lv2_atom_pad_size ((uint32_t) length);
    }

    if (active == nullptr || active->type != integer || active->size != sizeof (int32_t)
        || other == nullptr || other->type != vector || other->size < sizeof (LV2_Atom_Vector_Body))
        return Kind::none;

    const auto& values = reinterpret_cast<const LV2_Atom_Vector&> (*other);

    if (values.body.child_type != floating || values.body.child_size != sizeof (float))
        return Kind::none;

    SlotRecord read;
    read.active = reinterpret_cast<const LV2_Atom_Int&> (*active).body == SettingsSlots::b ? SettingsSlots::b : SettingsSlots::a;
    // The size check above keeps this subtraction from wrapping. Twelve floats give a size of 56,
    // and (56 - 8) / 4 = 12; a trailing partial float is dropped.
    read.count = (int) juce::jmin ((other->size - (uint32_t) sizeof (LV2_Atom_Vector_Body)) / (uint32_t) sizeof (float),
                                   (uint32_t) SettingsSlots::maxValues);

    const auto* first = reinterpret_cast<const char*> (&values.body + 1);

    for (int i = 0; i < read.count; ++i)
    {
        float value = 0.0f;
        std::memcpy (&value, first + (size_t) i * sizeof (float), sizeof (float));
        // NaN is caught first because it fails both of `jlimit`'s comparisons and would pass
        // through unchanged.
        read.other[(size_t) i] = std::isnan (value) ? 0.0f : juce::jlimit (0.0f, 1.0f, value);
    }

    record = read;
    return Kind::record;
}
} // namespace QLM::Lv2
