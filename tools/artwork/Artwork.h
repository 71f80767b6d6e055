#pragma once

// The Plovex artwork: every picture the plug-in embeds, drawn from code with
// JUCE's software renderer and the Source Sans Pro fonts, so that the same
// program and fonts always give the same pixels.

#include "product/PlovexLayout.h"

#include <functional>

namespace QLM::Artwork
{
// The window's one layout, which the editor places its controls from.
using namespace QLM::Plovex::Layout;

inline const std::vector<KnobPlacement>& knobPlacements() { return knobs(); }
inline const std::vector<TogglePlacement>& togglePlacements() { return toggles(); }

/** A picture's file as embedded: "KnobInput" is KnobInput.png. */
inline juce::String pictureFile (const char* picture) { return juce::String (picture) + ".png"; }

struct Fonts
{
    juce::Typeface::Ptr regular, semibold, bold;

    // Loads the three weights from the font folder that scripts/fetch-fonts.sh
    // fills. Returns an error text, empty on success.
    juce::String load (const juce::File& folder);

    juce::Font regularAt (float height, float kerning = 0.0f) const { return make (regular, height, kerning); }
    juce::Font semiboldAt (float height, float kerning = 0.0f) const { return make (semibold, height, kerning); }
    juce::Font boldAt (float height, float kerning = 0.0f) const { return make (bold, height, kerning); }

private:
    static juce::Font make (const juce::Typeface::Ptr& face, float height, float kerning);
};

struct Picture
{
    juce::String fileName;      // as embedded, e.g. "KnobInput.png"
    juce::String set;           // "plugin" or "common": the resource set it belongs to
    juce::Image image;
    int columns = 1;
    int rows = 1;
};

using Progress = std::function<void (const juce::String&)>;

juce::Image renderBackground (const Fonts&);
juce::Image renderAbout (const Fonts&);
juce::Image renderKnobStrip (const KnobPlacement&, const Progress&);
juce::Image renderToggle (const TogglePlacement&, const Fonts&);
juce::Image renderBanner (const Fonts&);
juce::Image renderSettingsButton();
juce::Image renderCompareSwitch (const Fonts&);
juce::Image renderCopyButton (const Fonts&);
juce::Image renderPresetField();

// Every picture, in the order the resource sets list them.
std::vector<Picture> renderAll (const Fonts&, const Progress&);

// Control states shown in a preview sheet.
struct PreviewState
{
    std::vector<double> knobValues;      // one per knobPlacements() entry
    std::vector<bool> toggleOn;          // one per togglePlacements() entry
    double needleValue = 0.7;
    bool showAbout = false;

    static PreviewState defaults();
    static PreviewState alternate();
};

// The window as the editor will show it (picture area and bottom bar) with every
// control drawn from its picture at its rectangle, at the given scale (1 or 2).
juce::Image renderPreview (const std::vector<Picture>&, const PreviewState&, const Fonts&, int scale);
} // namespace QLM::Artwork
