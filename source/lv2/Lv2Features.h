#pragma once

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cstring>
#include <optional>

namespace QLM::Lv2
{
/** The data of the host's feature with this URI, or null when the host offers none. */
inline void* findFeature (const LV2_Feature* const* features, const char* uri) noexcept
{
    if (features == nullptr)
        return nullptr;

    for (auto* const* feature = features; *feature != nullptr; ++feature)
        if ((*feature)->URI != nullptr && std::strcmp ((*feature)->URI, uri) == 0)
            return (*feature)->data;

    return nullptr;
}

inline bool hasFeature (const LV2_Feature* const* features, const char* uri) noexcept
{
    if (features == nullptr)
        return false;

    for (auto* const* feature = features; *feature != nullptr; ++feature)
        if ((*feature)->URI != nullptr && std::strcmp ((*feature)->URI, uri) == 0)
            return true;

    return false;
}

/** Reads the number an option carries, whatever numeric atom type the host gave it. */
inline std::optional<double> readNumber (const LV2_URID_Map& map, const LV2_Options_Option& option) noexcept
{
    if (option.value == nullptr)
        return std::nullopt;

    const auto type = option.type;
    const auto is = [&map, type] (const char* uri) { return type == map.map (map.handle, uri); };

    if (is (LV2_ATOM__Int) && option.size == sizeof (int32_t))
        return (double) *static_cast<const int32_t*> (option.value);
    if (is (LV2_ATOM__Long) && option.size == sizeof (int64_t))
        return (double) *static_cast<const int64_t*> (option.value);
    if (is (LV2_ATOM__Float) && option.size == sizeof (float))
        return (double) *static_cast<const float*> (option.value);
    if (is (LV2_ATOM__Double) && option.size == sizeof (double))
        return *static_cast<const double*> (option.value);

    return std::nullopt;
}

/** The number the host's options give for `key` (an instance option), if any. */
inline std::optional<double> findOption (const LV2_URID_Map& map, const LV2_Options_Option* options, const char* key) noexcept
{
    if (options == nullptr)
        return std::nullopt;

    const LV2_URID wanted = map.map (map.handle, key);

    for (auto* option = options; option->key != 0 || option->value != nullptr; ++option)
        if (option->key == wanted && option->context == LV2_OPTIONS_INSTANCE)
            return readNumber (map, *option);

    return std::nullopt;
}
} // namespace QLM::Lv2
