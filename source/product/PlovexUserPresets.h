#pragma once

#include "../base/UserPresetStore.h"

namespace QLM::Plovex
{
/** The one place that says where Plovex keeps the user's presets (the window, the
    settings menu and plovex-render all read them here). */
inline juce::File userPresetFolder()
{
    return UserPresetStore::defaultFolder ("Quillmere", "Plovex");
}
} // namespace QLM::Plovex
