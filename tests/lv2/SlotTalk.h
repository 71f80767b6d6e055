/*
 * Builds and reads the LV2 atom messages that carry the plug-in's settings slots. request() and
 * slots() each restart one shared buffer, forge an object into it and return a copy, so a message
 * stays valid after the next is built. read() turns received bytes back into the active slot and
 * its values. The URIDs come from the world's map, so the plug-in instance at the other end has to
 * use the same Lv2World.
 */
#pragma once

#include "Lv2TestHost.h"

#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace QLM::Test
{
/** The window's side of the settings slots' messages, written as the LV2 window
    writes them: [ a plovex:Slots ; plovex:active 0|1 ; plovex:other <12 floats> ]. */
struct SlotTalk
{
    explicit SlotTalk (Lv2World& w) : world (w) { lv2_atom_forge_init (&forge, &world.urids.mapFeature); }

    LV2_URID urid (const char* suffix) { return world.urids.map ((juce::String (PLOVEX_LV2_URI) + suffix).toRawUTF8()); }

    std::vector<uint8_t> request()
    {
        start();
        LV2_Atom_Forge_Frame frame;
        lv2_atom_forge_object (&forge, &frame, 0, urid ("#SlotsRequest"));
        lv2_atom_forge_pop (&forge, &frame);
        return finish();
    }

    // childType replaces the element type the vector declares, while the data stays 4-byte floats;
    // 0 means the forge's Float. With 12 values the message takes 112 bytes: 16 for the object's
    // header, 24 for the active property, 8 for the second key and 64 for the vector.
    std::vector<uint8_t> slots (int active, const std::vector<float>& other, LV2_URID childType = 0)
    {
        start();
        LV2_Atom_Forge_Frame frame;
        lv2_atom_forge_object (&forge, &frame, 0, urid ("#Slots"));
        lv2_atom_forge_key (&forge, urid ("#active"));
        lv2_atom_forge_int (&forge, active);
        lv2_atom_forge_key (&forge, urid ("#other"));
        lv2_atom_forge_vector (&forge, sizeof (float), childType != 0 ? childType : forge.Float, (uint32_t) other.size(), other.data());
        lv2_atom_forge_pop (&forge, &frame);
        return finish();
    }

    /** A Slots message read back: the active slot (-1: not one) and the values. */
    std::pair<int, std::vector<float>> read (const std::vector<uint8_t>& event)
    {
        const auto* object = reinterpret_cast<const LV2_Atom_Object*> (event.data());
        if (event.size() < sizeof (LV2_Atom_Object) || object->atom.type != forge.Object || object->body.otype != urid ("#Slots"))
            return { -1, {} };

        const LV2_Atom* active = nullptr;
        const LV2_Atom* other = nullptr;
        // The trailing 0 ends the list of keys. A key the object lacks leaves its pointer null,
        // which the next check turns into -1.
        lv2_atom_object_get (object, urid ("#active"), &active, urid ("#other"), &other, 0);
        if (active == nullptr || other == nullptr || active->type != forge.Int || other->type != forge.Vector)
            return { -1, {} };

        const auto* vector = reinterpret_cast<const LV2_Atom_Vector*> (other);
        const auto* first = reinterpret_cast<const float*> (vector + 1);
        // The vector's size counts its 8-byte body header too: 12 floats give 56, and (56 - 8) / 4
        // = 12.
        const auto count = (other->size - sizeof (LV2_Atom_Vector_Body)) / sizeof (float);
        return { reinterpret_cast<const LV2_Atom_Int*> (active)->body, std::vector<float> (first, first + count) };
    }

    void start() { lv2_atom_forge_set_buffer (&forge, buffer, sizeof (buffer)); }
    std::vector<uint8_t> finish()
    {
        const auto* atom = reinterpret_cast<const LV2_Atom*> (buffer);
        return { buffer, buffer + lv2_atom_total_size (atom) };
    }

    Lv2World& world;
    LV2_Atom_Forge forge;
    // Atoms are 64-bit aligned, and finish() reads the header straight from here.
    alignas (8) uint8_t buffer[512] {};
};
} // namespace QLM::Test
