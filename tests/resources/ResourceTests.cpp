// The two embedded resource sets: name lookups, the pictures' pixel sizes and
// frame grids as the controls cut them, and the about panel's font.

#include <CommonBinaryData.h>
#include <PluginBinaryData.h>

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace
{
using Lookup = const char* (*) (const char*, int&);
using FilenameLookup = const char* (*) (const char*);

// Gathers the functions and tables of one generated namespace so that the same checks can run over
// both sets. names and files are parallel arrays of count entries, while expectedFiles is kept by
// hand and has to be extended when a resource is added.
struct ResourceSet
{
    const char* name;
    Lookup lookup;
    FilenameLookup filename;
    const char* const* names;
    const char* const* files;
    int count;
    std::vector<std::string> expectedFiles;     // in list order
};

const ResourceSet& pluginSet()
{
    // The file list follows the order of the embedded tables, since the test compares entry by
    // entry; a new picture must go in at its own position.
    static const ResourceSet set {
        "PluginBinaryData", PluginBinaryData::getNamedResource, PluginBinaryData::getNamedResourceOriginalFilename,
        PluginBinaryData::namedResourceList, PluginBinaryData::originalFilenames, PluginBinaryData::namedResourceListSize,
        { "About.png", "AutoFast.png", "Background.png", "ExtSc.png", "KnobAttack.png", "KnobInput.png",
          "KnobMix.png", "KnobOutput.png", "KnobRelease.png", "KnobSCHP.png", "Link.png", "Power.png",
          "Ratio12.png", "Ratio20.png", "Ratio4.png", "Ratio8.png", "VUGR.png", "VUIn.png", "VUOut.png" }
    };
    return set;
}

const ResourceSet& commonSet()
{
    // The order here is not alphabetical, so sorting this list would make the comparison fail.
    static const ResourceSet set {
        "CommonBinaryData", CommonBinaryData::getNamedResource, CommonBinaryData::getNamedResourceOriginalFilename,
        CommonBinaryData::namedResourceList, CommonBinaryData::originalFilenames, CommonBinaryData::namedResourceListSize,
        { "banner.png", "settings.png", "compare.png", "copy.png", "preset.png", "source_sans_pro.otf" }
    };
    return set;
}

// Turns a file name into the identifier the resource is looked up by: "About.png" gives
// "About_png". Only dots are replaced, which is enough for the names listed above.
std::string resourceNameOf (std::string file)
{
    for (auto& c : file)
        if (c == '.')
            c = '_';
    return file;
}

// The lookup's hash: h = h * 31 + c over the name's bytes taken as signed chars.
juce::uint32 nameHash (const char* name)
{
    // Unsigned arithmetic wraps on overflow by definition, so long names give the same hash on
    // every platform. The cast to signed char does the same for bytes above 127, whatever the sign
    // of plain char.
    juce::uint32 h = 0;
    for (; *name != 0; ++name)
        h = h * 31u + (juce::uint32) (juce::int32) (signed char) *name;
    return h;
}

TEST (ResourceSets, ListEveryFileUnderItsNameInOrder)
{
    for (const auto* set : { &pluginSet(), &commonSet() })
    {
        SCOPED_TRACE (set->name);
        // Stops the test on a mismatch, because the loop below indexes expectedFiles up to count.
        ASSERT_EQ (set->count, (int) set->expectedFiles.size());
        std::vector<juce::uint32> hashes;
        for (int i = 0; i < set->count; ++i)
        {
            const auto& file = set->expectedFiles[(size_t) i];
            EXPECT_STREQ (set->files[i], file.c_str());
            EXPECT_EQ (set->names[i], resourceNameOf (file));
            EXPECT_STREQ (set->filename (set->names[i]), file.c_str());

            // Starts at -1 so that a lookup that leaves the size untouched fails the check below.
            int size = -1;
            const auto* bytes = set->lookup (set->names[i], size);
            EXPECT_NE (bytes, nullptr) << set->names[i];
            EXPECT_GT (size, 0) << set->names[i];

            // The byte lookup goes by the hash alone, so two names with one hash could not be told
            // apart. Each name is compared with those before it, which covers every pair once.
            for (auto h : hashes)
                EXPECT_NE (h, nameHash (set->names[i])) << "two names share a hash in " << set->name;
            hashes.push_back (nameHash (set->names[i]));
        }
    }
}

TEST (ResourceSets, NamedConstantsAreTheLookedUpBytes)
{
    struct Constant { Lookup lookup; const char* name; const char* data; int size; };
    const Constant constants[] {
        { PluginBinaryData::getNamedResource, "About_png", PluginBinaryData::About_png, PluginBinaryData::About_pngSize },
        { PluginBinaryData::getNamedResource, "Background_png", PluginBinaryData::Background_png, PluginBinaryData::Background_pngSize },
        { PluginBinaryData::getNamedResource, "KnobSCHP_png", PluginBinaryData::KnobSCHP_png, PluginBinaryData::KnobSCHP_pngSize },
        { PluginBinaryData::getNamedResource, "Power_png", PluginBinaryData::Power_png, PluginBinaryData::Power_pngSize },
        { CommonBinaryData::getNamedResource, "banner_png", CommonBinaryData::banner_png, CommonBinaryData::banner_pngSize },
        { CommonBinaryData::getNamedResource, "settings_png", CommonBinaryData::settings_png, CommonBinaryData::settings_pngSize },
        { CommonBinaryData::getNamedResource, "source_sans_pro_otf", CommonBinaryData::source_sans_pro_otf, CommonBinaryData::source_sans_pro_otfSize },
    };
    for (const auto& c : constants)
    {
        int size = -1;
        // Both sides are const char pointers, so this compares addresses: the lookup must hand out
        // the embedded array itself, not a copy with equal bytes.
        EXPECT_EQ (c.lookup (c.name, size), c.data) << c.name;
        EXPECT_EQ (size, c.size) << c.name;
    }
}

TEST (ResourceSets, LookupRejectsWhatIsNotAResourceNameOfTheSet)
{
    struct Case { Lookup lookup; FilenameLookup filename; const char* name; const char* why; };
    // Each row pairs the two lookups of one namespace with a name that neither may accept. Names
    // are matched with their letter case, in identifier form and only within their own set.
    const Case cases[] {
        { PluginBinaryData::getNamedResource, PluginBinaryData::getNamedResourceOriginalFilename, nullptr, "null name" },
        { PluginBinaryData::getNamedResource, PluginBinaryData::getNamedResourceOriginalFilename, "", "empty name" },
        { CommonBinaryData::getNamedResource, CommonBinaryData::getNamedResourceOriginalFilename, nullptr, "null name" },
        { CommonBinaryData::getNamedResource, CommonBinaryData::getNamedResourceOriginalFilename, "", "empty name" },
        { PluginBinaryData::getNamedResource, PluginBinaryData::getNamedResourceOriginalFilename, "about_png", "other letter case" },
        { PluginBinaryData::getNamedResource, PluginBinaryData::getNamedResourceOriginalFilename, "BACKGROUND_PNG", "other letter case" },
        { CommonBinaryData::getNamedResource, CommonBinaryData::getNamedResourceOriginalFilename, "Banner_png", "other letter case" },
        { PluginBinaryData::getNamedResource, PluginBinaryData::getNamedResourceOriginalFilename, "About.png", "file name" },
        { CommonBinaryData::getNamedResource, CommonBinaryData::getNamedResourceOriginalFilename, "source_sans_pro.otf", "file name" },
        { PluginBinaryData::getNamedResource, PluginBinaryData::getNamedResourceOriginalFilename, "settings_png", "other set" },
        { PluginBinaryData::getNamedResource, PluginBinaryData::getNamedResourceOriginalFilename, "source_sans_pro_otf", "other set" },
        { CommonBinaryData::getNamedResource, CommonBinaryData::getNamedResourceOriginalFilename, "Background_png", "other set" },
        { CommonBinaryData::getNamedResource, CommonBinaryData::getNamedResourceOriginalFilename, "Link_png", "other set" },
        { PluginBinaryData::getNamedResource, PluginBinaryData::getNamedResourceOriginalFilename, "Knob_png", "unknown" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.why) + ": " + (c.name != nullptr ? c.name : "(null)"));
        // An arbitrary value other than zero shows that a failed lookup resets the size to 0.
        int size = 12345;
        EXPECT_EQ (c.lookup (c.name, size), nullptr);
        EXPECT_EQ (size, 0);
        // The null name goes to the byte lookup only.
        if (c.name != nullptr)
        {
            EXPECT_EQ (c.filename (c.name), nullptr);
        }
    }
}

TEST (ResourceSets, LookupMatchesOnTheNameHashAlone)
{
    // Raising one character by 1 and lowering the next by 31 keeps h * 31 + c.
    const std::string alias = "MJnk_png";
    // "Li" gives 76 * 31 + 105 = 2461, and "MJ" gives 77 * 31 + 74 = 2461. The characters after
    // them are the same, so the full hashes are equal too.
    ASSERT_EQ (nameHash (alias.c_str()), nameHash ("Link_png"));
    int size = 0;
    EXPECT_EQ (PluginBinaryData::getNamedResource (alias.c_str(), size), PluginBinaryData::Link_png);
    EXPECT_EQ (size, PluginBinaryData::Link_pngSize);
    // The file name lookup compares the whole name, so it turns down the alias that the byte
    // lookup has just accepted.
    EXPECT_EQ (PluginBinaryData::getNamedResourceOriginalFilename (alias.c_str()), nullptr);
}

//==============================================================================
struct PictureLayout
{
    const char* name;
    // Chooses the set that decode() searches: true for CommonBinaryData, false for
    // PluginBinaryData.
    bool common;
    // Width and height are those of the whole sheet in pixels. One frame is width / columns by
    // height / rows, so KnobInput_png has frames of 300 by 30300 / 101 = 300 pixels.
    int width, height, columns, rows;
    // True when every sampled pixel must have full alpha; false demands at least one sampled pixel
    // without it.
    bool opaque;
};

// Background_png must stay at index 1, as the test of the printed scales takes it from there. The
// other tests walk the table and choose their rows by name, size or set.
const PictureLayout pictures[] {
    { "About_png", false, 2560, 480, 1, 1, true },
    { "Background_png", false, 2560, 480, 1, 1, true },
    { "KnobInput_png", false, 300, 30300, 1, 101, false },
    { "KnobOutput_png", false, 300, 30300, 1, 101, false },
    { "KnobAttack_png", false, 190, 19190, 1, 101, false },
    { "KnobRelease_png", false, 190, 19190, 1, 101, false },
    { "KnobSCHP_png", false, 190, 19190, 1, 101, false },
    { "KnobMix_png", false, 190, 19190, 1, 101, false },
    { "Power_png", false, 64, 128, 1, 2, false },
    { "Link_png", false, 128, 128, 2, 2, false },
    { "ExtSc_png", false, 128, 128, 2, 2, false },
    { "AutoFast_png", false, 128, 128, 2, 2, false },
    { "Ratio4_png", false, 128, 128, 2, 2, false },
    { "Ratio8_png", false, 128, 128, 2, 2, false },
    { "Ratio12_png", false, 128, 128, 2, 2, false },
    { "Ratio20_png", false, 128, 128, 2, 2, false },
    { "VUIn_png", false, 128, 128, 2, 2, false },
    { "VUGR_png", false, 128, 128, 2, 2, false },
    { "VUOut_png", false, 128, 128, 2, 2, false },
    { "banner_png", true, 342, 108, 1, 2, false },
    { "settings_png", true, 46, 108, 1, 2, false },
};

juce::Image decode (const PictureLayout& layout)
{
    int size = 0;
    const auto* data = layout.common ? CommonBinaryData::getNamedResource (layout.name, size)
                                   : PluginBinaryData::getNamedResource (layout.name, size);
    // An unknown name gives an invalid image, which the caller can detect with isValid().
    if (data == nullptr)
        return {};
    // The cache finds the picture by the address of its embedded bytes, so several tests can ask
    // for a large sheet without decoding it each time.
    return juce::ImageCache::getFromMemory (data, size);
}

// Averages brightness weighted by alpha, so a transparent pixel counts as black: brightness 0.8 at
// alpha 0.5 adds 0.4. The area must lie inside the image and must not be empty, as its size is the
// divisor.
double meanBrightness (const juce::Image& image, juce::Rectangle<int> area)
{
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    double sum = 0.0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = pixels.getPixelColour (x, y);
            sum += c.getPerceivedBrightness() * c.getFloatAlpha();
        }
    return sum / (double) (area.getWidth() * area.getHeight());
}

TEST (EmbeddedPictures, DecodeAtTheirSizeAndFrameGrid)
{
    for (const auto& layout : pictures)
    {
        SCOPED_TRACE (layout.name);
        const auto image = decode (layout);
        // The pixel access below needs a valid image, so a failed decode ends the test here.
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), layout.width);
        EXPECT_EQ (image.getHeight(), layout.height);
        EXPECT_EQ (image.getWidth() % layout.columns, 0);
        EXPECT_EQ (image.getHeight() % layout.rows, 0);

        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
        bool allOpaque = true;
        // Samples every seventh pixel both ways to keep large sheets quick: 2560 by 480 takes 366
        // * 69 = 25254 reads instead of over a million. The loops end at the first pixel that is
        // not opaque.
        for (int y = 0; y < image.getHeight() && allOpaque; y += 7)
            for (int x = 0; x < image.getWidth() && allOpaque; x += 7)
                allOpaque = pixels.getPixelColour (x, y).getAlpha() == 255;
        EXPECT_EQ (allOpaque, layout.opaque) << "the editor's picture area is opaque; controls lie over it";

        // The decoded picture is shared through the image cache.
        const auto again = decode (layout);
        // Compares the pixel data pointers, not the contents. The first image is still held, so
        // its cache entry cannot have been dropped in between.
        EXPECT_EQ (again.getPixelData(), image.getPixelData());
    }
}

TEST (EmbeddedPictures, ToggleOnFrameIsLitAndColumnsMatch)
{
    for (const auto& layout : pictures)
    {
        const juce::String name (layout.name);
        // Leaves the sheets of toggle frames: the width test drops the two full-size pictures, the
        // name test the knobs, and the last one the common pictures.
        if (layout.width > 128 || name.startsWith ("Knob") || layout.common)
            continue;
        SCOPED_TRACE (layout.name);
        const auto image = decode (layout);
        // The frames are square, so this one number serves as both width and height: 128 / 2 = 64
        // for two columns, and 64 / 1 = 64 for Power_png.
        const auto frame = image.getWidth() / layout.columns;
        const auto off = meanBrightness (image, { 0, 0, frame, frame });
        // The second row of the sheet starts at y = frame.
        const auto on = meanBrightness (image, { 0, frame, frame, frame });
        // The margin is on the 0 to 1 scale of meanBrightness(), so a barely visible difference
        // does not pass.
        EXPECT_GT (on, off + 0.08) << "the lower (on) frame must be clearly brighter than the upper (off) one";
        if (layout.columns == 2)
        {
            // Equal pixels are summed in the same order, so the two means can be compared this
            // tightly. Only the lower frames of the two columns are compared.
            EXPECT_DOUBLE_EQ (meanBrightness (image, { frame, frame, frame, frame }), on);
        }
    }
}

TEST (EmbeddedPictures, KnobPointerTurnsOverThePrintedArc)
{
    // Frame i shows the pointer at -135 + 2.7 * i degrees, clockwise from straight up;
    // the white index line sits on the skirt, between 78 % and 97 % of its radius.
    for (const auto& layout : pictures)
    {
        if (! juce::String (layout.name).startsWith ("Knob"))
            continue;
        SCOPED_TRACE (layout.name);
        const auto image = decode (layout);
        const auto frame = layout.width;
        // The skirt's radius in pixels for the two frame sizes, 300 and 190. The band searched
        // below is narrower than the line itself: for 90 it runs from 72 to 85.5 pixels, which
        // keeps the line's soft ends out.
        const auto skirt = frame == 300 ? 90.0 : 56.0;
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);

        // Takes both ends, the centre and some frames between them. Frame 50 must point straight
        // up, as -135 + 2.7 * 50 = 0.
        for (int i : { 0, 10, 25, 50, 63, 75, 90, 100 })
        {
            double sx = 0.0, sy = 0.0;
            int found = 0;
            for (int y = 0; y < frame; ++y)
                for (int x = 0; x < frame; ++x)
                {
                    // The half pixel measures from the pixel's centre, so the offsets are
                    // symmetrical about the middle of the frame.
                    const auto dx = x + 0.5 - frame * 0.5, dy = y + 0.5 - frame * 0.5;
                    const auto r = std::hypot (dx, dy);
                    if (r < skirt * 0.80 || r > skirt * 0.95)
                        continue;
                    // Frames are stacked downwards, so frame i begins at row i * frame.
                    const auto c = pixels.getPixelColour (x, i * frame + y);
                    // Accepts only nearly opaque, nearly white pixels; the lower limit for blue
                    // lets a slightly warm white through.
                    if (c.getAlpha() > 200 && c.getRed() > 200 && c.getGreen() > 200 && c.getBlue() > 190)
                    {
                        // Adds unit vectors, so each pixel has the same weight whatever its
                        // distance from the centre, and the sum points along the middle of the
                        // line.
                        sx += dx / r;
                        sy += dy / r;
                        ++found;
                    }
                }
            // Needed before the angle is taken: with no pixels atan2 (0, 0) gives 0, which would
            // pass as a correct pointer in frame 50.
            ASSERT_GT (found, 10) << "no pointer found in frame " << i;
            // Image y grows downwards, so -sy is up, and putting x first measures clockwise from
            // there. A line to the lower left with sx = -1 and sy = 1 gives -135 degrees, as frame
            // 0 should.
            const auto measured = juce::radiansToDegrees (std::atan2 (sx, -sy));
            // The tolerance is little more than the 2.7 degrees between neighbouring frames.
            EXPECT_NEAR (measured, -135.0 + 2.7 * i, 3.0) << "frame " << i;
        }
    }
}

TEST (EmbeddedPictures, PrintedScalesLieWhereTheControlsPoint)
{
    // Background pixels are at twice the design units. A scale mark must sit exactly where
    // the control points for its value, and the face between two marks must be clear.
    const auto background = decode (pictures[1]);
    ASSERT_TRUE (background.isValid());
    const juce::Image::BitmapData pixels (background, juce::Image::BitmapData::readOnly);
    // Darkest and lightest pixel around a point given in design units.
    auto brightnessAt = [&] (juce::Point<double> design, double radius, double angle)
    {
        // Goes from design units to pixels by doubling. Sine for x and minus cosine for y make
        // angle 0 point up and positive angles turn clockwise, as the controls do.
        const auto x = (int) std::floor (2.0 * (design.x + radius * std::sin (angle)));
        const auto y = (int) std::floor (2.0 * (design.y - radius * std::cos (angle)));
        // Starts inverted, lightest as the minimum and darkest as the maximum, so the first pixel
        // read replaces both.
        std::pair<float, float> range { 1.0f, 0.0f };
        // Looks at a patch of 3 by 3 pixels, so a thin mark is still found when rounding lands
        // beside it. The point must lie at least one pixel inside the picture.
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
            {
                const auto b = pixels.getPixelColour (x + dx, y + dy).getPerceivedBrightness();
                range = { std::min (range.first, b), std::max (range.second, b) };
            }
        return range;
    };

    // VU needle: pivot below the display (912, 50, 171, 75); value 0.7 x 10^(dB / 20);
    // angle (value - 0.5) x 85.5 degrees. Marks are dark ink on a light face.
    const juce::Point<double> pivot { 999.5, 180.5 };
    // At 0 dB the value is 0.7, so the needle stands (0.7 - 0.5) * 85.5 = 17.1 degrees right of
    // upright; at -20 dB the value is 0.07 and the angle about -36.8 degrees.
    auto needleAngle = [] (double dB) { return (0.7 * std::pow (10.0, dB / 20.0) - 0.5) * juce::MathConstants<double>::pi * 85.5 / 180.0; };
    // A mark is dark, so the darkest pixel of the patch has to be dark enough.
    for (double dB : { -20.0, -10.0, -7.0, -5.0, -3.0, -2.0, -1.0, 0.0, 1.0, 2.0, 3.0 })
        EXPECT_LT (brightnessAt (pivot, 105.0, needleAngle (dB)).first, 0.45) << "no VU mark at " << dB << " dB";
    // If even the darkest pixel is light, the whole patch is free of ink. Each of these values
    // lies between two of the marks above, such as -8.5 between -10 and -7.
    for (double dB : { -18.0, -12.0, -8.5, -2.5, -1.5 })
        EXPECT_GT (brightnessAt (pivot, 107.0, needleAngle (dB)).first, 0.6) << "VU face not clear at " << dB << " dB";

    // Knobs: frame 0 at -135 degrees to frame 100 at +135; light ticks on the dark panel.
    struct KnobScale { const char* name; juce::Point<double> centre; double tickRadius; std::vector<double> marks; };
    // Gives segments + 1 evenly spaced values from 0 to 1: even (5) yields 0, 0.2, 0.4, 0.6, 0.8
    // and 1.
    auto even = [] (int segments)
    {
        std::vector<double> v;
        for (int i = 0; i <= segments; ++i)
            v.push_back ((double) i / segments);
        return v;
    };
    // Centres and radii are in design units, and the marks are normalised knob values. The scales
    // are evenly spaced by knob travel even where the printed figures are not, as with the
    // frequencies.
    const KnobScale knobs[] {
        { "input gain", { 152.0, 125.0 }, 55.0, even (9) },       // -144, -48, -42 ... -6, 0 dB
        { "output gain", { 341.0, 125.0 }, 55.0, even (9) },
        { "attack", { 543.5, 116.5 }, 35.5, even (6) },           // 1 ... 7
        { "release", { 682.5, 116.5 }, 35.5, even (6) },
        { "sidechain high-pass", { 822.5, 116.5 }, 35.5, even (6) }, // 7.5, 40, 80, 125, 250, 500, 1000 Hz
        { "mix", { 1202.5, 116.5 }, 35.5, even (5) },             // 0, 20 ... 100 %
    };
    // Value 0.5 points straight up. The second input gain mark, at 1 / 9, lies at -135 + 30 = -105
    // degrees.
    auto knobAngle = [] (double value) { return juce::degreesToRadians (-135.0 + 270.0 * value); };
    for (const auto& k : knobs)
    {
        for (size_t i = 0; i < k.marks.size(); ++i)
        {
            // Here the ink is light on a dark panel, so the lightest pixel of the patch is the one
            // that shows the tick.
            EXPECT_GT (brightnessAt (k.centre, k.tickRadius, knobAngle (k.marks[i])).second, 0.6) << k.name << " mark " << i;
            // The last mark has no neighbour after it, and reading the next entry would run past
            // the vector.
            if (i + 1 < k.marks.size())
            {
                // A quarter of the way to the next mark. For even (6) the first such point is 0.25
                // / 6, about 0.042, or -123.75 degrees.
                const auto between = k.marks[i] + 0.25 * (k.marks[i + 1] - k.marks[i]);
                // A low value for the lightest pixel means no part of a tick reaches into the
                // patch.
                EXPECT_LT (brightnessAt (k.centre, k.tickRadius, knobAngle (between)).second, 0.35) << k.name << " after mark " << i;
            }
        }
    }
}

TEST (EmbeddedFont, LoadsAsSourceSansProTypeface)
{
    const auto typeface = juce::Typeface::createSystemTypefaceFor (CommonBinaryData::source_sans_pro_otf,
                                                                    (size_t) CommonBinaryData::source_sans_pro_otfSize);
    // The checks below call through this pointer, so a font that fails to load must end the test
    // here.
    ASSERT_NE (typeface, nullptr);
    // The name and style come from the loaded typeface, so a different font or weight embedded
    // under the same resource name is noticed.
    EXPECT_EQ (typeface->getName(), "Source Sans Pro");
    EXPECT_EQ (typeface->getStyle(), "Regular");

    juce::Font font (typeface);
    font.setHeight (16.0f);
    const juce::String version ("VERSION 3.0.0 BUILD 336");
    const auto width = font.getStringWidthFloat (version);
    // The limits are loose on purpose of the check: 23 characters between 100 and 250 units
    // average about 4.3 to 10.9 each, which rules out missing or absurdly wide glyphs without
    // fixing exact metrics.
    EXPECT_GT (width, 100.0f);
    EXPECT_LT (width, 250.0f);

    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    typeface->getGlyphPositions ("V", glyphs, offsets);
    // One character must give one glyph, and glyphs[0] is read below.
    ASSERT_EQ (glyphs.size(), 1);
    juce::Path outline;
    EXPECT_TRUE (typeface->getOutlineForGlyph (glyphs[0], outline));
    // A glyph can exist and still draw nothing, so the outline of "V" has to contain something.
    EXPECT_FALSE (outline.isEmpty());
}
} // namespace
