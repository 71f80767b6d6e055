#pragma once

// A small line-chart renderer on JUCE's software renderer: panels with axes,
// grid, labelled ticks, shaded spans, reference lines, notes and a legend,
// under a figure title.

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

namespace QLM::Curves
{
struct Fonts
{
    juce::Typeface::Ptr regular, semibold;

    /** Loads source_sans_pro.otf (and, when present, source_sans_pro_semibold.otf
        for titles) from the folder scripts/fetch-fonts.sh fills. Returns an error
        text, empty on success. */
    juce::String load (const juce::File& folder);

    juce::Font text (float height) const;
    juce::Font title (float height) const;
};

/** A number as a tick label: a true minus sign, `decimals` places. */
juce::String number (double value, int decimals = 0);

struct Axis
{
    juce::String label;
    double min = 0.0, max = 1.0;
    double major = 0.1;          // labelled ticks and grid lines
    double minor = 0.0;          // fainter grid lines, 0 for none
    std::function<juce::String (double)> format = [] (double v) { return number (v); };
};

struct Series
{
    juce::String label;
    juce::Colour colour;
    std::vector<juce::Point<double>> points;
    float width = 2.2f;
    bool dashed = false;
};

/** A shaded span of the x axis, labelled at its top. */
struct Span
{
    double from = 0.0, to = 0.0;
    juce::String label;
    juce::Colour colour = juce::Colour (0xfffff1d6);
};

/** A horizontal or vertical reference line, labelled at its end. */
struct Rule
{
    double value = 0.0;
    bool vertical = false;
    juce::String label;
    juce::Colour colour = juce::Colour (0xff8a8a8a);
    bool labelAtStart = false; // a horizontal rule's label at its left end rather than its right
};

/** Text placed at data coordinates (its left end, vertically centred). */
struct Note
{
    double x = 0.0, y = 0.0;
    juce::String text;
    juce::Colour colour = juce::Colour (0xff444444);
    bool alignRight = false;
};

enum class Corner
{
    topLeft,
    topRight,
    bottomLeft,
    bottomRight,
    none
};

struct Panel
{
    juce::String title;
    Axis x, y;
    std::vector<Span> spans;
    std::vector<Rule> rules;
    std::vector<Series> series;
    std::vector<Note> notes;
    Corner legend = Corner::bottomRight;
    juce::String legendTitle;
    bool squarePlot = false;     // a square plot area
    bool firstSeriesOnTop = false; // draw the series in reverse so the first one lies on top
};

struct Figure
{
    juce::String title, subtitle, footnote;
    int width = 1000, height = 640; // logical pixels
    std::vector<Panel> panels;      // side by side
    std::vector<float> panelWeights; // relative widths, empty for equal
};

/** Draws the figure at `scale` device pixels per logical pixel. */
juce::Image render (const Figure& figure, const Fonts& fonts, float scale);
} // namespace QLM::Curves
