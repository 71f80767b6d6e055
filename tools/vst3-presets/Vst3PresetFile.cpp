#include "Vst3PresetFile.h"

namespace QLM::Vst3Presets
{
juce::String componentClassId (int manufacturerCode, int pluginCode)
{
    // The framework declares its component class as (0xABCDEF01, 0x9182FAEB,
    // manufacturer code, plug-in code); a class ID is written as its four 32-bit
    // words, most significant digit first.
    return juce::String::toHexString ((juce::int64) 0xABCDEF01).toUpperCase()
         + juce::String::toHexString ((juce::int64) 0x9182FAEB).toUpperCase()
         + juce::String::toHexString ((juce::int64) (juce::uint32) manufacturerCode).paddedLeft ('0', 8).toUpperCase()
         + juce::String::toHexString ((juce::int64) (juce::uint32) pluginCode).paddedLeft ('0', 8).toUpperCase();
}

juce::MemoryBlock presetFile (const juce::String& classId, const juce::MemoryBlock& componentState)
{
    jassert (classId.length() == 32);

    // Header: "VST3", version 1, the class ID in ASCII, the chunk list's offset. All
    // numbers little-endian.
    constexpr juce::int64 headerSize = 4 + 4 + 32 + 8;
    const auto stateSize = (juce::int64) componentState.getSize();

    juce::MemoryOutputStream out;
    out.write ("VST3", 4);
    out.writeInt (1);
    out.write (classId.toRawUTF8(), 32);
    out.writeInt64 (headerSize + stateSize);

    out.write (componentState.getData(), componentState.getSize());

    out.write ("List", 4);
    out.writeInt (1);
    out.write ("Comp", 4);
    out.writeInt64 (headerSize);
    out.writeInt64 (stateSize);

    return out.getMemoryBlock();
}

juce::String fileNameFor (const juce::String& name)
{
    return juce::File::createLegalFileName (name).replaceCharacters ("\\*?/:<>|\"", "_________") + ".vstpreset";
}
} // namespace QLM::Vst3Presets
