// The LV2 entry points of the bundle's one binary: the plug-in and its window.
// Nothing is thrown across them; an instance that cannot be made is a null handle.

#include "Lv2Plugin.h"
#include "Lv2Ui.h"

#include <lv2/state/state.h>
#include <lv2/ui/ui.h>

#include <cstring>

namespace
{
using QLM::Lv2::Lv2Plugin;
using QLM::Lv2::Lv2Ui;

// The handle a host passes back is the pointer create returned, cast to void*, so this cast holds
// only for handles made by the matching instantiate function below. Null is not checked.
Lv2Plugin* plugin (LV2_Handle handle) { return static_cast<Lv2Plugin*> (handle); }
Lv2Ui* ui (LV2UI_Handle handle) { return static_cast<Lv2Ui*> (handle); }

// The window's descriptor keeps only the raw character pointer, so the string behind it has to
// live as long as the descriptor. A function-local static does that and is built once, on first
// use.
const juce::String& uiUri()
{
    static const juce::String uri = juce::String (JucePlugin_LV2URI) + ":UI";
    return uri;
}

// Turns an exception into the given failure value. That parameter has the function's own return
// type, so both returns agree and auto can be deduced. A void function cannot be passed, since a
// parameter cannot be void: this is why the activate callback returns a dummy 0.
template <typename Function>
auto guarded (Function&& function, decltype (function()) failure) noexcept
{
    try
    {
        return function();
    }
    catch (...)
    {
        return failure;
    }
}

const void* pluginExtensionData (const char* uri)
{
    // Static, because the host keeps the returned pointer and calls through it later. The flags
    // and features the host passes are not used.
    static const LV2_State_Interface state {
        [] (LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle storeHandle, uint32_t,
            const LV2_Feature* const*) -> LV2_State_Status {
            return guarded ([&] { return plugin (handle)->save (store, storeHandle); }, LV2_STATE_ERR_UNKNOWN);
        },
        [] (LV2_Handle handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle retrieveHandle, uint32_t,
            const LV2_Feature* const*) -> LV2_State_Status {
            return guarded ([&] { return plugin (handle)->restore (retrieve, retrieveHandle); }, LV2_STATE_ERR_UNKNOWN);
        }
    };

    // Compared by content, since the host's copy of the URI has its own address.
    if (uri != nullptr && std::strcmp (uri, LV2_STATE__interface) == 0)
        return &state;

    return nullptr;
}

const void* uiExtensionData (const char* uri)
{
    static const LV2UI_Idle_Interface idle { [] (LV2UI_Handle handle) { return ui (handle)->idle(); } };
    static const LV2UI_Show_Interface show { [] (LV2UI_Handle handle) { return ui (handle)->show(); },
                                             [] (LV2UI_Handle handle) { return ui (handle)->hide(); } };
    // These callbacks are typed with the plug-in's handle, but the host passes the window's. Both
    // types are void*, so ui() recovers the right object.
    static const LV2_Options_Interface options {
        [] (LV2_Handle handle, LV2_Options_Option* list) { return ui (handle)->getOptions (list); },
        [] (LV2_Handle handle, const LV2_Options_Option* list) { return ui (handle)->setOptions (list); }
    };

    if (uri == nullptr)
        return nullptr;
    if (std::strcmp (uri, LV2_UI__idleInterface) == 0)
        return &idle;
    if (std::strcmp (uri, LV2_UI__showInterface) == 0)
        return &show;
    if (std::strcmp (uri, LV2_OPTIONS__interface) == 0)
        return &options;

    return nullptr;
}
} // namespace

extern "C"
{
// Hosts count up from 0 until they get null: index 0 gives the one plug-in, index 1 ends the
// search.
LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    // The entries follow the order of LV2's struct. The empty one is deactivate: the processor
    // stays prepared, and a later activate prepares again only when the number of connected
    // sidechain ports has changed.
    static const LV2_Descriptor descriptor {
        JucePlugin_LV2URI,
        [] (const LV2_Descriptor*, double sampleRate, const char*, const LV2_Feature* const* features) -> LV2_Handle {
            return guarded ([&] { return (LV2_Handle) Lv2Plugin::create (sampleRate, features); }, LV2_Handle {});
        },
        [] (LV2_Handle handle, uint32_t port, void* data) { plugin (handle)->connect (port, data); },
        [] (LV2_Handle handle) {
            // A preparation that cannot get its memory leaves the last one in place.
            guarded ([&] { plugin (handle)->activate(); return 0; }, 0);
        },
        [] (LV2_Handle handle, uint32_t numSamples) { plugin (handle)->run (numSamples); },
        [] (LV2_Handle) {},
        [] (LV2_Handle handle) { delete plugin (handle); },
        pluginExtensionData
    };

    return index == 0 ? &descriptor : nullptr;
}

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
{
    static const LV2UI_Descriptor descriptor {
        uiUri().toRawUTF8(),
        [] (const LV2UI_Descriptor*, const char*, const char*, LV2UI_Write_Function write, LV2UI_Controller controller,
            LV2UI_Widget* widget, const LV2_Feature* const* features) -> LV2UI_Handle {
            // The cast inside the lambda makes its return type the handle's, matching the null
            // failure value. A throw and a refusal by create therefore look the same to the host.
            return guarded ([&] { return (LV2UI_Handle) Lv2Ui::create (write, controller, widget, features); }, LV2UI_Handle {});
        },
        [] (LV2UI_Handle handle) { delete ui (handle); },
        [] (LV2UI_Handle handle, uint32_t port, uint32_t size, uint32_t format, const void* buffer) {
            ui (handle)->portEvent (port, size, format, buffer);
        },
        uiExtensionData
    };

    return index == 0 ? &descriptor : nullptr;
}
}
