#pragma once

// Where everything in the Plovex window sits, in design units of the 1280 x 269
// window (the pictures themselves are stored at twice that size), and what each
// knob's printed scale says. The editor places its controls from these tables, the
// artwork program draws the faceplate, the film strips and the preview sheets from
// them, and the tests check the window against them: a control, its picture and the
// lettering around it cannot drift apart.

#include "PlovexParameters.h"

#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <vector>

namespace QLM::Plovex::Layout
{
constexpr int pixelScale = 2;      // pictures are stored at twice the design size
constexpr int designWidth = 1280;
constexpr int designHeight = 240;  // picture area; the bottom bar lies below
constexpr int bottomBarHeight = 29;

constexpr int knobFrames = 101;

/** Knob rotation: the minimum at -135 degrees, the maximum at +135, measured
    clockwise from straight up. Film strips, printed scales and the knob's turning
    under the mouse all use this one arc. */
constexpr double knobStartDegrees = -135.0;
constexpr double knobSweepDegrees = 270.0;

/** The angle, in radians clockwise from straight up, at which a knob shows `value`. */
inline double knobAngle (double value)
{
    return (knobStartDegrees + knobSweepDegrees * value) * juce::MathConstants<double>::pi / 180.0;
}

/** The same arc as the framework's rotary slider takes it: both ends positive, the
    start below the end. */
inline double knobArcStart() { return knobAngle (0.0) + juce::MathConstants<double>::twoPi; }
inline double knobArcEnd() { return knobAngle (1.0) + juce::MathConstants<double>::twoPi; }

enum class ScaleKind
{
    gain,
    time,
    cutoff,
    mix
};

struct KnobPlacement
{
    Parameter::Index parameter;
    const char* picture;         // film strip, "KnobInput" for KnobInput.png
    juce::Rectangle<int> bounds;
    ScaleKind scale;
    const char* title;           // printed above the knob
    const char* unit;            // printed under it, and shown with the value
    double previewValue;         // the parameter's default, for the preview sheets
};

inline const std::vector<KnobPlacement>& knobs()
{
    static const std::vector<KnobPlacement> list {
        { Parameter::inputGain, "KnobInput", { 77, 50, 150, 150 }, ScaleKind::gain, "INPUT", "dB", 0.555 },
        { Parameter::outputGain, "KnobOutput", { 266, 50, 150, 150 }, ScaleKind::gain, "OUTPUT", "dB", 0.555 },
        { Parameter::attack, "KnobAttack", { 496, 69, 95, 95 }, ScaleKind::time, "ATTACK", "", 0.5 },
        { Parameter::release, "KnobRelease", { 635, 69, 95, 95 }, ScaleKind::time, "RELEASE", "", 0.5 },
        { Parameter::sidechainHighpass, "KnobSCHP", { 775, 69, 95, 95 }, ScaleKind::cutoff, "SC HPF", "Hz", 0.0 },
        { Parameter::mix, "KnobMix", { 1155, 69, 95, 95 }, ScaleKind::mix, "MIX", "%", 1.0 },
    };
    return list;
}

enum class ToggleLook
{
    power,   // a rocker switch
    lamp,    // a lamp that glows
    legend   // a button cap with its legend printed on it
};

struct TogglePlacement
{
    Parameter::Index parameter;
    int choice;                  // ratio and meter buttons: the choice they select; -1 for a switch
    const char* picture;         // "Power" for Power.png
    juce::Rectangle<int> bounds;
    int columns;                 // 1 for the power switch, 2 for every other picture
    ToggleLook look;
    const char* legend;          // printed on the button cap (ratio and meter buttons)
    bool previewOn;              // state at the parameter defaults
};

/** The switches, then the ratio buttons (4, 8, 12, 20), then the meter buttons. */
inline const std::vector<TogglePlacement>& toggles()
{
    static const std::vector<TogglePlacement> list {
        { Parameter::power, -1, "Power", { 23, 43, 32, 32 }, 1, ToggleLook::power, "", true },
        { Parameter::link, -1, "Link", { 23, 120, 32, 32 }, 2, ToggleLook::lamp, "", true },
        { Parameter::externalSidechain, -1, "ExtSc", { 23, 164, 32, 32 }, 2, ToggleLook::lamp, "", false },
        { Parameter::autoFast, -1, "AutoFast", { 731, 43, 32, 32 }, 2, ToggleLook::lamp, "", false },
        { Parameter::ratio, 1, "Ratio4", { 441, 39, 32, 32 }, 2, ToggleLook::legend, "4", true },
        { Parameter::ratio, 2, "Ratio8", { 441, 73, 32, 32 }, 2, ToggleLook::legend, "8", false },
        { Parameter::ratio, 3, "Ratio12", { 441, 108, 32, 32 }, 2, ToggleLook::legend, "12", false },
        { Parameter::ratio, 4, "Ratio20", { 441, 143, 32, 32 }, 2, ToggleLook::legend, "20", false },
        { Parameter::meterMode, 0, "VUIn", { 1106, 72, 32, 32 }, 2, ToggleLook::legend, "IN", false },
        { Parameter::meterMode, 1, "VUGR", { 1106, 108, 32, 32 }, 2, ToggleLook::legend, "GR", true },
        { Parameter::meterMode, 2, "VUOut", { 1106, 144, 32, 32 }, 2, ToggleLook::legend, "OUT", false },
    };
    return list;
}

/** The needle display: the needle is drawn as two lines inside this rectangle,
    pivoting below its lower edge. */
struct Needle
{
    static inline const juce::Rectangle<int> bounds { 912, 50, 171, 75 };
    static constexpr float sweepDegrees = 85.5f;
    static constexpr float length = 110.0f;
    static inline const juce::Point<float> pivotOffset { 1.5f, 55.0f }; // from the display's lower middle

    /** The pivot in window coordinates. */
    static juce::Point<float> pivot()
    {
        return { (float) bounds.getX() + (float) bounds.getWidth() * 0.5f + 0.5f + pivotOffset.x,
                 (float) bounds.getBottom() + 0.5f + pivotOffset.y };
    }

    /** Needle angle in radians, clockwise from straight up. */
    static float angle (double value)
    {
        return (float) ((value - 0.5) * juce::MathConstants<double>::pi * sweepDegrees / 180.0);
    }

    /** The engine's needle value is linear in level, 0.7 meaning 0 dB. */
    static double valueForDecibels (double dB) { return 0.7 * std::pow (10.0, dB / 20.0); }
};

/** The VU meter's chromed bezel on the faceplate; its window lies 6 units inside. */
inline const juce::Rectangle<int> meterBezel { 899, 41, 201, 102 };

/** The meter's housing (bezel, face and glass) with a unit to spare around it:
    nothing else (a value read-out) may ever cover it. */
inline const juce::Rectangle<int> meterHousing = meterBezel.expanded (1);

/** The maker's logo on the faceplate; a click on it shows the about panel. */
inline const juce::Rectangle<int> logoArea { 1144, 9, 121, 58 };

/** The about panel's version label ends this far from the right and the top. */
constexpr float aboutVersionInset = 115.0f;

/** Bottom bar furniture. */
inline const juce::Rectangle<int> bannerBounds { 2, 242, 171, 27 };
inline const juce::Rectangle<int> settingsBounds { 1234, 241, 23, 27 };

/** Comparing and keeping settings, in the bar's middle, clear of the banner and the
    gear: the preset's name (a click opens the preset menu), the A|B switch (a click
    on a half uses that setting) and "copy" (the setting in use into the other). */
inline const juce::Rectangle<int> presetFieldBounds { 500, 244, 240, 21 };
inline const juce::Rectangle<int> compareSwitchBounds { 748, 244, 52, 21 };
inline const juce::Rectangle<int> copyButtonBounds { 806, 244, 46, 21 };

struct ScaleMark
{
    double value;
    juce::String label;          // empty for a minor tick
};

/** Scale marks as the parameter texts read them: the gain taper runs through nine
    equal segments (-144 to -48 dB, then 6 dB steps to 0 dB), attack and release
    read 1 to 7, the sidechain high-pass has six segments between its seven corner
    frequencies, and mix reads 0 to 100 %. */
inline std::vector<ScaleMark> scaleMarks (ScaleKind kind)
{
    const juce::String minus (juce::CharPointer_UTF8 ("\xe2\x88\x92"));
    std::vector<ScaleMark> marks;

    auto addSegments = [&] (const std::vector<juce::String>& labels) {
        const auto segments = (int) labels.size() - 1;
        for (int i = 0; i <= segments; ++i)
        {
            marks.push_back ({ (double) i / segments, labels[(size_t) i] });
            if (i < segments)
                marks.push_back ({ (i + 0.5) / segments, {} });
        }
    };

    switch (kind)
    {
        case ScaleKind::gain:
        {
            static constexpr int logTaper[] { -144, -48, -42, -36, -30, -24, -18, -12, -6, 0 };
            std::vector<juce::String> labels;
            for (auto dB : logTaper)
                labels.push_back (dB < 0 ? minus + juce::String (-dB) : juce::String (dB));
            addSegments (labels);
            break;
        }
        case ScaleKind::time:
            addSegments ({ "1", "2", "3", "4", "5", "6", "7" });
            break;
        case ScaleKind::cutoff:
            addSegments ({ "7.5", "40", "80", "125", "250", "500", "1000" });
            break;
        case ScaleKind::mix:
            for (int i = 0; i <= 10; ++i)
                marks.push_back ({ i / 10.0, i % 2 == 0 ? juce::String (i * 10) : juce::String() });
            break;
    }

    return marks;
}
} // namespace QLM::Plovex::Layout
