/*
 * Draws the desktop icon as a list of filled shapes and delivers it as PNG bitmaps and one SVG.
 * desktopIconLayers builds that list once per output, back to front, and is the only place where
 * the picture is composed; renderDesktopIcon paints the list and desktopIconSvg writes it out as
 * text. Each layer is a closed outline with a gradient, even for lines and flat colours, so both
 * outputs need to handle just one kind of layer. desktopIconFiles ties them together and returns
 * paths with bytes, writing nothing to disk.
 */
#include "DesktopIcon.h"

namespace QLM::Artwork
{
namespace
{
using juce::Colour;
using juce::ColourGradient;
using juce::Path;
using juce::Point;
using juce::Rectangle;

// Side of the square that all shapes are laid out in. The SVG header spells out the same 256 in
// its width, height and viewBox, so change them together.
constexpr float iconUnits = 256.0f;

// The meter's geometry: the needle turns about a pivot below the face, as on the faceplate.
const Point<float> pivot { 128.0f, 214.0f };
// The ticks reach 15 units further out, to radius 133. At 36 degrees that is 78 units to either
// side of the pivot, x 50 to 206, which still fits the face's 42 to 214.
constexpr float scaleRadius = 118.0f;
constexpr float scaleStartDegrees = -36.0f, scaleEndDegrees = 36.0f, redZoneDegrees = 12.0f;
constexpr float needleDegrees = -22.0f;

const Colour faceInk { 0xff1d1a16 }, faceRed { 0xffc0221a };

// Degrees count clockwise from straight up, so negative angles lie to the left. The cosine is
// subtracted because y grows downwards: polar (118, 0) is (128, 96), the top of the scale.
Point<float> polar (float radius, float degrees)
{
    const auto angle = juce::degreesToRadians (degrees);
    return { pivot.x + radius * std::sin (angle), pivot.y - radius * std::cos (angle) };
}

ColourGradient vertical (Colour top, Colour bottom, Rectangle<float> area)
{
    return ColourGradient (top, area.getX(), area.getY(), bottom, area.getX(), area.getBottom(), false);
}

// A flat colour as a gradient with equal ends, so that it fits in a layer; isSolid recognises it
// again for the SVG.
ColourGradient solid (Colour colour)
{
    return ColourGradient (colour, 0.0f, 0.0f, colour, 0.0f, iconUnits, false);
}

Path roundedBox (Rectangle<float> area, float corner)
{
    Path p;
    p.addRoundedRectangle (area, corner);
    return p;
}

// JUCE's arc angles also run clockwise from the top, so they agree with polar. The butt ends let
// two arcs meet at a shared angle without one running into the other.
Path arc (float fromDegrees, float toDegrees, float width)
{
    Path centreLine;
    centreLine.addCentredArc (pivot.x, pivot.y, scaleRadius, scaleRadius, 0.0f,
                              juce::degreesToRadians (fromDegrees), juce::degreesToRadians (toDegrees), true);
    Path outline;
    juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::butt).createStrokedPath (outline, centreLine);
    return outline;
}

// The rounded ends reach half the width beyond both points.
Path line (Point<float> from, Point<float> to, float width)
{
    Path centreLine;
    centreLine.startNewSubPath (from);
    centreLine.lineTo (to);
    Path outline;
    juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (outline, centreLine);
    return outline;
}

Path disc (Point<float> centre, float radius)
{
    Path p;
    p.addEllipse (Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre));
    return p;
}

ColourGradient lamp (Point<float> centre, float radius, Colour lit, Colour edge)
{
    return ColourGradient (lit, centre.x - radius * 0.3f, centre.y - radius * 0.35f, edge, centre.x + radius, centre.y + radius, true);
}

// SVG numbers: at most three decimals, no trailing zeros, never "-0".
juce::String number (float value)
{
    auto text = juce::String (std::round (value * 1000.0f) / 1000.0f, 3);
    // Zeros may go only after a decimal point, or "100" would shrink to "1". "10.000" becomes
    // "10." and then "10"; "0.500" becomes "0.5".
    if (text.containsChar ('.'))
        text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    return text == "-0" ? juce::String ("0") : text;
}

// Gives #rrggbb without alpha. svgGradient adds opacity for its stops, but a solid fill carries
// none, so solid layers must be opaque.
juce::String svgColour (Colour colour)
{
    return "#" + colour.toDisplayString (false).toLowerCase();
}

juce::String svgPathData (const Path& path)
{
    juce::StringArray parts;
    const auto point = [] (float x, float y) { return number (x) + " " + number (y); };

    for (Path::Iterator it (path); it.next();)
    {
        switch (it.elementType)
        {
            case Path::Iterator::startNewSubPath: parts.add ("M" + point (it.x1, it.y1)); break;
            case Path::Iterator::lineTo: parts.add ("L" + point (it.x1, it.y1)); break;
            case Path::Iterator::quadraticTo: parts.add ("Q" + point (it.x1, it.y1) + " " + point (it.x2, it.y2)); break;
            case Path::Iterator::cubicTo:
                parts.add ("C" + point (it.x1, it.y1) + " " + point (it.x2, it.y2) + " " + point (it.x3, it.y3));
                break;
            case Path::Iterator::closePath: parts.add ("Z"); break;
        }
    }

    // No separator is needed, since each command's letter ends the number before it.
    return parts.joinIntoString ("");
}

juce::String svgGradient (const ColourGradient& fill, const juce::String& id)
{
    juce::String stops;
    for (int i = 0; i < fill.getNumColours(); ++i)
    {
        const auto colour = fill.getColour (i);
        stops << "<stop offset=\"" << number ((float) fill.getColourPosition (i)) << "\" stop-color=\"" << svgColour (colour) << "\"";
        if (! colour.isOpaque())
            stops << " stop-opacity=\"" << number (colour.getFloatAlpha()) << "\"";
        stops << "/>";
    }

    // Coordinates are in the icon's units, not fractions of the shape's box. For a radial fill,
    // point1 is the centre and the distance to point2 the radius, as JUCE paints it.
    const auto p1 = fill.point1, p2 = fill.point2;
    if (fill.isRadial)
        return "<radialGradient id=\"" + id + "\" gradientUnits=\"userSpaceOnUse\" cx=\"" + number (p1.x) + "\" cy=\"" + number (p1.y)
               + "\" r=\"" + number (p1.getDistanceFrom (p2)) + "\">" + stops + "</radialGradient>";

    return "<linearGradient id=\"" + id + "\" gradientUnits=\"userSpaceOnUse\" x1=\"" + number (p1.x) + "\" y1=\"" + number (p1.y)
           + "\" x2=\"" + number (p2.x) + "\" y2=\"" + number (p2.y) + "\">" + stops + "</linearGradient>";
}

bool isSolid (const ColourGradient& fill)
{
    for (int i = 1; i < fill.getNumColours(); ++i)
        if (fill.getColour (i) != fill.getColour (0))
            return false;
    return true;
}
} // namespace

// Pass the bitmap's side in pixels, or 0 for the vector version, which keeps the ticks and the
// nominal line widths. The order of the add calls is the painting order: later layers cover
// earlier ones.
std::vector<IconLayer> desktopIconLayers (int pixels)
{
    // Small bitmaps get no ticks, and lines at least a little over a pixel wide.
    const bool withTicks = pixels == 0 || pixels >= 48;
    // Widths are in icon units, so a pixel is 256 / pixels of them. At 16 pixels the minimum is
    // 17.6 units and replaces the scale's 6; at 48 it is about 5.9, and the 6 stands.
    const auto atLeastAPixel = [&] (float width) { return pixels == 0 ? width : std::max (width, 1.1f * iconUnits / (float) pixels); };

    std::vector<IconLayer> layers;
    const auto add = [&] (Path shape, ColourGradient fill) { layers.push_back ({ std::move (shape), std::move (fill) }); };

    // The anodised plate, and the meter's chromed bezel standing on it.
    const Rectangle<float> plate { 12.0f, 12.0f, 232.0f, 232.0f };
    add (roundedBox (plate, 44.0f), vertical (Colour (0xff45484d), Colour (0xff1c1e21), plate));
    const Rectangle<float> bezel { 32.0f, 44.0f, 192.0f, 124.0f };
    add (roundedBox (bezel, 18.0f), vertical (Colour (0xff8d9196), Colour (0xff1a1b1d), bezel));

    // The cream face, its scale with the red zone, and the needle rising from below it.
    const Rectangle<float> face { 42.0f, 54.0f, 172.0f, 104.0f };
    add (roundedBox (face, 10.0f), vertical (Colour (0xfff8ebc4), Colour (0xffdcc083), face));
    const auto scaleWidth = atLeastAPixel (6.0f);
    add (arc (scaleStartDegrees, redZoneDegrees, scaleWidth), solid (faceInk));
    // Twice as wide about the same radius, so the red zone sticks out on both sides of the dark
    // scale.
    add (arc (redZoneDegrees, scaleEndDegrees, 2.0f * scaleWidth), solid (faceRed));

    if (withTicks)
        for (int tick = 0; tick <= 6; ++tick)
        {
            // Seven ticks, 12 degrees apart from -36 to 36. The fifth falls exactly on 12, where
            // the red zone starts, and stays dark because the test is strict; the last two are
            // red.
            const auto degrees = scaleStartDegrees + (float) tick * (scaleEndDegrees - scaleStartDegrees) / 6.0f;
            add (line (polar (scaleRadius + 4.0f, degrees), polar (scaleRadius + 15.0f, degrees), 4.0f),
                 solid (degrees > redZoneDegrees ? faceRed : faceInk));
        }

    // Distance along the slanted needle from the pivot to the face's bottom edge, plus 2 to start
    // just inside it: 56 / cos 22 is about 60.4, so the start is at 62.4, or y 156.1 against the
    // edge's 158.
    const auto needleStart = (pivot.y - face.getBottom()) / std::cos (juce::degreesToRadians (needleDegrees)) + 2.0f;
    add (line (polar (needleStart, needleDegrees), polar (scaleRadius + 8.0f, needleDegrees), atLeastAPixel (5.0f)), solid (faceInk));

    // Below the meter: the power lamp, a knob and an amber switch, as on the faceplate.
    const Point<float> power { 66.0f, 200.0f }, knob { 128.0f, 200.0f }, amber { 190.0f, 200.0f };
    add (disc (power, 13.0f), lamp (power, 13.0f, Colour (0xffff6a52), Colour (0xffb51c10)));
    add (disc (amber, 13.0f), lamp (amber, 13.0f, Colour (0xffffc458), Colour (0xffd8700f)));
    // The gradient's ends lie 22.6 units from the knob's centre, just outside its radius of 22, so
    // the shading spans the whole disc from upper left to lower right.
    add (disc (knob, 22.0f), ColourGradient (Colour (0xff6a6c70), knob.x - 16.0f, knob.y - 16.0f,
                                             Colour (0xff0e0e0f), knob.x + 16.0f, knob.y + 16.0f, false));
    const auto pointer = juce::degreesToRadians (-45.0f);
    add (line (knob, knob + Point<float> (std::sin (pointer), -std::cos (pointer)) * 16.0f, 5.0f), solid (Colour (0xfff4efe4)));

    return layers;
}

// Needs a size above 0, because 0 means the vector version to desktopIconLayers. The image starts
// out transparent and stays so outside the plate's rounded corners.
juce::Image renderDesktopIcon (int pixels)
{
    juce::Image image (juce::Image::ARGB, pixels, pixels, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale ((float) pixels / iconUnits));

    for (const auto& layer : desktopIconLayers (pixels))
    {
        g.setGradientFill (layer.fill);
        g.fillPath (layer.shape);
    }

    return image;
}

juce::String desktopIconSvg()
{
    // Gathered separately because the gradients go into the defs block ahead of the shapes, while
    // one pass over the layers yields both.
    juce::String definitions, shapes;
    int gradients = 0;

    for (const auto& layer : desktopIconLayers (0))
    {
        juce::String fill;
        if (isSolid (layer.fill))
        {
            fill = svgColour (layer.fill.getColour (0));
        }
        else
        {
            const auto id = "fill" + juce::String (++gradients);
            definitions << "    " << svgGradient (layer.fill, id) << "\n";
            fill = "url(#" + id + ")";
        }

        // Nonzero winding is SVG's default, so only the even-odd rule has to be written.
        shapes << "  <path fill=\"" << fill << "\"" << (layer.shape.isUsingNonZeroWinding() ? "" : " fill-rule=\"evenodd\"")
               << " d=\"" << svgPathData (layer.shape) << "\"/>\n";
    }

    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 256 256\">\n"
           "  <title>Plovex</title>\n"
           "  <defs>\n"
           + definitions + "  </defs>\n" + shapes + "</svg>\n";
}

// Paths are relative and follow the icon theme layout, for example hicolor/48x48/apps for a
// 48-pixel bitmap; the SVG comes last, under scalable.
std::vector<IconFile> desktopIconFiles()
{
    std::vector<IconFile> files;
    const juce::String name (desktopIconName);

    for (const auto pixels : desktopIconSizes)
    {
        juce::MemoryOutputStream png;
        juce::PNGImageFormat().writeImageToStream (renderDesktopIcon (pixels), png);
        const auto size = juce::String (pixels) + "x" + juce::String (pixels);
        files.push_back ({ "hicolor/" + size + "/apps/" + name + ".png", png.getMemoryBlock() });
    }

    const auto svg = desktopIconSvg();
    // The byte count leaves out the string's terminating null, so the file ends with the closing
    // tag's newline.
    files.push_back ({ "hicolor/scalable/apps/" + name + ".svg", juce::MemoryBlock (svg.toRawUTF8(), svg.getNumBytesAsUTF8()) });
    return files;
}
} // namespace QLM::Artwork
