#pragma once

#include <jack/jack.h>

namespace QLM
{
/** The JACK client library, loaded when the program first asks for it. A machine
    without JACK has no such library: then `isLoaded` is false and the Standalone
    runs on its other audio systems. Only the calls Plovex makes are looked up. */
struct JackLibrary
{
    /** The process's one copy; loads the library on first use. */
    static const JackLibrary& get();

    bool isLoaded() const noexcept { return client_open != nullptr; }

    decltype (&::jack_client_open) client_open = nullptr;
    decltype (&::jack_client_close) client_close = nullptr;
    decltype (&::jack_get_client_name) get_client_name = nullptr;
    decltype (&::jack_activate) activate = nullptr;
    decltype (&::jack_deactivate) deactivate = nullptr;
    decltype (&::jack_port_register) port_register = nullptr;
    decltype (&::jack_port_get_buffer) port_get_buffer = nullptr;
    decltype (&::jack_port_name) port_name = nullptr;
    decltype (&::jack_port_get_latency_range) port_get_latency_range = nullptr;
    decltype (&::jack_get_sample_rate) get_sample_rate = nullptr;
    decltype (&::jack_get_buffer_size) get_buffer_size = nullptr;
    decltype (&::jack_set_process_callback) set_process_callback = nullptr;
    decltype (&::jack_set_buffer_size_callback) set_buffer_size_callback = nullptr;
    decltype (&::jack_set_xrun_callback) set_xrun_callback = nullptr;
    decltype (&::jack_on_info_shutdown) on_info_shutdown = nullptr;
    decltype (&::jack_get_ports) get_ports = nullptr;
    decltype (&::jack_connect) connect = nullptr;
    decltype (&::jack_free) free = nullptr;
    decltype (&::jack_set_error_function) set_error_function = nullptr;
    decltype (&::jack_set_info_function) set_info_function = nullptr;

private:
    JackLibrary();
};
} // namespace QLM
