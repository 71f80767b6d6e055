/*
 * Draws the pictures of a compressor's interface with JUCE's software renderer: faceplate, knob
 * film strips, lit buttons, about page and bottom-bar controls. Fonts::load has to succeed before
 * anything is rendered, because the lettering is turned into shapes from the faces it loads.
 * renderAll then runs the render functions and returns each image with its file name and frame
 * layout, and renderPreview looks those images up by name and assembles them into a picture of the
 * whole window. Drawing is done in design units that DesignGraphics scales to pixels, while the
 * grain, the knob caps and the copying of frames work on pixels directly. Positions come largely
 * from shared placement tables, so moving a control there moves its scale or legend on the
 * faceplate too.
 */
#include "Artwork.h"

#include <cmath>

namespace QLM::Artwork
{
namespace
{
using juce::Colour;
using juce::Graphics;
using juce::Path;
using juce::Point;
using juce::Rectangle;

constexpr float pi = juce::MathConstants<float>::pi;

// Palette of the faceplate.
const Colour ink { 0xffebe3cd };          // cream lettering
const Colour inkDim { 0xffb9b09a };       // secondary lettering
const Colour amberLamp { 0xffffb43c };
const Colour redLamp { 0xffff4f3a };

// Angles are in radians, zero pointing up and growing clockwise, because y grows downwards: radius
// 10 at angle 0 lands 10 above the centre, and at pi/2 it lands 10 to the right. This is also the
// convention of JUCE's addCentredArc, so ticks placed here meet arcs drawn there.
Point<float> polar (Point<float> centre, float radius, float angle)
{
    return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
}

// Deterministic value noise in -1 ... 1.
float hashNoise (juce::uint32 n)
{
    // The mixing relies on unsigned arithmetic wrapping round on overflow, so n has to stay an
    // unsigned type; with a signed one the overflow would be undefined.
    n = (n << 13) ^ n;
    n = n * (n * n * 15731u + 789221u) + 1376312589u;
    // The mask keeps 31 bits, so the quotient runs from 0 to 2 and the result from 1 down to -1.
    return 1.0f - (float) (n & 0x7fffffffu) / 1073741824.0f;
}

// Sizes here are pixels, not design units. The image starts fully transparent, and the software
// type is asked for by name because JUCE would otherwise pick the platform's native image type.
juce::Image newImage (int width, int height)
{
    return juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
}

// A graphics context on `image` whose user space is design units.
struct DesignGraphics
{
    // Keeps a drawing context on the caller's image, so the image has to outlive it. Code that
    // touches pixels directly, such as brushRows, is run outside the scope of one of these.
    explicit DesignGraphics (juce::Image& image) : g (image)
    {
        g.addTransform (juce::AffineTransform::scale ((float) pixelScale));
        g.setImageResamplingQuality (Graphics::highResamplingQuality);
    }
    Graphics g;
};

// Blurred shadow or glow of a path, rendered at full pixel resolution.
void shadowForPath (Graphics& g, const Path& path, Colour colour, float radius, Point<float> offset = {})
{
    // The saved state brings the design-unit scale back once the shadow is drawn.
    Graphics::ScopedSaveState state (g);
    // Cancels the scale set by DesignGraphics, so the caller's context must carry that scale.
    // DropShadow takes its radius and offset as whole numbers; scaling the path first and rounding
    // afterwards keeps fractions of a design unit, so at a scale of 2 a radius of 1.5 becomes 3
    // pixels.
    g.addTransform (juce::AffineTransform::scale (1.0f / (float) pixelScale));
    Path scaled (path);
    scaled.applyTransform (juce::AffineTransform::scale ((float) pixelScale));
    juce::DropShadow (colour, juce::roundToInt (radius * (float) pixelScale),
                      (offset * (float) pixelScale).roundToInt())
        .drawForPath (g, scaled);
}

Path textPath (const juce::Font& font, const juce::String& text, Rectangle<float> box,
               juce::Justification justification)
{
    juce::GlyphArrangement glyphs;
    // One line at most and a minimum horizontal scale of 1 mean that lettering is never squeezed:
    // a line too long for its box is cut short with dots. Boxes therefore need some slack over the
    // measured width of their text.
    glyphs.addFittedText (font, text, box.getX(), box.getY(), box.getWidth(), box.getHeight(),
                          justification, 1, 1.0f);
    Path p;
    glyphs.createPath (p);
    return p;
}

// Lettering printed on the panel: a faint dark edge below makes it read as
// screen print on anodised metal.
void printText (Graphics& g, const juce::Font& font, const juce::String& text, Rectangle<float> box,
                Colour colour = ink, juce::Justification justification = juce::Justification::centred)
{
    // The same outline is filled twice, first in translucent black 0.6 units lower and then in the
    // colour, so the order matters: the other way round the shadow would darken the letters.
    const auto p = textPath (font, text, box, justification);
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.fillPath (p, juce::AffineTransform::translation (0.0f, 0.6f));
    g.setColour (colour);
    g.fillPath (p);
}

void printTextAt (Graphics& g, const juce::Font& font, const juce::String& text, Point<float> centre,
                  Colour colour = ink)
{
    // The 4 spare units stop textPath from shortening a text whose box would otherwise match its
    // measured width exactly.
    const auto width = font.getStringWidthFloat (text) + 4.0f;
    const auto height = font.getHeight();
    printText (g, font, text, Rectangle<float> (width, height).withCentre (centre), colour);
}

// Distance from the centre of a w x h box to its edge in the direction `angle`.
float boxReach (float width, float height, float angle)
{
    // The ray from the centre leaves the box through whichever pair of sides it meets first. For a
    // box 20 wide and 10 high the result is 5 straight up, 10 straight right, and about 7.07 at 45
    // degrees, where the height is met before the width at 14.14.
    const auto s = std::abs (std::sin (angle)), c = std::abs (std::cos (angle));
    // A ray parallel to a pair of sides never meets them; the large number stands in for that
    // distance, avoids a division by nearly zero, and loses to the other one in std::min.
    const auto byWidth = s > 1.0e-4f ? width * 0.5f / s : 1.0e9f;
    const auto byHeight = c > 1.0e-4f ? height * 0.5f / c : 1.0e9f;
    return std::min (byWidth, byHeight);
}

//==============================================================================
// Knob geometry, shared by the film strips and the scales on the faceplate.
struct KnobGeometry
{
    float body;             // radius of the fluted skirt
    // Radii from the knob's centre. A tick starts at tickInner and ends at majorOuter if it has a
    // label, at minorOuter if not.
    float tickInner, majorOuter, minorOuter;
    // labelGap separates the end of a labelled tick from its label, and labelHeight is the font
    // height of the label.
    float labelGap, labelHeight;
    // Has to be a whole number, otherwise the wave that drawKnobSkirt cuts into the edge would not
    // meet itself after a full turn.
    int flutes;
};

// Both drawKnobScale and renderKnobStrip take their sizes from here, which keeps the printed ticks
// clear of the skirt that is later laid over the faceplate. Knobs whose bounds are 150 units or
// more wide get the large set.
KnobGeometry geometryFor (const KnobPlacement& knob)
{
    // The values fill KnobGeometry in the order its fields are declared, so reordering the fields
    // would silently swap sizes. Here the skirt ends at 45, ticks start at 50.5, and labelled ones
    // end at 57.5.
    if (knob.bounds.getWidth() >= 150)
        return { 45.0f, 50.5f, 57.5f, 55.0f, 2.5f, 10.5f, 30 };
    return { 28.0f, 32.0f, 37.0f, 35.0f, 2.0f, 8.8f, 24 };
}

// Draws what stays still around a knob: well, ticks, labels, unit and title. The knob itself comes
// from the film strip, and both turn values into angles with knobAngle, so the pointer meets the
// printed marks.
void drawKnobScale (Graphics& g, const Fonts& fonts, const KnobPlacement& knob)
{
    const auto geo = geometryFor (knob);
    const auto centre = knob.bounds.toFloat().getCentre();

    // The knob sits in a shallow dark well.
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    // The well is 5 units wider than the skirt, which leaves a dark ring of 2.5 units showing
    // round it.
    g.fillEllipse (Rectangle<float> (geo.body * 2.0f + 5.0f, geo.body * 2.0f + 5.0f).withCentre (centre));

    Path arc;
    arc.addCentredArc (centre.x, centre.y, geo.tickInner, geo.tickInner, 0.0f,
                       (float) knobAngle (0.0), (float) knobAngle (1.0), true);
    g.setColour (inkDim);
    g.strokePath (arc, juce::PathStrokeType (0.6f));

    const auto font = fonts.semiboldAt (geo.labelHeight);
    for (const auto& mark : scaleMarks (knob.scale))
    {
        const auto angle = (float) knobAngle (mark.value);
        // A mark counts as major simply by having a label, which decides the length, weight and
        // colour of its tick.
        const bool major = mark.label.isNotEmpty();
        const auto outer = major ? geo.majorOuter : geo.minorOuter;
        g.setColour (major ? ink : inkDim);
        g.drawLine (juce::Line<float> (polar (centre, geo.tickInner, angle), polar (centre, outer, angle)),
                    major ? 1.3f : 0.8f);

        if (major)
        {
            const auto width = font.getStringWidthFloat (mark.label);
            const auto height = geo.labelHeight * 0.72f;        // cap height of the figures
            // Adding boxReach to the centre distance puts the near edge of the label the same gap
            // beyond the tick in any direction, however wide the text. On a large knob a label
            // straight up has a height of 10.5 * 0.72 = 7.56, so its centre lies at 57.5 + 2.5 +
            // 3.78 = 63.78.
            const auto reach = geo.majorOuter + geo.labelGap + boxReach (width, height, angle);
            auto pos = polar (centre, reach, angle);
            pos.y += geo.labelHeight * 0.04f;
            printTextAt (g, font, mark.label, pos);
        }
    }

    const auto big = knob.bounds.getWidth() >= 150;
    // A knob with an empty unit gets no line here. On a large knob the unit is centred 45 + 10.5 =
    // 55.5 units below the knob's centre.
    if (juce::String (knob.unit).isNotEmpty())
        printTextAt (g, fonts.semiboldAt (big ? 9.0f : 7.5f, 0.05f), knob.unit,
                     { centre.x, centre.y + geo.body + (big ? 10.5f : 8.0f) }, inkDim);

    // The title hangs from the bottom of the knob's bounds rather than from the skirt, so changing
    // the height of the bounds moves it.
    const auto titleY = big ? (float) knob.bounds.getBottom() + 4.0f : (float) knob.bounds.getBottom() + 9.0f;
    printTextAt (g, fonts.boldAt (big ? 13.0f : 10.5f, 0.16f), knob.title, { centre.x, titleY });
}

//==============================================================================
void brushRows (juce::Image& image, juce::uint32 seed, float amount)
{
    // Gives access to the raw pixels, so the rows below are pixel rows and the grain gets finer as
    // pixelScale grows.
    juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    for (int y = 0; y < data.height; ++y)
    {
        // One brightness factor for a whole row gives horizontal streaks. The second term changes
        // only every third row and adds broader bands; the weights sum to 1, so an amount of 0.05
        // keeps the factor between 0.95 and 1.05. The same seed gives the same grain on each run.
        const auto n = 1.0f + amount * (0.7f * hashNoise (seed + (juce::uint32) y)
                                        + 0.3f * hashNoise (seed + 7919u + (juce::uint32) (y / 3)));
        for (int x = 0; x < data.width; ++x)
        {
            auto c = data.getPixelColour (x, y);
            // The factor can exceed 1, so bright channels are limited before they are put back.
            // Alpha is left as it was.
            data.setPixelColour (x, y, Colour::fromFloatRGBA (juce::jlimit (0.0f, 1.0f, c.getFloatRed() * n),
                                                              juce::jlimit (0.0f, 1.0f, c.getFloatGreen() * n),
                                                              juce::jlimit (0.0f, 1.0f, c.getFloatBlue() * n),
                                                              c.getFloatAlpha()));
        }
    }
}

// The angle turns only the slot, clockwise from upright; the shading of the head stays the same,
// so the screws appear lit from one side.
void drawScrew (Graphics& g, Point<float> centre, float angle)
{
    const auto r = 4.2f;
    auto head = Rectangle<float> (r * 2.0f, r * 2.0f).withCentre (centre);
    shadowForPath (g, [&] { Path p; p.addEllipse (head); return p; }(), juce::Colours::black.withAlpha (0.7f), 1.5f, { 0.4f, 0.8f });
    g.setGradientFill (juce::ColourGradient (Colour (0xffc9ccd0), head.getTopLeft(), Colour (0xff55585c), head.getBottomRight(), false));
    g.fillEllipse (head);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.drawEllipse (head, 0.4f);
    // With the origin as its centre, polar gives a plain offset, and adding and subtracting it
    // makes a slot that reaches 4.2 * 0.78, about 3.28 units, either side of the middle.
    const auto d = polar ({}, r * 0.78f, angle);
    g.setColour (Colour (0xff26282b));
    g.drawLine ({ centre - d, centre + d }, 1.1f);
    g.setColour (juce::Colours::white.withAlpha (0.25f));
    g.drawLine ({ centre - d + Point<float> (0.0f, 0.6f), centre + d + Point<float> (0.0f, 0.6f) }, 0.4f);
}

// The highlight is shifted 0.9 units sideways, which suits upright lines such as the section
// dividers. On a level line it would fall along the dark stroke instead of beside it.
void drawEngravedLine (Graphics& g, juce::Line<float> line)
{
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.drawLine (line, 0.9f);
    g.setColour (juce::Colours::white.withAlpha (0.09f));
    g.drawLine ({ line.getStart() + Point<float> (0.9f, 0.0f), line.getEnd() + Point<float> (0.9f, 0.0f) }, 0.6f);
}

// The maker's mark: a quill crossing a ring, drawn as one path.
Path quillMark (Point<float> centre, float radius, float ringWidth)
{
    const auto r = radius;
    Path ring;
    ring.addEllipse (Rectangle<float> (r * 2.0f, r * 2.0f).withCentre (centre));
    Path mark;
    // Turning the ring's stroke into an outline lets ring, feather and nib live in one path, which
    // callers can then fill or blur in a single step.
    juce::PathStrokeType (ringWidth).createStrokedPath (mark, ring);

    // The quill runs from inside the ring out past its lower right, like the tail of a Q.
    const auto at = [&] (float u, float across)
    {
        // The quill has its own axes: along points to the lower right and side to the upper right,
        // both of unit length and measured in ring radii. So u = 1 lies on the ring, and with a
        // radius of 10 the nib's end at 1.42 lies about 10 units right of the centre and 10 below
        // it.
        const auto along = Point<float> (0.7071f, 0.7071f), side = Point<float> (0.7071f, -0.7071f);
        return centre + along * (u * r) + side * (across * r);
    };
    Path feather;
    feather.startNewSubPath (at (-0.55f, 0.0f));
    // The two curves bulge by different amounts, 0.40 and -0.20, so one vane of the feather is
    // fuller than the other.
    feather.quadraticTo (at (0.10f, 0.40f), at (1.12f, 0.0f));
    feather.quadraticTo (at (0.25f, -0.20f), at (-0.55f, 0.0f));
    feather.closeSubPath();
    mark.addPath (feather);

    Path nib;
    // Starts at 1.05, short of the feather's tip at 1.12, so the two overlap and no gap shows
    // between them.
    nib.startNewSubPath (at (1.05f, 0.0f));
    nib.lineTo (at (1.42f, 0.0f));
    Path stroked;
    juce::PathStrokeType (ringWidth * 0.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath (stroked, nib);
    mark.addPath (stroked);
    // The parts overlap where the quill crosses the ring; an even-odd fill would leave holes
    // there.
    mark.setUsingNonZeroWinding (true);
    return mark;
}

// Uses the same dark copy 0.6 units below as printText, so the mark sits on the panel like the
// lettering beside it.
void drawQuillMark (Graphics& g, Point<float> centre, float radius, Colour colour, float ringWidth)
{
    const auto mark = quillMark (centre, radius, ringWidth);
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.fillPath (mark, juce::AffineTransform::translation (0.0f, 0.6f));
    g.setColour (colour);
    g.fillPath (mark);
}

// Paints the meter from back to front: bezel, face, scales, lettering, cover plate, reflection and
// inner shadow. The needle is not part of the picture; renderPreview draws it on top, and both
// place values with Needle::angle, so needle and scale agree.
void drawMeter (Graphics& g, const Fonts& fonts)
{
    const auto pivot = Needle::pivot();
    const auto bezel = meterBezel.toFloat();
    const auto window = meterBezel.reduced (6).toFloat();
    // renderPreview clips the needle to Needle::bounds, so starting the cover plate at the bottom
    // of those bounds makes the needle end exactly at the plate's edge.
    const auto shroudTop = (float) Needle::bounds.getBottom();

    // Bezel: a dark chromed frame standing slightly proud of the panel.
    Path bezelPath;
    bezelPath.addRoundedRectangle (bezel, 7.0f);
    shadowForPath (g, bezelPath, juce::Colours::black.withAlpha (0.75f), 4.0f, { 0.0f, 2.0f });
    juce::ColourGradient chrome (Colour (0xff8d9196), bezel.getX(), bezel.getY(),
                                 Colour (0xff1a1b1d), bezel.getX(), bezel.getBottom(), false);
    chrome.addColour (0.12, Colour (0xff5c6065));
    chrome.addColour (0.55, Colour (0xff2f3134));
    g.setGradientFill (chrome);
    g.fillPath (bezelPath);
    g.setColour (juce::Colours::white.withAlpha (0.28f));
    g.drawRoundedRectangle (bezel.reduced (0.6f), 6.5f, 0.6f);

    // Backlit face.
    Path windowPath;
    windowPath.addRoundedRectangle (window, 3.5f);
    {
        // From here to the end of the block the drawing is confined to the rounded window, so the
        // square fills and the shadows below cannot spill over the bezel.
        Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (windowPath);
        // The last argument makes this a radial gradient: brightest 70 units above the pivot and
        // darkest 135 units away from there.
        juce::ColourGradient face (Colour (0xfff8ebc4), pivot.x, pivot.y - 70.0f,
                                   Colour (0xffcfa95e), pivot.x + 135.0f, pivot.y - 70.0f, true);
        face.addColour (0.45, Colour (0xfff1dca6));
        g.setGradientFill (face);
        g.fillRect (window);

        // Scale arcs.
        const float arcRadius = 100.0f;
        const auto minAngle = Needle::angle (0.0);
        const auto zeroAngle = Needle::angle (Needle::valueForDecibels (0.0));
        const auto maxAngle = Needle::angle (Needle::valueForDecibels (3.0));
        const Colour faceInk (0xff1d1a16), faceRed (0xffc0221a);

        Path redBand;
        // A stroke 4.4 wide centred on radius 102.2 covers 100 to 104.4, so the band stands on the
        // main arc. The butt ends stop it exactly at 0 and +3 dB, where round ones would run past.
        redBand.addCentredArc (pivot.x, pivot.y, arcRadius + 2.2f, arcRadius + 2.2f, 0.0f, zeroAngle, maxAngle, true);
        g.setColour (faceRed);
        g.strokePath (redBand, juce::PathStrokeType (4.4f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

        Path mainArc;
        mainArc.addCentredArc (pivot.x, pivot.y, arcRadius, arcRadius, 0.0f, minAngle, maxAngle, true);
        g.setColour (faceInk);
        g.strokePath (mainArc, juce::PathStrokeType (0.8f));

        struct Mark { double dB; const char* label; };
        // A null label marks a short tick without a number. The values are decibels and unevenly
        // spaced on the dial, because Needle::valueForDecibels decides where each one falls.
        static constexpr Mark marks[] {
            { -20, "20" }, { -15, nullptr }, { -10, "10" }, { -7, "7" }, { -6, nullptr }, { -5, "5" },
            { -4, nullptr }, { -3, "3" }, { -2, "2" }, { -1, "1" }, { 0, "0" }, { 0.5, nullptr },
            { 1, "1" }, { 1.5, nullptr }, { 2, "2" }, { 2.5, nullptr }, { 3, "3" } };
        const auto numberFont = fonts.semiboldAt (9.0f);
        for (const auto& mark : marks)
        {
            const auto angle = Needle::angle (Needle::valueForDecibels (mark.dB));
            const bool major = mark.label != nullptr;
            // Zero itself counts as dark; red begins with the first mark above it.
            const auto colour = mark.dB > 0.0 ? faceRed : faceInk;
            g.setColour (colour);
            g.drawLine ({ polar (pivot, arcRadius, angle), polar (pivot, arcRadius + (major ? 8.5f : 5.5f), angle) },
                        major ? 1.1f : 0.8f);
            if (major)
            {
                auto text = juce::String (mark.label);
                // Marks above zero get a plus sign, while those below are lettered without a sign,
                // as their labels in the table show.
                if (mark.dB > 0.0)
                    text = "+" + text;
                const auto width = numberFont.getStringWidthFloat (text);
                // Labelled ticks end at 108.5 and the number's box starts at 110.5, a gap of 2
                // units in any direction. At the top of the dial the centre of the number would
                // lie at 110.5 + 3.25 = 113.75.
                const auto reach = arcRadius + 10.5f + boxReach (width, 6.5f, angle);
                g.setColour (colour);
                g.setFont (numberFont);
                g.drawText (text, Rectangle<float> (width + 4.0f, 10.0f).withCentre (polar (pivot, reach, angle)),
                            juce::Justification::centred, false);
            }
        }

        // Percent scale inside the arc: 100 % at 0 dB.
        const auto percentFont = fonts.regularAt (6.2f);
        for (int p = 0; p <= 100; p += 10)
        {
            // The 0.7 is written out here instead of being taken from Needle::valueForDecibels
            // (0.0), so the two have to agree if 100 % is to stay under 0 dB. Fifty percent, for
            // example, sits at needle value 0.35.
            const auto angle = Needle::angle (0.7 * p / 100.0);
            const bool major = p % 20 == 0;
            g.setColour (faceInk.withAlpha (0.85f));
            g.drawLine ({ polar (pivot, arcRadius, angle), polar (pivot, arcRadius - (major ? 4.0f : 2.5f), angle) }, 0.6f);
            if (major)
            {
                const auto text = juce::String (p);
                const auto width = percentFont.getStringWidthFloat (text);
                // Works like the decibel numbers but inwards: boxReach is subtracted, so the outer
                // edge of the figure stays 5.5 units inside the arc, and 1.5 units clear of the
                // longer ticks.
                const auto reach = arcRadius - 5.5f - boxReach (width, 4.5f, angle);
                g.setFont (percentFont);
                g.drawText (text, Rectangle<float> (width + 4.0f, 7.0f).withCentre (polar (pivot, reach, angle)),
                            juce::Justification::centred, false);
            }
        }

        g.setColour (faceInk);
        g.setFont (fonts.boldAt (15.0f, 0.08f));
        // The heights of this lettering, and both coordinates of the two signs further down, are
        // fixed design positions. They do not follow if meterBezel is moved.
        g.drawText ("VU", Rectangle<float> (40.0f, 14.0f).withCentre ({ pivot.x, 103.0f }), juce::Justification::centred, false);
        g.setFont (fonts.semiboldAt (5.8f, 0.2f));
        g.setColour (faceInk.withAlpha (0.8f));
        g.drawText ("QUILLMERE", Rectangle<float> (60.0f, 7.0f).withCentre ({ pivot.x, 115.0f }), juce::Justification::centred, false);
        g.setFont (fonts.boldAt (11.0f));
        // juce::String does not read a plain char literal as UTF-8, so text beyond ASCII is passed
        // through CharPointer_UTF8.
        g.drawText (juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92")), Rectangle<float> (12.0f, 12.0f).withCentre ({ 920.0f, 114.0f }), juce::Justification::centred, false);
        g.setColour (faceRed);
        g.drawText ("+", Rectangle<float> (12.0f, 12.0f).withCentre ({ 1079.0f, 114.0f }), juce::Justification::centred, false);

        // The movement's cover plate hides the pivot; the needle disappears behind it.
        const Rectangle<float> shroud { window.getX(), shroudTop, window.getWidth(), window.getBottom() - shroudTop };
        // The negative offset throws the shadow upwards onto the face, so the plate seems to lie
        // above it. The plate is painted after the scales and covers whatever reaches below its
        // edge.
        shadowForPath (g, [&] { Path p; p.addRectangle (shroud); return p; }(), juce::Colours::black.withAlpha (0.45f), 3.0f, { 0.0f, -1.5f });
        g.setGradientFill (juce::ColourGradient (Colour (0xff2a2b2d), 0.0f, shroud.getY(), Colour (0xff0c0c0d), 0.0f, shroud.getBottom(), false));
        g.fillRect (shroud);
        g.setColour (juce::Colours::white.withAlpha (0.18f));
        g.drawLine (shroud.getX(), shroud.getY() + 0.4f, shroud.getRight(), shroud.getY() + 0.4f, 0.5f);

        // Glass: a soft reflection across the upper part and a shadow under the bezel lip.
        juce::ColourGradient glass (juce::Colours::white.withAlpha (0.16f), window.getX(), window.getY(),
                                    juce::Colours::white.withAlpha (0.0f), window.getX() + 60.0f, window.getY() + 70.0f, false);
        g.setGradientFill (glass);
        Path sheen;
        sheen.startNewSubPath (window.getX(), window.getY());
        sheen.lineTo (window.getX() + 120.0f, window.getY());
        sheen.lineTo (window.getX(), window.getY() + 60.0f);
        sheen.closeSubPath();
        g.fillPath (sheen);
        Path lip;
        lip.addRectangle (window.expanded (6.0f));
        lip.addRoundedRectangle (window, 3.5f);
        // With even-odd filling, the rectangle and the rounded window inside it make a frame with
        // a hole. Only the shadow of that frame is drawn, and the clip hides the part outside the
        // window, so what remains is a soft dark edge inside it.
        lip.setUsingNonZeroWinding (false);
        shadowForPath (g, lip, juce::Colours::black.withAlpha (0.6f), 3.0f, { 0.0f, 1.2f });
    }
    g.setColour (juce::Colours::black.withAlpha (0.8f));
    // Drawn after the clip is lifted, so that the full width of the stroke shows on both sides of
    // the window's edge.
    g.drawRoundedRectangle (window, 3.5f, 0.8f);
}

// Everything is placed relative to the corner of logoArea, so the mark and its three lines move
// together. The boxes have fixed sizes, and textPath would shorten a line that outgrew its box.
void drawLogo (Graphics& g, const Fonts& fonts)
{
    const auto area = logoArea.toFloat();
    drawQuillMark (g, { area.getX() + 14.0f, area.getY() + 19.0f }, 10.0f, ink, 1.4f);
    printText (g, fonts.boldAt (12.0f, 0.22f), "QUILLMERE",
               { area.getX() + 28.0f, area.getY() + 11.0f, 92.0f, 16.0f }, ink, juce::Justification::centredLeft);
    printText (g, fonts.boldAt (25.0f, 0.18f), "PLOVEX",
               { area.getX() + 4.0f, area.getY() + 29.0f, 116.0f, 24.0f }, ink, juce::Justification::centred);
    printText (g, fonts.semiboldAt (7.2f, 0.3f), "FET  COMPRESSOR",
               { area.getX() + 4.0f, area.getY() + 50.0f, 116.0f, 8.0f }, inkDim, juce::Justification::centred);
}
} // namespace

//==============================================================================
juce::Font Fonts::make (const juce::Typeface::Ptr& face, float height, float kerning)
{
    juce::Font font (face);
    font.setHeight (height);
    // JUCE takes the extra spacing as a proportion of the font height: 0.14 on a font 9 high adds
    // 1.26 units after each letter. The same factor therefore keeps its look at other sizes.
    font.setExtraKerningFactor (kerning);
    return font;
}

// Returns an empty string on success and a message for the user otherwise, so callers have to test
// the text rather than a flag.
juce::String Fonts::load (const juce::File& folder)
{
    auto loadOne = [&] (const char* name, juce::Typeface::Ptr& into) -> juce::String
    {
        const auto file = folder.getChildFile (name);
        juce::MemoryBlock data;
        // An empty file is reported like one that cannot be read, before its bytes reach the font
        // parser.
        if (! file.loadFileAsData (data) || data.getSize() == 0)
            return "cannot read " + file.getFullPathName() + " (run scripts/fetch-fonts.sh)";
        into = juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
        if (into == nullptr)
            return file.getFullPathName() + " is not a usable font";
        return {};
    };

    // The braces run all three loads before the loop looks at the first result. The first error in
    // this order is returned, and faces that did load stay set even when another failed.
    for (auto error : { loadOne ("source_sans_pro.otf", regular),
                        loadOne ("source_sans_pro_semibold.otf", semibold),
                        loadOne ("source_sans_pro_bold.otf", bold) })
        if (error.isNotEmpty())
            return error;
    return {};
}

//==============================================================================
juce::Image renderBackground (const Fonts& fonts)
{
    // The order of the layers matters: plain metal first, then the grain, then everything printed
    // or mounted on it. Brushing later would streak the lettering, the screws and the meter as
    // well.
    auto image = newImage (designWidth * pixelScale, designHeight * pixelScale);
    {
        DesignGraphics dg (image);
        auto& g = dg.g;
        const Rectangle<float> panel { 0.0f, 0.0f, (float) designWidth, (float) designHeight };
        juce::ColourGradient base (Colour (0xff3b3e42), 0.0f, 0.0f, Colour (0xff1c1e21), 0.0f, (float) designHeight, false);
        base.addColour (0.3, Colour (0xff303337));
        base.addColour (0.75, Colour (0xff26282b));
        g.setGradientFill (base);
        g.fillRect (panel);
    }
    // The block above has ended, so no drawing context is open on the image while its pixels are
    // rewritten.
    brushRows (image, 1337u, 0.05f);

    DesignGraphics dg (image);
    auto& g = dg.g;

    // Edges of the plate: a lit top chamfer and a darker bottom one.
    g.setColour (juce::Colours::white.withAlpha (0.22f));
    g.fillRect (0.0f, 0.0f, (float) designWidth, 1.2f);
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.fillRect (0.0f, (float) designHeight - 1.5f, (float) designWidth, 1.5f);
    g.setColour (juce::Colours::white.withAlpha (0.08f));
    g.fillRect (0.0f, 0.0f, 1.0f, (float) designHeight);
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.fillRect ((float) designWidth - 1.0f, 0.0f, 1.0f, (float) designHeight);

    // Each screw has its own slot angle, so the four do not look like copies of one another.
    for (auto [x, y, a] : { std::tuple (11.0f, 17.0f, 0.5f), std::tuple (11.0f, 223.0f, 1.9f),
                            std::tuple (1269.0f, 17.0f, 2.6f), std::tuple (1269.0f, 223.0f, 0.9f) })
        drawScrew (g, { x, y }, a);

    // Section dividers.
    for (auto x : { 66.0f, 428.0f, 485.0f, 886.0f })
        drawEngravedLine (g, { x, 16.0f, x, 224.0f });

    // Only the printed scales go on the faceplate. The knobs and the buttons are separate pictures
    // laid over it.
    for (const auto& knob : knobPlacements())
        drawKnobScale (g, fonts, knob);

    // Switch and button legends.
    const auto labelFont = fonts.boldAt (9.0f, 0.14f);
    const auto centreX = [] (const char* name)
    {
        // Compares picture names and takes the first match. A name that is not in the table gives
        // 0, which would centre the legend on the left edge, so these strings have to change
        // together with the picture names.
        for (const auto& t : togglePlacements())
            if (pictureFile (t.picture) == name)
                return t.bounds.toFloat().getCentreX();
        return 0.0f;
    };
    printTextAt (g, labelFont, "POWER", { centreX ("Power.png"), 34.0f });
    printTextAt (g, labelFont, "LINK", { centreX ("Link.png"), 111.0f });
    printTextAt (g, labelFont, "EXT SC", { centreX ("ExtSc.png"), 204.0f });
    printTextAt (g, labelFont, "AUTO FAST", { centreX ("AutoFast.png"), 34.0f });
    // One legend serves the several ratio buttons and takes its x from the 4 button, as METER does
    // from the input one.
    printTextAt (g, labelFont, "RATIO", { centreX ("Ratio4.png"), 29.0f });
    printTextAt (g, labelFont, "METER", { centreX ("VUIn.png"), 63.0f });

    drawMeter (g, fonts);
    drawLogo (g, fonts);
    return image;
}

//==============================================================================
namespace
{
// Computes the shade of each pixel from its angle and distance to the centre. Centre and radius
// arrive in design units and are converted to pixels here; pixels outside the disc stay
// transparent, so the skirt shows round the cap.
juce::Image renderKnobCap (int framePixels, Point<float> centre, float radius)
{
    // Spun aluminium: the highlights stay put while the knob turns, so the cap is
    // computed once per pixel and shared by every frame.
    auto cap = newImage (framePixels, framePixels);
    juce::Image::BitmapData data (cap, juce::Image::BitmapData::writeOnly);
    const auto cx = centre.x * (float) pixelScale, cy = centre.y * (float) pixelScale;
    const auto rr = radius * (float) pixelScale;
    for (int y = 0; y < framePixels; ++y)
        for (int x = 0; x < framePixels; ++x)
        {
            // The half moves the sample to the middle of the pixel, which keeps the disc symmetric
            // about its centre.
            const auto dx = (float) x + 0.5f - cx, dy = (float) y + 0.5f - cy;
            const auto dist = std::sqrt (dx * dx + dy * dy);
            // Smooths the edge over one pixel: coverage is 1 at half a pixel inside the radius,
            // 0.5 on it and 0 at half a pixel outside.
            const auto coverage = juce::jlimit (0.0f, 1.0f, rr - dist + 0.5f);
            if (coverage <= 0.0f)
                continue;
            // Swapping the arguments gives the angle the way polar counts it, zero at the top and
            // growing clockwise.
            const auto phi = std::atan2 (dx, -dy);
            // The absolute value gives two opposite highlights, at -0.7 radians and half a turn
            // from there, and the eighth power narrows them. The broad term below has a single
            // peak, so the upper left stays brighter than the lower right.
            const auto sheen = std::pow (std::abs (std::cos (phi + 0.7f)), 8.0f);
            const auto broad = 0.5f + 0.5f * std::cos (phi + 0.75f);
            // The brightest sum is 0.50 + 0.14 + 0.30 = 0.94, and the steps below only darken it,
            // so no colour channel exceeds 1.
            auto level = 0.50f + 0.14f * broad + 0.30f * sheen;
            level *= 1.0f - 0.10f * (dist / rr);                    // slight dome
            // Rises from 0 to 1 over the last 2.5 pixels before the rim, where the level drops to
            // 65 percent. This width is in pixels, so the chamfer looks narrower as pixelScale
            // grows.
            const auto edge = juce::jlimit (0.0f, 1.0f, (dist - (rr - 2.5f)) / 2.5f);
            level = level * (1.0f - 0.35f * edge);                  // chamfered rim
            const auto c = Colour::fromFloatRGBA (level * 0.97f, level * 0.985f, level, 1.0f);
            data.setPixelColour (x, y, c.withMultipliedAlpha (coverage));
        }
    return cap;
}

// Draws everything below the cap for one pointer angle. Parts computed from the angle turn with
// the knob; gradients and the rim light are placed relative to the centre alone and stay still
// from frame to frame.
void drawKnobSkirt (Graphics& g, const KnobGeometry& geo, Point<float> c, float angle)
{
    const auto rb = geo.body;

    // Fluted bakelite skirt; the flutes turn with the knob, the light does not.
    Path skirt;
    // With 30 flutes this gives 24 points for each one, and with 24 flutes 30, enough for the
    // curve to look smooth.
    const int steps = 720;
    const auto depth = rb * 0.045f;
    for (int i = 0; i <= steps; ++i)
    {
        const auto phi = 2.0f * pi * (float) i / (float) steps;
        // s reaches 1 at the middle of a groove, the first of which lies at the pointer's angle.
        // The fourth power narrows the grooves and leaves broad ridges; on a skirt of radius 45
        // they are 45 * 0.045, about 2 units, deep.
        const auto s = 0.5f + 0.5f * std::cos ((float) geo.flutes * (phi - angle));
        const auto r = rb - depth * std::pow (s, 4.0f);
        const auto p = polar (c, r, phi);
        if (i == 0)
            skirt.startNewSubPath (p);
        else
            skirt.lineTo (p);
    }
    skirt.closeSubPath();

    juce::ColourGradient body (Colour (0xff4b4c4f), c.x - rb * 0.45f, c.y - rb * 0.55f,
                               Colour (0xff09090a), c.x + rb * 0.55f, c.y + rb * 0.9f, true);
    body.addColour (0.5, Colour (0xff1c1c1e));
    g.setGradientFill (body);
    g.fillPath (skirt);

    // Points to the upper left, close to where renderKnobCap puts its highlights, so skirt and cap
    // seem lit by the same lamp.
    const auto lightAngle = -0.75f;
    for (int k = 0; k < geo.flutes; ++k)
    {
        const auto phi = angle + 2.0f * pi * (float) k / (float) geo.flutes;
        g.setColour (juce::Colours::black.withAlpha (0.55f));
        g.drawLine ({ polar (c, rb * 0.80f, phi), polar (c, rb - depth, phi) }, rb * 0.035f);
        // Ridges lie half a flute on from the grooves, which is 6 degrees with 30 flutes.
        const auto ridge = phi + pi / (float) geo.flutes;
        const auto ridgeLit = std::cos (ridge - lightAngle);
        // Ridges turned away from the light have a negative cosine and are held at the faint 0.05;
        // one facing it reaches 0.27. As the knob turns, each ridge brightens and dims in passing.
        g.setColour (juce::Colours::white.withAlpha (0.05f + 0.22f * std::max (0.0f, ridgeLit)));
        g.drawLine ({ polar (c, rb * 0.81f, ridge), polar (c, rb * 0.985f, ridge) }, rb * 0.03f);
    }

    // Rim light along the upper left of the skirt.
    Path rim;
    rim.addCentredArc (c.x, c.y, rb - 0.6f, rb - 0.6f, 0.0f, -2.3f, 0.9f, true);
    g.setColour (juce::Colours::white.withAlpha (0.16f));
    g.strokePath (rim, juce::PathStrokeType (rb * 0.02f + 0.4f));

    // Step between skirt and cap.
    const auto step = rb * 0.76f;
    // The disc has 0.76 of the skirt's radius and the cap laid over it has 0.70, so a ring of 0.06
    // stays visible: 2.7 units on a skirt of 45.
    juce::ColourGradient bevel (Colour (0xff6a6c70), c.x - step, c.y - step, Colour (0xff0e0e0f), c.x + step, c.y + step, false);
    g.setGradientFill (bevel);
    g.fillEllipse (Rectangle<float> (step * 2.0f, step * 2.0f).withCentre (c));

    // Skirt pointer: a white index line across the flutes.
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    // A wider dark line goes down first and leaves a thin border round the light one, so the
    // pointer stands out from the flutes.
    g.drawLine ({ polar (c, step + rb * 0.02f, angle), polar (c, rb * 0.99f, angle) }, rb * 0.085f);
    g.setColour (Colour (0xfff4efe4));
    g.drawLine ({ polar (c, step + rb * 0.03f, angle), polar (c, rb * 0.975f, angle) }, rb * 0.05f);

}

// Kept apart from drawKnobSkirt because the cap is laid between the two; drawn together with the
// skirt, this line would be covered.
void drawCapPointer (Graphics& g, const KnobGeometry& geo, Point<float> c, float angle)
{
    const auto rb = geo.body;

    // Engraved line on the cap, in line with the skirt pointer.
    const auto capR = rb * 0.70f;
    g.setColour (juce::Colours::black.withAlpha (0.75f));
    g.drawLine ({ polar (c, capR * 0.30f, angle), polar (c, capR * 0.93f, angle) }, rb * 0.055f);
    g.setColour (juce::Colours::white.withAlpha (0.35f));
    // This offset is at right angles to the pointer, so the bright edge runs beside the dark line
    // at any angle. With the pointer straight up it lies to the right, by 45 * 0.03 = 1.35 units
    // on a large knob.
    const auto offset = Point<float> (std::cos (angle), std::sin (angle)) * (rb * 0.03f);
    g.drawLine ({ polar (c, capR * 0.30f, angle) + offset, polar (c, capR * 0.93f, angle) + offset }, rb * 0.015f);
}
} // namespace

// Builds a vertical film strip of square frames, one for each knob position. Each frame is layered
// as shadow, skirt, cap and cap pointer, and that order has to hold because each layer partly
// covers the one before.
juce::Image renderKnobStrip (const KnobPlacement& knob, const Progress& progress)
{
    const auto geo = geometryFor (knob);
    const auto frameDesign = (float) knob.bounds.getWidth();
    // The width serves for both sides of a frame, so the knob's bounds have to be square if the
    // picture is not to be stretched where it is shown.
    const auto framePixels = knob.bounds.getWidth() * pixelScale;
    const Point<float> centre (frameDesign * 0.5f, frameDesign * 0.5f);

    // The cap and the shadow do not depend on the angle and are made once for all frames. The
    // factor 0.70 is repeated in drawCapPointer and has to match there.
    const auto cap = renderKnobCap (framePixels, centre, geo.body * 0.70f);
    auto shadow = newImage (framePixels, framePixels);
    {
        DesignGraphics dg (shadow);
        Path p;
        p.addEllipse (Rectangle<float> (geo.body * 2.0f, geo.body * 2.0f).withCentre (centre));
        shadowForPath (dg.g, p, juce::Colours::black.withAlpha (0.8f), geo.body * 0.09f, { geo.body * 0.02f, geo.body * 0.06f });
    }

    auto strip = newImage (framePixels, framePixels * knobFrames);
    for (int frame = 0; frame < knobFrames; ++frame)
    {
        // Frame n shows the value n / 100, the reverse of the lookup in renderPreview: value 0.5
        // is frame 50. Reaching value 1 takes a frame 100, so knobFrames has to be at least 101
        // for the full travel.
        const auto angle = (float) knobAngle (frame / 100.0);
        auto single = newImage (framePixels, framePixels);
        // A plain context without the design scale, because shadow and cap are already at pixel
        // size. The scaled contexts live in blocks of their own and are gone before the next copy.
        Graphics (single).drawImageAt (shadow, 0, 0);
        {
            DesignGraphics dg (single);
            drawKnobSkirt (dg.g, geo, centre, angle);
        }
        Graphics (single).drawImageAt (cap, 0, 0);
        {
            DesignGraphics dg (single);
            drawCapPointer (dg.g, geo, centre, angle);
        }

        Graphics (strip).drawImageAt (single, 0, frame * framePixels);
        // Reports frames 0, 25, 50 and so on, and nothing if no progress function was given.
        if (progress && frame % 25 == 0)
            progress (pictureFile (knob.picture) + ": frame " + juce::String (frame) + " of " + juce::String (knobFrames - 1));
    }
    return strip;
}
} // namespace QLM::Artwork

//==============================================================================
namespace QLM::Artwork
{
namespace
{
using juce::Colour;
using juce::Graphics;
using juce::Path;
using juce::Point;
using juce::Rectangle;

void drawPowerSymbol (Graphics& g, Point<float> c, float r, Colour colour)
{
    Path arc;
    // Starting at 35 degrees and stopping at 325 leaves a gap of 70 degrees at the top, through
    // which the stem runs. With a radius of 5 the stem goes from 6.25 to 0.75 units above the
    // centre.
    arc.addCentredArc (c.x, c.y, r, r, 0.0f, juce::degreesToRadians (35.0f), juce::degreesToRadians (325.0f), true);
    g.setColour (colour);
    g.strokePath (arc, juce::PathStrokeType (r * 0.32f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    Path stem;
    stem.startNewSubPath (c.x, c.y - r * 1.25f);
    stem.lineTo (c.x, c.y - r * 0.15f);
    g.strokePath (stem, juce::PathStrokeType (r * 0.32f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

// One 32 x 32 frame of a push button with a lamp under its cap.
void drawToggleFrame (Graphics& g, const Fonts& fonts, const TogglePlacement& toggle, bool on)
{
    // The margin of 2.5 units round the bezel leaves room in the frame for its shadow and for some
    // of the lamp's glow.
    const Rectangle<float> bezel { 2.5f, 2.5f, 27.0f, 27.0f };
    Path bezelPath;
    bezelPath.addRoundedRectangle (bezel, 4.5f);
    shadowForPath (g, bezelPath, juce::Colours::black.withAlpha (0.75f), 2.0f, { 0.0f, 1.0f });
    juce::ColourGradient chrome (Colour (0xffa3a7ac), bezel.getX(), bezel.getY(), Colour (0xff232427), bezel.getX(), bezel.getBottom(), false);
    chrome.addColour (0.45, Colour (0xff55595e));
    g.setGradientFill (chrome);
    g.fillPath (bezelPath);
    g.setColour (juce::Colours::white.withAlpha (0.3f));
    g.drawRoundedRectangle (bezel.reduced (0.4f), 4.2f, 0.5f);

    const auto recess = bezel.reduced (2.3f);
    g.setColour (Colour (0xff070708));
    g.fillRoundedRectangle (recess, 3.0f);

    const auto cap = bezel.reduced (3.6f);
    Path capPath;
    capPath.addRoundedRectangle (cap, 2.4f);
    const bool red = toggle.look == ToggleLook::power;
    const auto lamp = red ? redLamp : amberLamp;
    const auto centre = cap.getCentre();

    if (on)
    {
        // The glow goes down before the cap, so it shows round the cap and tints the recess and
        // the bezel without clouding the cap itself.
        shadowForPath (g, capPath, lamp.withAlpha (0.85f), 3.5f);
        juce::ColourGradient lit (red ? Colour (0xffffe0d8) : Colour (0xfffff3cf), centre.x, centre.y - 1.5f,
                                  red ? Colour (0xffb51c10) : Colour (0xffd8700f), centre.x + 14.0f, centre.y + 6.0f, true);
        lit.addColour (0.4, red ? Colour (0xffff6a52) : Colour (0xffffc458));
        g.setGradientFill (lit);
        g.fillPath (capPath);
        g.setColour (juce::Colours::white.withAlpha (0.5f));
        g.drawRoundedRectangle (cap.reduced (0.4f), 2.2f, 0.5f);
    }
    else
    {
        juce::ColourGradient unlit (red ? Colour (0xff5a2a26) : Colour (0xff53504b), cap.getX(), cap.getY(),
                                    red ? Colour (0xff261110) : Colour (0xff23211f), cap.getX(), cap.getBottom(), false);
        g.setGradientFill (unlit);
        g.fillPath (capPath);
        g.setColour (juce::Colours::white.withAlpha (0.14f));
        g.drawLine (cap.getX() + 2.0f, cap.getY() + 0.6f, cap.getRight() - 2.0f, cap.getY() + 0.6f, 0.6f);
    }

    // The legend turns dark on a lit cap and light on an unlit one, so that it stays readable in
    // both.
    const auto legendColour = on ? Colour (0xff3d1c02).withAlpha (0.9f) : ink.withAlpha (0.72f);
    if (toggle.look == ToggleLook::power)
    {
        drawPowerSymbol (g, centre + Point<float> (0.0f, 0.6f), 5.0f, on ? Colour (0xff4a0d06).withAlpha (0.85f) : ink.withAlpha (0.6f));
    }
    else if (toggle.look == ToggleLook::legend)
    {
        const juce::String text (toggle.legend);
        // Shorter legends get larger letters: "4" is set at 14 and "20" at 11.5. From three
        // characters on the height is 9.5 and the spacing is slightly tightened to fit the cap.
        const auto height = text.length() == 1 ? 14.0f : text.length() == 2 ? 11.5f : 9.5f;
        g.setColour (legendColour);
        g.setFont (fonts.boldAt (height, text.length() > 2 ? -0.02f : 0.0f));
        g.drawText (text, cap.translated (0.0f, 0.4f), juce::Justification::centred, false);
    }
    else
    {
        // Lamp caps carry a small lens ring in place of a legend.
        g.setColour (on ? Colour (0xff7a3a05).withAlpha (0.55f) : ink.withAlpha (0.35f));
        g.drawEllipse (Rectangle<float> (5.0f, 5.0f).withCentre (centre), 0.8f);
    }
}
} // namespace

// The returned image is toggle.columns frames wide and two high, and renderAll records the same
// layout in its Picture. Both have to change together, since the frame size is later worked out
// from those counts.
juce::Image renderToggle (const TogglePlacement& toggle, const Fonts& fonts)
{
    constexpr int frame = 32;
    auto image = newImage (frame * pixelScale * toggle.columns, frame * pixelScale * 2);
    DesignGraphics dg (image);
    // Off above, on below; every column carries the same look.
    for (int column = 0; column < toggle.columns; ++column)
        for (int row = 0; row < 2; ++row)
        {
            Graphics::ScopedSaveState state (dg.g);
            // Clips before moving the origin, so the cell is given in coordinates of the whole
            // picture. Without the clip a lit cap's glow could leak into the unlit frame above it.
            dg.g.reduceClipRegion (column * frame, row * frame, frame, frame);
            dg.g.setOrigin (column * frame, row * frame);
            drawToggleFrame (dg.g, fonts, toggle, row == 1);
        }
    return image;
}

//==============================================================================
juce::Image renderAbout (const Fonts& fonts)
{
    // Built in the same order as the faceplate: gradient, grain, then lettering, with the first
    // context closed before the pixels are brushed. Another seed gives this page a grain of its
    // own.
    auto image = newImage (designWidth * pixelScale, designHeight * pixelScale);
    {
        DesignGraphics dg (image);
        juce::ColourGradient base (Colour (0xff25282c), 0.0f, 0.0f, Colour (0xff0e0f11), 0.0f, (float) designHeight, false);
        dg.g.setGradientFill (base);
        dg.g.fillAll();
    }
    brushRows (image, 4242u, 0.05f);

    DesignGraphics dg (image);
    auto& g = dg.g;
    const auto right = (float) designWidth - aboutVersionInset;     // the version label ends here

    drawQuillMark (g, { 148.0f, 86.0f }, 44.0f, ink, 4.5f);
    printText (g, fonts.boldAt (38.0f, 0.26f), "QUILLMERE", { 222.0f, 56.0f, 420.0f, 40.0f }, ink, juce::Justification::centredLeft);
    printText (g, fonts.semiboldAt (12.0f, 0.42f), "STUDIO  ELECTRONICS", { 225.0f, 98.0f, 420.0f, 14.0f }, inkDim, juce::Justification::centredLeft);

    printText (g, fonts.boldAt (64.0f, 0.14f), "PLOVEX", { right - 520.0f, 26.0f, 520.0f, 62.0f }, ink, juce::Justification::centredRight);
    printText (g, fonts.semiboldAt (12.5f, 0.42f), "STEREO  FET  COMPRESSOR", { right - 520.0f, 88.0f, 520.0f, 14.0f }, amberLamp, juce::Justification::centredRight);
    // Rows 112 to 134 right of x = 900 stay empty: the version label goes there.

    g.setGradientFill (juce::ColourGradient (amberLamp.withAlpha (0.0f), 100.0f, 0.0f, amberLamp.withAlpha (0.8f), right, 0.0f, false));
    // The gradient runs from transparent to amber over the same span as the line, so the line
    // fades in from the left and is strongest at the right margin.
    g.fillRect (100.0f, 146.0f, right - 100.0f, 1.2f);

    const auto small = fonts.regularAt (12.0f, 0.02f);
    const juce::String copyright (juce::CharPointer_UTF8 ("\xc2\xa9"));
    printText (g, small, "Circuit model, signal processing, interface and artwork by Quillmere.",
               { 100.0f, 160.0f, right - 100.0f, 16.0f }, inkDim, juce::Justification::centredLeft);
    printText (g, small, "Lettering set in Source Sans Pro, " + copyright + " 2010" + juce::String (juce::CharPointer_UTF8 ("\xe2\x80\x93"))
                             + "2018 Adobe, under the SIL Open Font License 1.1.",
               { 100.0f, 178.0f, right - 100.0f, 16.0f }, inkDim, juce::Justification::centredLeft);
    printText (g, fonts.semiboldAt (10.0f, 0.3f), "CLICK TO RETURN", { 100.0f, 206.0f, right - 100.0f, 14.0f },
               inkDim.withAlpha (0.7f), juce::Justification::centredRight);
    return image;
}

juce::Image renderBanner (const Fonts& fonts)
{
    // This size is written out here rather than taken from bannerBounds. renderPreview stretches
    // the frame to those bounds, so the proportions have to match.
    constexpr int w = 171, h = 27;
    auto image = newImage (w * pixelScale, h * 2 * pixelScale);
    DesignGraphics dg (image);
    auto& g = dg.g;
    for (int frame = 0; frame < 2; ++frame)
    {
        Graphics::ScopedSaveState state (g);
        g.setOrigin (0, frame * h);
        g.reduceClipRegion (0, 0, w, h);

        auto word = textPath (fonts.boldAt (15.0f, 0.24f), "QUILLMERE", { 28.0f, 4.0f, 140.0f, 19.0f }, juce::Justification::centredLeft);
        // Mark and letters are joined before blurring, so they get one shared glow instead of two
        // that would add up where they overlap.
        word.addPath (quillMark ({ 14.0f, 13.5f }, 8.0f, 1.3f));
        if (frame == 1)
        {
            // The lit frame has a wide amber halo with a narrow white one over it; both go down
            // before the white lettering, which is the same in both frames.
            shadowForPath (g, word, amberLamp.withAlpha (0.95f), 4.0f);
            shadowForPath (g, word, juce::Colours::white.withAlpha (0.6f), 1.5f);
        }
        g.setColour (juce::Colours::white);
        g.fillPath (word);
    }
    return image;
}

juce::Image renderSettingsButton()
{
    constexpr int w = 23, h = 27;
    auto image = newImage (w * pixelScale, h * 2 * pixelScale);
    DesignGraphics dg (image);
    auto& g = dg.g;
    for (int frame = 0; frame < 2; ++frame)
    {
        Graphics::ScopedSaveState state (g);
        g.setOrigin (0, frame * h);
        g.reduceClipRegion (0, 0, w, h);
        const Point<float> c { 11.5f, 13.5f };
        // The disc is 19 units across in a frame of 23 by 27, which leaves at least 2 units on
        // each side for the glow of the second frame.
        const auto disc = Rectangle<float> (19.0f, 19.0f).withCentre (c);
        Path discPath;
        discPath.addEllipse (disc);
        if (frame == 1)
            shadowForPath (g, discPath, amberLamp.withAlpha (0.9f), 2.5f);
        juce::ColourGradient orange (frame == 1 ? Colour (0xffffb35c) : Colour (0xfff59a35), c.x, disc.getY(),
                                     frame == 1 ? Colour (0xffe8751a) : Colour (0xffd0640f), c.x, disc.getBottom(), false);
        g.setGradientFill (orange);
        g.fillPath (discPath);

        Path gear;
        constexpr int teeth = 8;
        const auto outer = 6.4f, root = 4.7f;
        for (int i = 0; i < teeth; ++i)
        {
            // Tooth i is centred on i * 45 degrees. It spans 0.72 radians at the root and 0.4 at
            // the tip; teeth are about 0.785 apart, so a short flat of 0.065 is left between
            // neighbours.
            const auto a = 2.0f * juce::MathConstants<float>::pi * (float) i / (float) teeth;
            const Point<float> p[] { polar (c, root, a - 0.36f), polar (c, outer, a - 0.2f),
                                     polar (c, outer, a + 0.2f), polar (c, root, a + 0.36f) };
            // Only the first tooth opens the path. The others are joined on by a line, which forms
            // the flat at the root and keeps the gear one closed outline.
            if (i == 0)
                gear.startNewSubPath (p[0]);
            else
                gear.lineTo (p[0]);
            for (int k = 1; k < 4; ++k)
                gear.lineTo (p[k]);
        }
        gear.closeSubPath();
        gear.addEllipse (Rectangle<float> (4.4f, 4.4f).withCentre (c));
        // Even-odd filling turns the inner circle into a hole, through which the orange disc shows
        // as the hub.
        gear.setUsingNonZeroWinding (false);
        g.setColour (juce::Colours::white);
        g.fillPath (gear);
    }
    return image;
}

//==============================================================================
// The bottom bar's controls for comparing and keeping settings: small recessed
// pieces of the bar itself, lettered like the faceplate, lit amber where active.
namespace
{
Path barPlate (Rectangle<float> area, float corner)
{
    Path p;
    p.addRoundedRectangle (area, corner);
    return p;
}

// Leaves the look of a shallow tray: a dark base, a shadow that fades out over the top 4 units,
// and a thin rim. The rim is inset by 0.25, half its width, so it does not reach outside the area.
void drawRecess (Graphics& g, Rectangle<float> area, float corner)
{
    g.setColour (Colour (0xff0c0c0c));
    g.fillPath (barPlate (area, corner));
    g.setGradientFill (juce::ColourGradient (Colour (0x50000000), 0.0f, area.getY(), Colour (0x00000000), 0.0f,
                                             area.getY() + 4.0f, false));
    g.fillPath (barPlate (area, corner));
    g.setColour (Colour (0xff3a3a3a));
    g.strokePath (barPlate (area.reduced (0.25f), corner), juce::PathStrokeType (0.5f));
}
} // namespace

juce::Image renderCompareSwitch (const Fonts& fonts)
{
    // The size follows the placement, doubled in height for the two frames, so resizing the switch
    // in the layout is enough to redraw it to fit.
    const auto& box = compareSwitchBounds;
    const float w = (float) box.getWidth(), h = (float) box.getHeight();
    auto image = newImage (box.getWidth() * pixelScale, box.getHeight() * 2 * pixelScale);
    DesignGraphics dg (image);
    auto& g = dg.g;

    for (int frame = 0; frame < 2; ++frame) // frame 0: A in use, frame 1: B
    {
        Graphics::ScopedSaveState state (g);
        g.setOrigin (0, frame * box.getHeight());
        g.reduceClipRegion (0, 0, box.getWidth(), box.getHeight());

        const Rectangle<float> whole (0.5f, 0.5f, w - 1.0f, h - 1.0f);
        drawRecess (g, whole, 4.0f);

        for (int half = 0; half < 2; ++half)
        {
            // The space inside a 2-unit rim is split into equal halves. The right one is then
            // narrowed by 0.5 on both sides, which opens a thin gap between the letters' plates: a
            // box 51 wide gives 46 inside, a left plate of 23 and a right one of 22.
            const auto area = Rectangle<float> (whole.getX() + 2.0f + (float) half * (whole.getWidth() - 4.0f) * 0.5f,
                                                whole.getY() + 2.0f, (whole.getWidth() - 4.0f) * 0.5f, whole.getHeight() - 4.0f)
                                  .reduced (half == 0 ? 0.0f : 0.5f, 0.0f);
            // Each frame has exactly one lit half: A in frame 0 and B in frame 1.
            const bool lit = half == frame;
            const auto letter = textPath (fonts.boldAt (11.5f, 0.05f), half == 0 ? "A" : "B", area, juce::Justification::centred);

            if (lit)
            {
                // Halves are painted left to right, so A's glow is partly covered by B's plate,
                // while B's glow falls onto A's.
                shadowForPath (g, barPlate (area, 3.0f), amberLamp.withAlpha (0.55f), 2.5f);
                g.setGradientFill (juce::ColourGradient (Colour (0xffffc25e), 0.0f, area.getY(), Colour (0xffe0861e), 0.0f,
                                                         area.getBottom(), false));
                g.fillPath (barPlate (area, 3.0f));
                g.setColour (Colour (0xff1c1206));
            }
            else
            {
                g.setColour (Colour (0xff1d1d1d));
                g.fillPath (barPlate (area, 3.0f));
                g.setColour (Colour (0xff8c8c8c));
            }
            // The letter takes the colour set last in the branch above, so that setColour has to
            // stay after the plate is filled.
            g.fillPath (letter);
        }
    }
    return image;
}

juce::Image renderCopyButton (const Fonts& fonts)
{
    const auto& box = copyButtonBounds;
    const float w = (float) box.getWidth(), h = (float) box.getHeight();
    auto image = newImage (box.getWidth() * pixelScale, box.getHeight() * 2 * pixelScale);
    DesignGraphics dg (image);
    auto& g = dg.g;

    for (int frame = 0; frame < 2; ++frame) // frame 1: held down
    {
        Graphics::ScopedSaveState state (g);
        g.setOrigin (0, frame * box.getHeight());
        g.reduceClipRegion (0, 0, box.getWidth(), box.getHeight());

        const Rectangle<float> whole (0.5f, 0.5f, w - 1.0f, h - 1.0f);
        drawRecess (g, whole, 4.0f);
        // When held down, the cap turns darker and its word sinks by half a unit and lights amber,
        // while the recess round it stays the same.
        const auto cap = whole.reduced (2.0f);
        g.setGradientFill (juce::ColourGradient (frame == 1 ? Colour (0xff202020) : Colour (0xff3a3a3a), 0.0f, cap.getY(),
                                                 frame == 1 ? Colour (0xff171717) : Colour (0xff232323), 0.0f, cap.getBottom(), false));
        g.fillPath (barPlate (cap, 3.0f));
        g.setColour (Colour (frame == 1 ? 0x20ffffff : 0x30ffffff));
        g.strokePath (barPlate (cap.reduced (0.25f), 3.0f), juce::PathStrokeType (0.5f));

        const auto word = textPath (fonts.boldAt (9.5f, 0.16f), "COPY", cap.translated (0.0f, frame == 1 ? 0.5f : 0.0f),
                                    juce::Justification::centred);
        g.setColour (frame == 1 ? amberLamp : Colour (0xffd8d8d8));
        g.fillPath (word);
    }
    return image;
}

juce::Image renderPresetField()
{
    const auto& box = presetFieldBounds;
    const float w = (float) box.getWidth(), h = (float) box.getHeight();
    // A single frame, because the field has no pressed or lit state; the preset's name is lettered
    // over it at run time, as renderPreview shows.
    auto image = newImage (box.getWidth() * pixelScale, box.getHeight() * pixelScale);
    DesignGraphics dg (image);
    auto& g = dg.g;

    const Rectangle<float> whole (0.5f, 0.5f, w - 1.0f, h - 1.0f);
    drawRecess (g, whole, 4.0f);

    // The menu's mark at the right: a small chevron pointing down.
    const Point<float> c { w - 11.0f, h * 0.5f + 0.5f };
    Path chevron;
    chevron.startNewSubPath (c.x - 3.5f, c.y - 1.75f);
    chevron.lineTo (c.x, c.y + 1.75f);
    chevron.lineTo (c.x + 3.5f, c.y - 1.75f);
    g.setColour (Colour (0xff8c8c8c));
    g.strokePath (chevron, juce::PathStrokeType (1.3f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour (Colour (0xff2a2a2a));
    // This divider stands 22 units from the right edge. The name in renderPreview is trimmed to
    // end 9 + 15 = 24 units from it, so the text stops short of the divider.
    g.drawVerticalLine (juce::roundToInt (w - 22.0f), 4.0f, h - 4.0f);
    return image;
}

//==============================================================================
std::vector<Picture> renderAll (const Fonts& fonts, const Progress& progress)
{
    // The order of the calls below is the order of the result. renderPreview does not depend on
    // it, since it searches by file name.
    std::vector<Picture> pictures;
    auto note = [&] (const Picture& p)
    {
        if (progress)
            progress (p.fileName + " " + juce::String (p.image.getWidth()) + "x" + juce::String (p.image.getHeight()));
    };
    auto add = [&] (juce::String name, juce::String set, juce::Image image, int columns, int rows)
    {
        // The arguments are moved into the list, which leaves them empty, so the progress note
        // reads the stored picture instead.
        pictures.push_back ({ std::move (name), std::move (set), std::move (image), columns, rows });
        note (pictures.back());
    };
    // Returns a reference into the list that knobPlacements hands out, so that list has to live on
    // after the call. findToggle works under the same condition.
    auto findKnob = [] (const char* name) -> const KnobPlacement&
    {
        for (const auto& k : knobPlacements())
            if (pictureFile (k.picture) == name)
                return k;
        // An unknown name stops a debug build here. A release build goes on with the first knob,
        // so its picture would be stored under the wrong name.
        jassertfalse;
        return knobPlacements().front();
    };
    auto findToggle = [] (const char* name) -> const TogglePlacement&
    {
        for (const auto& t : togglePlacements())
            if (pictureFile (t.picture) == name)
                return t;
        jassertfalse;
        return togglePlacements().front();
    };

    // Product pictures, in the order of the product resource set.
    for (const char* name : { "About.png", "AutoFast.png", "Background.png", "ExtSc.png", "KnobAttack.png",
                              "KnobInput.png", "KnobMix.png", "KnobOutput.png", "KnobRelease.png", "KnobSCHP.png",
                              "Link.png", "Power.png", "Ratio12.png", "Ratio20.png", "Ratio4.png", "Ratio8.png",
                              "VUGR.png", "VUIn.png", "VUOut.png" })
    {
        const juce::String file (name);
        // The name alone picks the renderer, and whatever is not the about page, the background or
        // a knob is taken for a toggle. A new name in the list needs an entry in the matching
        // placement table.
        if (file == "About.png")
            add (file, "plugin", renderAbout (fonts), 1, 1);
        else if (file == "Background.png")
            add (file, "plugin", renderBackground (fonts), 1, 1);
        else if (file.startsWith ("Knob"))
            add (file, "plugin", renderKnobStrip (findKnob (name), progress), 1, knobFrames);
        else
        {
            const auto& toggle = findToggle (name);
            add (file, "plugin", renderToggle (toggle, fonts), toggle.columns, 2);
        }
    }

    add ("banner.png", "common", renderBanner (fonts), 1, 2);
    add ("settings.png", "common", renderSettingsButton(), 1, 2);
    add ("compare.png", "common", renderCompareSwitch (fonts), 1, 2);
    add ("copy.png", "common", renderCopyButton (fonts), 1, 2);
    add ("preset.png", "common", renderPresetField(), 1, 1);
    return pictures;
}

//==============================================================================
PreviewState PreviewState::defaults()
{
    // The two lists are filled in the order of the placement tables, because renderPreview pairs
    // them with the controls by position and not by name.
    PreviewState s;
    for (const auto& k : knobPlacements())
        s.knobValues.push_back (k.previewValue);
    for (const auto& t : togglePlacements())
        s.toggleOn.push_back (t.previewOn);
    s.needleValue = 0.7;
    return s;
}

PreviewState PreviewState::alternate()
{
    PreviewState s;
    // One value for each entry of knobPlacements, in its order. Adding a knob means adding a value
    // here, as renderPreview reads one for each placement without checking the length.
    s.knobValues = { 0.0, 1.0, 0.0, 1.0, 1.0, 0.5 };
    // Inverts the toggles of the default state, except those whose names start with "VU", which
    // all begin switched off. The loop below then turns on the ratio buttons and VUOut, so of the
    // meter buttons only VUOut ends up lit.
    for (const auto& t : togglePlacements())
        s.toggleOn.push_back (! pictureFile (t.picture).startsWith ("VU") && ! t.previewOn);
    for (size_t i = 0; i < togglePlacements().size(); ++i)
    {
        const auto name = pictureFile (togglePlacements()[i].picture);
        if (name.startsWith ("Ratio"))
            s.toggleOn[i] = true;                  // "All"
        if (name == "VUOut.png")
            s.toggleOn[i] = true;
    }
    // Puts the needle at the +3 end of the dial, where drawMeter's scale stops.
    s.needleValue = Needle::valueForDecibels (3.0);
    return s;
}

// Shows how the separate pictures fit together in the window: faceplate, toggles, knobs, needle,
// an optional about page and the bottom bar. Later layers cover earlier ones. The state needs at
// least as many entries as there are placements.
juce::Image renderPreview (const std::vector<Picture>& pictures, const PreviewState& state, const Fonts& fonts, int scale)
{
    auto find = [&] (const juce::String& name) -> const juce::Image&
    {
        for (const auto& p : pictures)
            if (p.fileName == name)
                return p.image;
        // Static, so that the reference returned for a missing picture stays valid after the call.
        static const juce::Image none;
        return none;
    };

    const int height = designHeight + bottomBarHeight;
    auto sheet = newImage (designWidth * scale, height * scale);
    Graphics g (sheet);
    g.addTransform (juce::AffineTransform::scale ((float) scale));
    g.setImageResamplingQuality (Graphics::highResamplingQuality);
    g.fillAll (juce::Colours::black);

    auto drawFrame = [&] (const juce::Image& image, Rectangle<int> target, int column, int columns, int frame, int frames)
    {
        // Whole-number division finds the size of one frame, so the counts passed in have to match
        // the layout the picture was rendered with. The frame is then resampled to the target,
        // whatever pixelScale and scale are.
        const auto fw = image.getWidth() / columns, fh = image.getHeight() / frames;
        g.drawImage (image, target.getX(), target.getY(), target.getWidth(), target.getHeight(),
                     column * fw, frame * fh, fw, fh);
    };

    drawFrame (find ("Background.png"), { 0, 0, designWidth, designHeight }, 0, 1, 0, 1);

    // Column 0 is enough for any toggle, because renderToggle draws the same look in each column.
    for (size_t i = 0; i < togglePlacements().size(); ++i)
    {
        const auto& t = togglePlacements()[i];
        // Every toggle shows its top frame while off and its bottom frame while on.
        drawFrame (find (pictureFile (t.picture)), t.bounds, 0, t.columns, state.toggleOn[i] ? 1 : 0, 2);
    }

    for (size_t i = 0; i < knobPlacements().size(); ++i)
    {
        const auto& k = knobPlacements()[i];
        // The cast drops the fraction, so 0.505 still shows frame 50. Values are expected between
        // 0 and 1; nothing here limits them.
        drawFrame (find (pictureFile (k.picture)), k.bounds, 0, 1, (int) (100.0 * state.knobValues[i]), knobFrames);
    }

    {
        Graphics::ScopedSaveState s (g);
        // Cuts the needle off at the cover plate, so it can be drawn from the pivot itself.
        g.reduceClipRegion (Needle::bounds);
        const auto pivot = Needle::pivot();
        // Unlike the knob values, the needle value is limited to the range from 0 to 1 first.
        const auto angle = Needle::angle (juce::jlimit (0.0, 1.0, state.needleValue));
        const Point<float> tip { pivot.x + Needle::length * std::sin (angle), pivot.y - Needle::length * std::cos (angle) };
        g.setColour (Colour (0x7d777a7d));
        // The translucent shadow goes down before the needle, shifted one unit left and one down.
        g.drawLine ({ pivot + Point<float> (-1.0f, 1.0f), tip + Point<float> (-1.0f, 1.0f) }, 1.75f);
        g.setColour (juce::Colours::black);
        g.drawLine ({ pivot, tip }, 1.35f);
    }

    // The about page replaces only the faceplate area; the bottom bar is drawn afterwards and
    // stays visible.
    if (state.showAbout)
    {
        drawFrame (find ("About.png"), { 0, 0, designWidth, designHeight }, 0, 1, 0, 1);
        const juce::String version ("VERSION 3.0.0 BUILD 336");
        // The width is measured at a height of 16 while the text is drawn at 14, so the box is
        // wider than the text. Its right edge lies aboutVersionInset from the side, the same
        // margin that renderAbout aligns its lettering to.
        const auto labelWidth = (float) std::ceil (fonts.regularAt (16.0f).getStringWidthFloat (version));
        const Rectangle<float> label { (float) designWidth - labelWidth - aboutVersionInset, aboutVersionInset, labelWidth, 14.0f };
        // As a framework label draws it: white, left-justified, with the default 1-unit border.
        g.setColour (juce::Colours::white);
        g.setFont (fonts.regularAt (14.0f));
        g.drawText (version, label.reduced (5.0f, 1.0f), juce::Justification::centredLeft, false);
    }

    // The bar's controls with two frames are shown at rest, which is frame 0: nothing lit or
    // pressed, and A in use.
    drawFrame (find ("banner.png"), bannerBounds, 0, 1, 0, 2);
    drawFrame (find ("settings.png"), settingsBounds, 0, 1, 0, 2);
    drawFrame (find ("preset.png"), presetFieldBounds, 0, 1, 0, 1);
    // The name the window letters over the field before any preset is loaded.
    g.setColour (amberLamp);
    g.setFont (fonts.regularAt (13.0f));
    g.drawFittedText ("Preset", presetFieldBounds.reduced (9, 0).withTrimmedRight (15), juce::Justification::centredLeft, 1, 0.85f);
    drawFrame (find ("compare.png"), compareSwitchBounds, 0, 1, 0, 2);
    drawFrame (find ("copy.png"), copyButtonBounds, 0, 1, 0, 2);
    return sheet;
}
} // namespace QLM::Artwork
