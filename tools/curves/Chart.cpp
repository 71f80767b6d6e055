/*
 * Draws a figure of side-by-side line charts into an image. The fonts must be loaded first, as
 * every piece of text is set in them. The figure's title, subtitle and footnote take their strips
 * from a shrinking rectangle, and the panels share what is left by weight. Each panel fixes its
 * plot rectangle, then maps data values to positions through one mapping, so grid, ticks, curves
 * and notes line up. Painting order decides what covers what: spans, grid, labels, rules, series,
 * notes, legend and last the frame.
 */
#include "Chart.h"

#include <algorithm>
#include <cmath>

namespace QLM::Curves
{
namespace
{
using juce::Colour;
using juce::Graphics;
using juce::Justification;
using juce::Rectangle;

// Opaque ARGB colours. The soft ink is for secondary text: subtitle, footnote, tick labels and
// span labels.
const Colour paper (0xffffffff);
const Colour ink (0xff262626);
const Colour inkSoft (0xff5f5f5f);
const Colour gridMajor (0xffdedede);
const Colour gridMinor (0xfff0f0f0);
const Colour frame (0xff9c9c9c);

// Font heights in logical pixels, not row heights: the rows that hold the text are set where it is
// drawn and are taller.
constexpr float titleHeight = 17.0f;
constexpr float tickHeight = 13.5f;
constexpr float labelHeight = 14.5f;
constexpr float legendHeight = 14.0f;

/** The values of an axis's ticks at `step`, computed from an integer count so
    that no rounding creeps in. */
std::vector<double> ticks (const Axis& axis, double step)
{
    std::vector<double> values;
    if (step <= 0.0)
        return values;
    // The small tolerance keeps a tick that lies on the axis end. With max 0.3 and step 0.1 the
    // quotient is 2.9999999999999996, which floor alone would turn into 2 and so lose the tick at
    // 0.3.
    const auto first = (long) std::ceil (axis.min / step - 1e-9);
    const auto last = (long) std::floor (axis.max / step + 1e-9);
    for (long i = first; i <= last; ++i)
        values.push_back ((double) i * step);
    return values;
}

// Tells whether a value is a multiple of the step, with a tolerance because the quotient is rarely
// exact: 0.3 / 0.1 falls just short of 3 but still counts. A step of zero or less has no
// multiples.
bool isOn (double value, double step)
{
    if (step <= 0.0)
        return false;
    const double k = value / step;
    return std::abs (k - std::round (k)) < 1e-6;
}

// Converts data values to positions in the plot. It refers to the panel's axes without copying
// them, so it must not outlive the panel. Each axis needs max to differ from min, since their
// difference is the divisor.
struct Mapping
{
    Rectangle<float> plot;
    const Axis& x;
    const Axis& y;

    // With an axis from -60 to 0 and a plot 300 wide starting at 100, the value -30 gives 100 +
    // 0.5 * 300 = 250. Values outside the axis land outside the plot; nothing is clamped here.
    float px (double v) const { return plot.getX() + (float) ((v - x.min) / (x.max - x.min)) * plot.getWidth(); }
    // Measured up from the bottom edge, because picture coordinates grow downwards while data
    // values grow upwards.
    float py (double v) const { return plot.getBottom() - (float) ((v - y.min) / (y.max - y.min)) * plot.getHeight(); }
};

void strokeLine (Graphics& g, juce::Line<float> line, float width, bool dashed)
{
    if (dashed)
    {
        const float dashes[] = { 5.0f, 4.0f };
        g.drawDashedLine (line, dashes, 2, width);
    }
    else
        g.drawLine (line, width);
}

void strokePath (Graphics& g, const juce::Path& path, float width, bool dashed)
{
    juce::PathStrokeType stroke (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    if (dashed)
    {
        // The rounded caps lengthen each dash by the line width and shorten the gap by as much: at
        // width 2.2 a dash shows as about 9.2 and a gap as 2.3. Much wider lines would close the
        // gaps.
        const float dashes[] = { 7.0f, 4.5f };
        juce::Path dashedPath;
        // This gives the outline of the finished dashes, so the result is filled, not stroked
        // again.
        stroke.createDashedStroke (dashedPath, path, dashes, 2);
        g.fillPath (dashedPath);
    }
    else
        g.strokePath (path, stroke);
}

void drawLegend (Graphics& g, const Fonts& fonts, const Panel& panel, Rectangle<float> plot)
{
    if (panel.legend == Corner::none || panel.series.empty())
        return;

    const auto font = fonts.text (legendHeight);
    const auto heading = fonts.title (legendHeight);
    constexpr float rowHeight = 20.0f, sample = 26.0f, pad = 9.0f, gap = 8.0f;

    // The title starts at the left padding, above the line samples, so it can use their width too.
    // Only the part beyond sample and gap widens the text column: a title 100 wide asks for 100 -
    // 26 - 8 = 66. A short title gives a negative number, which the labels' widths then replace.
    float textWidth = panel.legendTitle.isEmpty() ? 0.0f : heading.getStringWidthFloat (panel.legendTitle) - sample - gap;
    for (const auto& s : panel.series)
        textWidth = std::max (textWidth, font.getStringWidthFloat (s.label));

    const float rows = (float) panel.series.size() + (panel.legendTitle.isEmpty() ? 0.0f : 1.0f);
    const float w = pad * 2.0f + sample + gap + textWidth;
    // Three series and a title make 4 rows: 18 + 80 - 4 = 94. The rows start 7 below the top edge,
    // at pad - 2, and end at 87, which leaves the same 7 at the bottom.
    const float h = pad * 2.0f + rows * rowHeight - 4.0f;
    constexpr float inset = 10.0f;

    // The bottom right corner needs no test of its own: it is what remains when both flags are
    // false.
    const bool left = panel.legend == Corner::topLeft || panel.legend == Corner::bottomLeft;
    const bool top = panel.legend == Corner::topLeft || panel.legend == Corner::topRight;
    const Rectangle<float> box (left ? plot.getX() + inset : plot.getRight() - inset - w,
                                top ? plot.getY() + inset : plot.getBottom() - inset - h, w, h);

    g.setColour (paper.withAlpha (0.94f));
    g.fillRoundedRectangle (box, 4.0f);
    g.setColour (Colour (0xffcfcfcf));
    g.drawRoundedRectangle (box, 4.0f, 1.0f);

    float rowY = box.getY() + pad - 2.0f;
    if (panel.legendTitle.isNotEmpty())
    {
        g.setColour (ink);
        g.setFont (heading);
        g.drawText (panel.legendTitle, Rectangle<float> (box.getX() + pad, rowY, w - 2.0f * pad, rowHeight),
                    Justification::centredLeft, false);
        rowY += rowHeight;
    }

    for (const auto& s : panel.series)
    {
        const float cy = rowY + rowHeight * 0.5f;
        g.setColour (s.colour);
        // The sample takes the series' own colour, width and dash setting, so that it can be
        // matched to its curve.
        strokeLine (g, { box.getX() + pad, cy, box.getX() + pad + sample, cy }, s.width, s.dashed);
        g.setColour (ink);
        g.setFont (font);
        g.drawText (s.label, Rectangle<float> (box.getX() + pad + sample + gap, rowY, textWidth + 4.0f, rowHeight),
                    Justification::centredLeft, false);
        rowY += rowHeight;
    }
}

void drawPanel (Graphics& g, const Fonts& fonts, const Panel& panel, Rectangle<float> area)
{
    // Title, then the plot with room for tick labels and axis labels.
    g.setColour (ink);
    g.setFont (fonts.title (titleHeight));
    // Each removeFromTop cuts a strip off `area`, so the order of these calls is the layout from
    // top to bottom.
    auto titleRow = area.removeFromTop (26.0f);
    g.drawText (panel.title, titleRow.withTrimmedLeft (58.0f), Justification::centredLeft, false);
    area.removeFromTop (6.0f);

    // The margins hold what is drawn outside the plot: tick labels and the axis label reach 44
    // units below it, and the rotated y label reaches 60 units to its left. Change them together
    // with the offsets used further down.
    auto plot = area.withTrimmedLeft (62.0f).withTrimmedBottom (48.0f).withTrimmedRight (12.0f);
    if (panel.squarePlot)
    {
        const float side = std::min (plot.getWidth(), plot.getHeight());
        // withSizeKeepingCentre centres the square both ways, so withY moves it back up under the
        // title. A 400 x 300 space gives a 300 square, inset 50 units from the left.
        plot = plot.withSizeKeepingCentre (side, side).withY (plot.getY());
    }

    const Mapping m { plot, panel.x, panel.y };
    g.setColour (paper);
    g.fillRect (plot);

    // Shaded spans.
    for (const auto& s : panel.spans)
    {
        // Cut to the plot by hand, because the clip region is not set until the data is drawn.
        const float x0 = std::max (plot.getX(), m.px (s.from)), x1 = std::min (plot.getRight(), m.px (s.to));
        g.setColour (s.colour);
        g.fillRect (Rectangle<float> (x0, plot.getY(), x1 - x0, plot.getHeight()));
        g.setColour (inkSoft);
        g.setFont (fonts.text (tickHeight));
        g.drawText (s.label, Rectangle<float> (x0, plot.getY() + 4.0f, x1 - x0, 18.0f), Justification::centred, false);
    }

    // Grid.
    for (const double v : ticks (panel.x, panel.x.minor))
        if (! isOn (v, panel.x.major))
        {
            // Minor ticks that fall on a major one are skipped: with steps 0.5 and 1, the lines at
            // 0.5 and 1.5 are drawn here and those at 1 and 2 are left to the major grid.
            g.setColour (gridMinor);
            g.drawVerticalLine (juce::roundToInt (m.px (v)), plot.getY(), plot.getBottom());
        }
    for (const double v : ticks (panel.y, panel.y.minor))
        if (! isOn (v, panel.y.major))
        {
            g.setColour (gridMinor);
            g.drawHorizontalLine (juce::roundToInt (m.py (v)), plot.getX(), plot.getRight());
        }
    g.setColour (gridMajor);
    // Major lines come after the minor ones so that they lie on top where the two cross. Each is
    // one unit wide, centred on its value.
    for (const double v : ticks (panel.x, panel.x.major))
        g.fillRect (Rectangle<float> (m.px (v) - 0.5f, plot.getY(), 1.0f, plot.getHeight()));
    for (const double v : ticks (panel.y, panel.y.major))
        g.fillRect (Rectangle<float> (plot.getX(), m.py (v) - 0.5f, plot.getWidth(), 1.0f));

    // Tick labels.
    g.setColour (inkSoft);
    g.setFont (fonts.text (tickHeight));
    for (const double v : ticks (panel.x, panel.x.major))
    {
        g.drawLine (m.px (v), plot.getBottom(), m.px (v), plot.getBottom() + 4.0f, 1.0f);
        g.drawText (panel.x.format (v), Rectangle<float> (m.px (v) - 40.0f, plot.getBottom() + 5.0f, 80.0f, 18.0f),
                    Justification::centredTop, false);
    }
    for (const double v : ticks (panel.y, panel.y.major))
    {
        g.drawLine (plot.getX() - 4.0f, m.py (v), plot.getX(), m.py (v), 1.0f);
        // The text ends 6 units left of the plot, and the y axis label begins about 40 units out,
        // so tick labels wider than some 34 units run into it.
        g.drawText (panel.y.format (v), Rectangle<float> (plot.getX() - 86.0f, m.py (v) - 9.0f, 80.0f, 18.0f),
                    Justification::centredRight, false);
    }

    // Axis labels: x centred below, y rotated along the left edge.
    g.setColour (ink);
    g.setFont (fonts.text (labelHeight));
    g.drawText (panel.x.label, Rectangle<float> (plot.getX(), plot.getBottom() + 24.0f, plot.getWidth(), 20.0f),
                Justification::centred, false);
    {
        // Limits the rotation to this block; without the restore everything drawn afterwards would
        // be turned as well.
        juce::Graphics::ScopedSaveState state (g);
        const float cx = plot.getX() - 50.0f, cy = plot.getCentreY();
        g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, cx, cy));
        // The box is as wide as the plot is high, because its width runs along the y axis once the
        // quarter turn is applied. The text reads from bottom to top.
        g.drawText (panel.y.label, Rectangle<float> (cx - plot.getHeight() * 0.5f, cy - 10.0f, plot.getHeight(), 20.0f),
                    Justification::centred, false);
    }

    // Data, clipped to the plot.
    {
        juce::Graphics::ScopedSaveState state (g);
        // Curves may run past the axis range, and this cuts them at the plot's edge. Rules, notes
        // and the legend are cut too, so a long note near an edge loses its end.
        g.reduceClipRegion (plot.toNearestInt());

        for (const auto& r : panel.rules)
        {
            g.setColour (r.colour);
            const juce::Line<float> line = r.vertical ? juce::Line<float> (m.px (r.value), plot.getY(), m.px (r.value), plot.getBottom())
                                                      : juce::Line<float> (plot.getX(), m.py (r.value), plot.getRight(), m.py (r.value));
            // Reference lines are always dashed. The colour set above also serves the label, which
            // sits beside a vertical line and just above a horizontal one.
            strokeLine (g, line, 1.2f, true);
            g.setFont (fonts.text (tickHeight));
            if (r.vertical)
                g.drawText (r.label, Rectangle<float> (m.px (r.value) + 5.0f, plot.getY() + 4.0f, 300.0f, 18.0f),
                            Justification::centredLeft, false);
            else if (r.labelAtStart)
                g.drawText (r.label, Rectangle<float> (plot.getX() + 6.0f, m.py (r.value) - 19.0f, 300.0f, 18.0f),
                            Justification::centredLeft, false);
            else
                g.drawText (r.label, Rectangle<float> (plot.getRight() - 306.0f, m.py (r.value) - 19.0f, 300.0f, 18.0f),
                            Justification::centredRight, false);
        }

        // Pointers, so that the order can be turned round without copying the points or changing
        // the panel. The legend keeps the panel's order either way.
        std::vector<const Series*> order;
        for (const auto& s : panel.series)
            order.push_back (&s);
        if (panel.firstSeriesOnTop)
            std::reverse (order.begin(), order.end());

        for (const auto* series : order)
        {
            const auto& s = *series;
            juce::Path path;
            // The first point has to open the sub-path, since a lineTo on an empty path would draw
            // a line from the origin. Points are joined in the order given, without sorting.
            bool started = false;
            for (const auto& p : s.points)
            {
                const juce::Point<float> q (m.px (p.x), m.py (p.y));
                if (! started)
                    path.startNewSubPath (q);
                else
                    path.lineTo (q);
                started = true;
            }
            g.setColour (s.colour);
            strokePath (g, path, s.width, s.dashed);
        }

        g.setFont (fonts.text (tickHeight));
        for (const auto& n : panel.notes)
        {
            g.setColour (n.colour);
            const float x = m.px (n.x), y = m.py (n.y);
            // The box is 400 wide and starts or ends at the note's x, and it reaches 9 units above
            // and below y, which centres the text on that height.
            const auto box = n.alignRight ? Rectangle<float> (x - 400.0f, y - 9.0f, 400.0f, 18.0f)
                                          : Rectangle<float> (x, y - 9.0f, 400.0f, 18.0f);
            g.drawText (n.text, box, n.alignRight ? Justification::centredRight : Justification::centredLeft, false);
        }

        // Comes after the curves and notes so that its nearly opaque box covers whatever lies in
        // that corner.
        drawLegend (g, fonts, panel, plot);
    }

    // Drawn last and outside the clip, so that curves touching the edge do not paint over the
    // border.
    g.setColour (frame);
    g.drawRect (plot, 1.0f);
}
} // namespace

//==============================================================================
juce::String Fonts::load (const juce::File& folder)
{
    // Returns an error text, or an empty one when the font was loaded or an optional file could
    // not be read; in the latter case `into` is left as it was. An empty file is treated like an
    // unreadable one.
    auto loadOne = [&] (const char* name, juce::Typeface::Ptr& into, bool required) -> juce::String
    {
        const auto file = folder.getChildFile (name);
        juce::MemoryBlock data;
        if (! file.loadFileAsData (data) || data.getSize() == 0)
            return required ? "cannot read " + file.getFullPathName() + " (run scripts/fetch-fonts.sh)" : juce::String();
        into = juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
        // Applies to the optional font as well: a semibold file that has content but cannot be
        // used is an error, not a reason to fall back.
        if (into == nullptr)
            return file.getFullPathName() + " is not a usable font";
        return {};
    };

    if (auto error = loadOne ("source_sans_pro.otf", regular, true); error.isNotEmpty())
        return error;
    if (auto error = loadOne ("source_sans_pro_semibold.otf", semibold, false); error.isNotEmpty())
        return error;
    // Titles use the regular face when there is no semibold one, so title() needs no check of its
    // own.
    if (semibold == nullptr)
        semibold = regular;
    return {};
}

juce::Font Fonts::text (float height) const
{
    juce::Font font (regular);
    font.setHeight (height);
    return font;
}

juce::Font Fonts::title (float height) const
{
    juce::Font font (semibold);
    font.setHeight (height);
    return font;
}

juce::String number (double value, int decimals)
{
    // Rounds before the sign is looked at, so that -0.04 at one decimal reads "0.0" and not as
    // minus zero. Halves round away from zero: -12.5 with no decimals becomes 13 behind a minus
    // sign.
    const double rounded = std::round (value * std::pow (10.0, decimals)) / std::pow (10.0, decimals);
    auto text = decimals > 0 ? juce::String (std::abs (rounded), decimals) : juce::String ((long long) std::llround (std::abs (rounded)));
    return rounded < 0.0 ? juce::String::fromUTF8 ("\xe2\x88\x92") + text : text;
}

juce::Image render (const Figure& figure, const Fonts& fonts, float scale)
{
    // The image is sized in device pixels and the transform below scales the drawing, so all
    // layout stays in logical units: 1000 x 640 at scale 2 gives a 2000 x 1280 image.
    juce::Image image (juce::Image::RGB, juce::roundToInt ((float) figure.width * scale),
                       juce::roundToInt ((float) figure.height * scale), true);
    Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    g.fillAll (paper);

    auto area = Rectangle<float> (0.0f, 0.0f, (float) figure.width, (float) figure.height).reduced (24.0f, 18.0f);

    g.setColour (ink);
    g.setFont (fonts.title (25.0f));
    g.drawText (figure.title, area.removeFromTop (32.0f), Justification::centredLeft, false);
    if (figure.subtitle.isNotEmpty())
    {
        g.setColour (inkSoft);
        g.setFont (fonts.text (15.5f));
        g.drawText (figure.subtitle, area.removeFromTop (22.0f), Justification::centredLeft, false);
    }
    area.removeFromTop (14.0f);

    if (figure.footnote.isNotEmpty())
    {
        const auto lines = juce::StringArray::fromLines (figure.footnote);
        // Taken from the bottom before the panels are laid out, so that a longer footnote makes
        // the plots shorter: two lines take 36 units, plus 4 of space.
        auto foot = area.removeFromBottom (18.0f * (float) lines.size());
        g.setColour (inkSoft);
        g.setFont (fonts.text (13.5f));
        for (const auto& line : lines)
            g.drawText (line, foot.removeFromTop (18.0f), Justification::centredLeft, false);
        area.removeFromBottom (4.0f);
    }

    float total = 0.0f;
    // A panel without a weight counts as 1, so an empty list gives equal widths, and surplus
    // weights are ignored. The weights in use must not add up to zero, as the total is a divisor.
    for (size_t i = 0; i < figure.panels.size(); ++i)
        total += i < figure.panelWeights.size() ? figure.panelWeights[i] : 1.0f;

    // Read before the loop, because `area` gets narrower with each panel. With a width of 952 and
    // weights 2 and 1, the panels get about 635 and 317.
    const float width = area.getWidth();
    for (size_t i = 0; i < figure.panels.size(); ++i)
    {
        const float weight = i < figure.panelWeights.size() ? figure.panelWeights[i] : 1.0f;
        drawPanel (g, fonts, figure.panels[i], area.removeFromLeft (width * weight / total));
    }
    return image;
}
} // namespace QLM::Curves
