/*
 * Loads the JACK client library at run time and fills a table of function pointers from it. The
 * fields other than `client_open` may hold stale addresses after a failed load, so callers check
 * isLoaded() before they use them.
 */
#include "JackLibrary.h"

#include <dlfcn.h>
#include <type_traits>

namespace QLM
{
namespace
{
/** The library prints to the terminal when no server runs; the settings window says
    so instead. */
void quiet (const char*) {}
} // namespace

const JackLibrary& JackLibrary::get()
{
    // Built once, even if several threads arrive together. A failed load is kept too, so it is not
    // tried again while the program runs.
    static const JackLibrary library;
    return library;
}

JackLibrary::JackLibrary()
{
    void* handle = dlopen ("libjack.so.0", RTLD_LAZY | RTLD_LOCAL);

    if (handle == nullptr)
        return;

    bool complete = true;
    const auto find = [&] (auto& function, const char* name) {
        // The cast takes its type from the pointer being filled, so each signature follows jack.h.
        // One missing name leaves `complete` false for good.
        function = reinterpret_cast<std::remove_reference_t<decltype (function)>> (dlsym (handle, name));
        complete = complete && function != nullptr;
    };

    // Kept in a local until the end because isLoaded() tests the field: if a later lookup fails,
    // the field stays null.
    decltype (client_open) clientOpen = nullptr;
    find (clientOpen, "jack_client_open");
    find (client_close, "jack_client_close");
    find (get_client_name, "jack_get_client_name");
    find (activate, "jack_activate");
    find (deactivate, "jack_deactivate");
    find (port_register, "jack_port_register");
    find (port_get_buffer, "jack_port_get_buffer");
    find (port_name, "jack_port_name");
    find (port_get_latency_range, "jack_port_get_latency_range");
    find (get_sample_rate, "jack_get_sample_rate");
    find (get_buffer_size, "jack_get_buffer_size");
    find (set_process_callback, "jack_set_process_callback");
    find (set_buffer_size_callback, "jack_set_buffer_size_callback");
    find (set_xrun_callback, "jack_set_xrun_callback");
    find (on_info_shutdown, "jack_on_info_shutdown");
    find (get_ports, "jack_get_ports");
    find (connect, "jack_connect");
    find (free, "jack_free");
    find (set_error_function, "jack_set_error_function");
    find (set_info_function, "jack_set_info_function");

    // A library without every call we make is no use: keep none of it.
    if (! complete)
    {
        dlclose (handle);
        return;
    }

    set_error_function (quiet);
    set_info_function (quiet);
    client_open = clientOpen;
}
} // namespace QLM
