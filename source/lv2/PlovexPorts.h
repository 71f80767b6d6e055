#pragma once

#include "product/PlovexParameters.h"

#include <cstdint>

namespace QLM::Plovex::Lv2
{
/** Plovex's LV2 ports by index. Hosts keep port values by symbol, so neither the
    symbols nor the meaning of a port may ever change; the audio, latency and
    enabled symbols are the ones the 3.0.0 bundle had. */
enum Port : uint32_t
{
    inputLeft,
    inputRight,
    sidechainLeft,
    sidechainRight,
    outputLeft,
    outputRight,
    firstParameter, // one input control port per parameter, in parameter order
    enabled = firstParameter + Parameter::count,
    gainReduction,
    needle,
    latency,
    slotsIn,  // atom events: the window's settings slots, and its asking for the plug-in's
    slotsOut, // atom events: the plug-in's settings slots, for the window
    numPorts
};

constexpr uint32_t portOf (int parameterIndex) noexcept { return firstParameter + (uint32_t) parameterIndex; }

/** The parameter index an input control port carries, or -1. */
constexpr int parameterOf (uint32_t port) noexcept
{
    return port >= firstParameter && port < enabled ? (int) (port - firstParameter) : -1;
}

/** The unit a user reads on the faceplate, which the port speaks. */
enum class Unit
{
    toggle,    // an on/off switch: 0 or 1
    choice,    // the choice's position: 0, 1, 2 ...
    decibels,  // the gain knobs' scale
    position,  // attack and release: the printed positions 1 to 7
    hertz,     // the sidechain high-pass corner
    percent    // the mix
};

struct ControlPort
{
    const char* symbol;
    Unit unit;
};

/** The parameters' control ports, by parameter index. */
constexpr ControlPort CONTROLS[Parameter::count] = {
    { "power", Unit::toggle },        { "link", Unit::toggle },
    { "external_sidechain", Unit::toggle }, { "auto_fast", Unit::toggle },
    { "ratio", Unit::choice },        { "meter_mode", Unit::choice },
    { "input_gain", Unit::decibels }, { "output_gain", Unit::decibels },
    { "attack", Unit::position },     { "release", Unit::position },
    { "sidechain_highpass", Unit::hertz }, { "mix", Unit::percent },
};

/** The latency the plug-in reports from the moment it is instantiated. */
constexpr float reportedLatency = 32.0f;

/** What the port shows for a parameter's plain value (the value the registry hands
    to the engine: 0..1, or the choice index), through the parameter's own scale. */
float portValue (int parameterIndex, float plainValue) noexcept;

/** The parameter's plain value for a port value, through the parameter's own rule
    for typed values. Where a port value stands for several neighbouring plain
    values (the float steps of the port's unit are coarser there), the one with the
    fewest decimals is taken: every default and factory preset, written on a
    port, gives back exactly its own value, and a host that saves and restores the
    port, a preset and the window all give the engine the same number. Choices
    snap to the nearest of `numChoices`; a toggle is on above 0, as LV2 defines it.
    A port value that is not a number gives NaN: the parameter stays as it is. */
float plainValue (int parameterIndex, float value, int numChoices) noexcept;
} // namespace QLM::Plovex::Lv2
