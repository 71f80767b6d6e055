#pragma once

#include "base/BaseProcessor.h"

#include <lv2/atom/atom.h>
#include <lv2/urid/urid.h>

// LV2's own forge header declares its loop variables in parentheses.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wparentheses"
#include <lv2/atom/forge.h>
#pragma GCC diagnostic pop

#include <array>
#include <cstdint>

namespace QLM::Lv2
{
/** The settings slots (A and B) as the LV2 window and the LV2 plug-in tell each
    other about them: the window switches and copies, the plug-in keeps what the
    window holds so that the host saves it with the plug-in's state, and tells a
    window that opens (or a restored state) what it holds.

    Both are atom:Object events on the two atom ports:
        [ a <plug-in#Slots> ; <plug-in#active> 0 or 1 (atom:Int) ;
          <plug-in#other> atom:Vector of atom:Float, normalised, in parameter order ]
        [ a <plug-in#SlotsRequest> ]   the window asking for the plug-in's slots */
struct SlotRecord
{
    int active = SettingsSlots::a;
    int count = 0;
    std::array<float, SettingsSlots::maxValues> other {};

    /** The processor's slots: which is active and the other's first `count` values. */
    static SlotRecord of (const BaseProcessor& processor, int count);

    bool operator== (const SlotRecord& that) const noexcept;
    bool operator!= (const SlotRecord& that) const noexcept { return ! operator== (that); }
};

class SlotMessages
{
public:
    explicit SlotMessages (const LV2_URID_Map& map);

    /** Writes the record, or the request, as an object where the forge stands (an
        event's body after its time, or an atom of its own). False when the
        buffer is too small: nothing usable was written. */
    bool writeRecord (LV2_Atom_Forge& forge, const SlotRecord& record) const noexcept;
    bool writeRequest (LV2_Atom_Forge& forge) const noexcept;

    enum class Kind { none, record, request };

    /** What one atom is: a record (read into `record`, values held to 0..1, at most
        `maxValues` of them), a request, or neither. Reads no further than the atom's
        own size says. */
    Kind read (const LV2_Atom& atom, SlotRecord& record) const noexcept;

    LV2_URID eventTransfer = 0, sequence = 0;

private:
    LV2_URID object = 0, integer = 0, floating = 0, vector = 0;
    LV2_URID slots = 0, request = 0, activeKey = 0, otherKey = 0;
};

/** Room for one message, a sequence holding it, and the forge's own frames. */
constexpr uint32_t slotMessageBytes = 1024;
} // namespace QLM::Lv2
