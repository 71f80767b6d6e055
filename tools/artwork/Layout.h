#pragma once

// Where every control of the Plovex window sits, in design units of the
// 1280 x 240 picture area (the pictures themselves are drawn at 2x), and what
// each knob's printed scale says. The faceplate, the film strips and the
// preview sheets are all drawn from these tables, so a control, its picture
// and the lettering around it cannot drift apart.

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace QLM::Artwork
{
constexpr int pixelScale = 2;            // pictures are stored at twice the design size
constexpr int designWidth = 1280;
constexpr int designHeight = 240;        // picture area; the 29-unit bottom bar lies below
constexpr int bottomBarHeight = 29;

constexpr int knobFrames = 101;

// Knob rotation: frame 0 (minimum) at -135 degrees, frame 100 (maximum) at +135,
// measured clockwise from straight up. The printed scales use the same arc.
constexpr float knobStartDegrees = -135.0f;
constexpr float knobSweepDegrees = 270.0f;

inline float knobAngle (double value)
{
    return juce::degreesToRadians (knobStartDegrees + knobSweepDegrees * (float) value);
}

enum class ScaleKind { gain, time, cutoff, mix };

struct KnobPlacement
{
    const char* fileName;
    juce::Rectangle<int> bounds;
    ScaleKind scale;
    const char* title;
    const char* unit;
    double previewValue;        // parameter default, shown in the preview sheet
};

inline const std::vector<KnobPlacement>& knobPlacements()
{
    static const std::vector<KnobPlacement> list {
        { "KnobInput.png",   { 77, 50, 150, 150 },  ScaleKind::gain,   "INPUT",   "dB", 0.555 },
        { "KnobOutput.png",  { 266, 50, 150, 150 }, ScaleKind::gain,   "OUTPUT",  "dB", 0.555 },
        { "KnobAttack.png",  { 496, 69, 95, 95 },   ScaleKind::time,   "ATTACK",  "",   0.5 },
        { "KnobRelease.png", { 635, 69, 95, 95 },   ScaleKind::time,   "RELEASE", "",   0.5 },
        { "KnobSCHP.png",    { 775, 69, 95, 95 },   ScaleKind::cutoff, "SC HPF",  "Hz", 0.0 },
        { "KnobMix.png",     { 1155, 69, 95, 95 },  ScaleKind::mix,    "MIX",     "%",  1.0 },
    };
    return list;
}

enum class ToggleLook { power, lamp, legend };

struct TogglePlacement
{
    const char* fileName;
    juce::Rectangle<int> bounds;
    int columns;                // 1 for the power switch, 2 for every other picture
    ToggleLook look;
    const char* legend;         // printed on the button cap (ratio and meter buttons)
    bool previewOn;             // state at the parameter defaults
};

inline const std::vector<TogglePlacement>& togglePlacements()
{
    static const std::vector<TogglePlacement> list {
        { "Power.png",    { 23, 43, 32, 32 },   1, ToggleLook::power,  "",    true },
        { "Link.png",     { 23, 120, 32, 32 },  2, ToggleLook::lamp,   "",    true },
        { "ExtSc.png",    { 23, 164, 32, 32 },  2, ToggleLook::lamp,   "",    false },
        { "AutoFast.png", { 731, 43, 32, 32 },  2, ToggleLook::lamp,   "",    false },
        { "Ratio4.png",   { 441, 39, 32, 32 },  2, ToggleLook::legend, "4",   true },
        { "Ratio8.png",   { 441, 73, 32, 32 },  2, ToggleLook::legend, "8",   false },
        { "Ratio12.png",  { 441, 108, 32, 32 }, 2, ToggleLook::legend, "12",  false },
        { "Ratio20.png",  { 441, 143, 32, 32 }, 2, ToggleLook::legend, "20",  false },
        { "VUIn.png",     { 1106, 72, 32, 32 }, 2, ToggleLook::legend, "IN",  false },
        { "VUGR.png",     { 1106, 108, 32, 32 },2, ToggleLook::legend, "GR",  true },
        { "VUOut.png",    { 1106, 144, 32, 32 },2, ToggleLook::legend, "OUT", false },
    };
    return list;
}

// The needle display: the editor draws the needle as two lines inside this
// rectangle, pivoting below its lower edge.
struct Needle
{
    static inline const juce::Rectangle<float> bounds { 912.0f, 50.0f, 171.0f, 75.0f };
    static constexpr float sweepDegrees = 85.5f;
    static constexpr float length = 110.0f;
    static inline const juce::Point<float> pivotOffset { 1.5f, 55.0f };

    static juce::Point<float> pivot()
    {
        return { bounds.getX() + bounds.getWidth() * 0.5f + 0.5f + pivotOffset.x,
                 bounds.getBottom() + 0.5f + pivotOffset.y };
    }

    // Needle angle in radians, clockwise from straight up.
    static float angle (double value)
    {
        return (float) ((value - 0.5) * juce::MathConstants<double>::pi * sweepDegrees / 180.0);
    }

    // The engine's needle value is linear in level, 0.7 meaning 0 dB.
    static double valueForDecibels (double dB) { return 0.7 * std::pow (10.0, dB / 20.0); }
};

// Maker's logo on the faceplate; the editor puts an invisible about button here.
inline const juce::Rectangle<float> logoArea { 1144.0f, 9.0f, 121.0f, 58.0f };

// About panel: the version label is placed 115 units from the right and the top.
constexpr float aboutVersionInset = 115.0f;

// Bottom bar furniture (frames of the picture, in design units).
inline const juce::Rectangle<int> bannerBounds { 2, 242, 171, 27 };
inline const juce::Rectangle<int> settingsBounds { 1234, 241, 23, 27 };

struct ScaleMark
{
    double value;
    juce::String label;         // empty for a minor tick
};

// Scale marks as the parameter texts read them: the gain taper runs through
// nine equal segments (-144 to -48 dB, then 6 dB steps to 0 dB), attack and
// release read 1 to 7, the sidechain high-pass has six segments between its
// seven corner frequencies, and mix reads 0 to 100 %.
inline std::vector<ScaleMark> scaleMarks (ScaleKind kind)
{
    const juce::String minus (juce::CharPointer_UTF8 ("\xe2\x88\x92"));
    std::vector<ScaleMark> marks;

    auto addSegments = [&] (const std::vector<juce::String>& labels)
    {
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
} // namespace QLM::Artwork
