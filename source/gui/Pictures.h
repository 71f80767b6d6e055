#pragma once

#include <CommonBinaryData.h>
#include <PluginBinaryData.h>

#include <juce_graphics/juce_graphics.h>

namespace QLM::Pictures
{
/** Decodes an embedded picture through the framework's image cache, so that every
    control and every open window shares one decoded copy. An unknown name gives
    an empty picture. */
inline juce::Image fromResource (const char* data, int size)
{
    if (data == nullptr || size <= 0)
        return {};

    return juce::ImageCache::getFromMemory (data, size);
}

/** A product picture by resource name ("KnobInput_png"). */
inline juce::Image plugin (const juce::String& resourceName)
{
    int size = 0;
    const auto* data = PluginBinaryData::getNamedResource (resourceName.toRawUTF8(), size);
    return fromResource (data, size);
}

/** A maker-wide picture by resource name ("banner_png"). */
inline juce::Image common (const juce::String& resourceName)
{
    int size = 0;
    const auto* data = CommonBinaryData::getNamedResource (resourceName.toRawUTF8(), size);
    return fromResource (data, size);
}
} // namespace QLM::Pictures
