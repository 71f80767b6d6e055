#pragma once

// The Standalone program's icon for the desktop's menus: the faceplate's VU meter
// in a rounded square, drawn from paths so that the same shapes give every
// bitmap size of the hicolor theme and the scalable SVG.

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace QLM::Artwork
{
/** The icon's name in the icon theme: the program's application ID. */
constexpr const char* desktopIconName = "com.quillmere.plovex";

/** The bitmap sizes the icon theme gets, in pixels. */
constexpr int desktopIconSizes[] = { 16, 22, 24, 32, 48, 64, 128, 256 };

/** One painted shape of the icon, in a 256-unit square, bottom layer first. */
struct IconLayer
{
    juce::Path shape;
    juce::ColourGradient fill;
};

/** The icon's layers for a bitmap of `pixels` a side, or for the scalable icon
    (0). Below 48 pixels the scale's tick marks are left out, since they would blur
    into the arc, and the scale and needle are drawn at least a pixel wide. */
std::vector<IconLayer> desktopIconLayers (int pixels);

/** The icon as a square picture of `pixels` a side. */
juce::Image renderDesktopIcon (int pixels);

/** The scalable icon's layers as an SVG document. */
juce::String desktopIconSvg();

/** An icon theme file: its path below the theme's root folder and its bytes. */
struct IconFile
{
    juce::String path;          // e.g. "hicolor/48x48/apps/com.quillmere.plovex.png"
    juce::MemoryBlock bytes;
};

/** Every icon file: a PNG per size and the scalable SVG. */
std::vector<IconFile> desktopIconFiles();
} // namespace QLM::Artwork
