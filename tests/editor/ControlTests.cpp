// The window's controls on their own: film-strip frames, toggle columns and
// inverted frames, the push buttons, the needle's geometry and drawing, meter
// clamping and repainting, and the about panel.

#include "EditorHarness.h"

#include "gui/About.h"
#include "gui/ImageButton.h"
#include "gui/Knob.h"
#include "gui/NeedleMeter.h"
#include "gui/Toggle.h"
#include "gui/TransparentButton.h"
#include "product/PlovexLayout.h"

#include <CommonBinaryData.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace QLM;
using namespace QLM::Test;

namespace
{
/** The needle Plovex's window draws. */
NeedleMeter::Geometry productNeedle()
{
    using Needle = Plovex::Layout::Needle;
    // Geometry is filled by position, so the order must stay sweep, length, pivot offset. Taking
    // the numbers from the layout table keeps the drawing tests on the same needle as the window.
    return { Needle::sweepDegrees, Needle::length, Needle::pivotOffset };
}

// At scale 1 the image has one pixel per unit of the component. A component that isn't opaque is
// drawn onto a transparent image, which is what isBlank() relies on.
juce::Image snapshot (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), false, 1.0f);
}

// Compares sizes first, because getPixelAt() gives a transparent colour outside an image and
// differing sizes could otherwise pass as equal. The match is exact, with no tolerance.
bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

// Blank means that every pixel is fully transparent; an image filled with opaque white doesn't
// count. An empty image does, so this alone doesn't prove that the component had a size.
bool isBlank (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;

    return true;
}

/** A knob as the editor makes it, with its parameter's 0..1 range. */
struct AttackKnob : Knob
{
    // No parameter is attached here to set the range, and a JUCE slider starts with 0 to 10, so
    // the constructor sets it.
    AttackKnob() : Knob ("KnobAttack_png", 101, { 496, 69, 95, 95 }) { setRange (0.0, 1.0); }
};
} // namespace

//==============================================================================
TEST (Knob, CutsItsFilmStripIntoEqualFrames)
{
    AttackKnob knob;
    EXPECT_EQ (knob.numFrames, 101);
    // The frames are twice the 95 units at which the knob is drawn.
    EXPECT_EQ (knob.frameWidth, 190);
    EXPECT_EQ (knob.frameHeight, 190);
    EXPECT_EQ (knob.drawSize, juce::Rectangle<int> (496, 69, 95, 95));
    EXPECT_EQ (knob.getBounds(), juce::Rectangle<int> (496, 69, 95, 95));
    EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::NoTextBox);

    // A second strip with larger frames shows that the frame size comes from the picture that is
    // passed in.
    const auto& inputPlacement = Plovex::Layout::knobs().front();
    Knob input (juce::String (inputPlacement.picture) + "_png", Plovex::Layout::knobFrames, inputPlacement.bounds);
    EXPECT_EQ (input.frameWidth, 300);
    EXPECT_EQ (input.frameHeight, 300);
}

TEST (Knob, ShowsTheFrameOfItsValueRoundingDown)
{
    struct Case { double value; int frame; };
    // The frame is value * 100 rounded down: 0.0149 gives 1.49 and so frame 1, 0.999 gives 99.9
    // and so frame 99. Only exactly 1.0 reaches the last frame, 100. The nextafter() row also
    // needs double precision, since as a float that value would round to 1.0 and show frame 100.
    const Case cases[] = { { 0.0, 0 }, { 0.25, 25 }, { 0.5, 50 }, { 0.999, 99 }, { std::nextafter (1.0, 0.0), 99 },
                           { 1.0, 100 }, { 0.0149, 1 }, { 0.0099, 0 } };

    for (const auto& c : cases)
    {
        AttackKnob knob;
        knob.setValue (c.value, juce::dontSendNotification);
        EXPECT_EQ (knob.getFrameIndex(), c.frame) << c.value;
    }

    AttackKnob knob;
    // Values within one frame draw the same picture; the next frame differs.
    knob.setValue (0.991, juce::dontSendNotification);
    const auto a = snapshot (knob);
    knob.setValue (0.999, juce::dontSendNotification);
    const auto b = snapshot (knob);
    knob.setValue (1.0, juce::dontSendNotification);
    const auto last = snapshot (knob);
    // 0.991 and 0.999 both fall on frame 99, while 1.0 falls on frame 100.
    EXPECT_TRUE (samePixels (a, b));
    EXPECT_FALSE (samePixels (b, last));
}

TEST (Knob, WithoutAPictureDrawsNothingAndStillWorks)
{
    // A resource name that isn't found must leave a frame size of 0 by 0 and an empty drawing,
    // while the slider underneath keeps taking values.
    Knob knob ("NoSuchPicture_png", 101, { 0, 0, 95, 95 });
    knob.setRange (0.0, 1.0);
    EXPECT_EQ (knob.frameWidth, 0);
    EXPECT_EQ (knob.frameHeight, 0);
    EXPECT_TRUE (isBlank (snapshot (knob)));

    knob.setValue (0.7);
    EXPECT_DOUBLE_EQ (knob.getValue(), 0.7);
}

TEST (Knob, SnapsOnlyWhenAskedTo)
{
    AttackKnob knob;
    EXPECT_DOUBLE_EQ (knob.snapValue (0.42, juce::Slider::absoluteDrag), 0.42);

    knob.snapEnabled = 1;
    // Thresholds and targets are matched by index, and a value equal to a threshold still belongs
    // to it: 0.1 and 0.25 both go to the first target, 0.0. 0.3 falls under the second threshold,
    // which has no target, and gives 0.0. 0.9 is above both and goes to 1.0.
    knob.snapThresholds = { 0.25, 0.5 };
    knob.snapTargets = { 0.0 };

    struct Case { double value, snapped; };
    const Case cases[] = { { 0.1, 0.0 }, { 0.25, 0.0 }, { 0.3, 0.0 } /* no target for the second threshold */, { 0.9, 1.0 } };

    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (knob.snapValue (c.value, juce::Slider::absoluteDrag), c.snapped) << c.value;
}

//==============================================================================
TEST (Toggle, InvertedFramesShowTheTopHalfWhileOff)
{
    struct Case { bool inverted, on; int sourceY; };
    // The top half (y = 0) is shown when exactly one of the two flags is set, the bottom half (y =
    // 64) when they are equal. For example, inverted and on gives 64.
    const Case cases[] = { { false, true, 0 }, { false, false, 64 }, { true, false, 0 }, { true, true, 64 } };

    for (const auto& c : cases)
    {
        Toggle toggle ("Power_png", { 23, 43, 32, 32 });
        toggle.invertFrames = c.inverted;
        toggle.setToggleState (c.on, juce::dontSendNotification);
        EXPECT_EQ (toggle.getSourceArea(), juce::Rectangle<int> (0, c.sourceY, 64, 64))
            << "inverted " << c.inverted << ", on " << c.on;
    }

    // An inverted toggle that is off looks like a plain one that is on.
    Toggle inverted ("Power_png", { 0, 0, 32, 32 }), plain ("Power_png", { 0, 0, 32, 32 });
    inverted.invertFrames = true;
    plain.setToggleState (true, juce::dontSendNotification);
    EXPECT_TRUE (samePixels (snapshot (inverted), snapshot (plain)));
    inverted.setToggleState (true, juce::dontSendNotification);
    EXPECT_FALSE (samePixels (snapshot (inverted), snapshot (plain)));
}

TEST (Toggle, ReadsTheColumnItIsGiven)
{
    // With the default single column, a frame is the full 128 pixels wide and half the picture
    // high.
    Toggle toggle ("Link_png", { 23, 120, 32, 32 });
    EXPECT_EQ (toggle.frameWidth, 128);
    EXPECT_EQ (toggle.frameHeight, 64);

    // Two columns halve the frame width to 64. The toggle is off and in column 0, so it reads the
    // lower left quarter.
    toggle.setNumColumns (2);
    EXPECT_EQ (toggle.frameWidth, 64);
    EXPECT_EQ (toggle.getSourceArea(), juce::Rectangle<int> (0, 64, 64, 64));

    // Column and state act independently: the column moves x by one frame width, 1 * 64, and the
    // state alone moves y between 64 and 0.
    toggle.setColumn (1);
    EXPECT_EQ (toggle.getSourceArea(), juce::Rectangle<int> (64, 64, 64, 64));
    toggle.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (toggle.getSourceArea(), juce::Rectangle<int> (64, 0, 64, 64));

    // Dividing a missing picture into columns must leave the width at 0 and still draw nothing.
    Toggle missing ("NoSuchPicture_png", { 0, 0, 32, 32 });
    missing.setNumColumns (2);
    EXPECT_EQ (missing.frameWidth, 0);
    EXPECT_TRUE (isBlank (snapshot (missing)));
}

TEST (Toggle, DoubleClickRunsTwoClicksThenItsCallback)
{
    Toggle toggle ("Power_png", { 0, 0, 32, 32 });
    HostWindow window (toggle);
    Mouse mouse (window);

    juce::StringArray calls;
    // The callback reads the state when it runs, so the recorded text also proves that the toggle
    // has already flipped by the time onClick is called.
    toggle.onClick = [&] { calls.add (toggle.getToggleState() ? "click on" : "click off"); };
    toggle.onDoubleClick = [&] { calls.add ("double click"); };

    // Both halves of the double click flip the toggle, so it ends as it began, off, and the extra
    // callback comes last.
    mouse.doubleClick (toggle, { 16.0f, 16.0f });
    EXPECT_EQ (calls.joinIntoString (", "), "click on, click off, double click");

    // A single click never counts as a double one.
    calls.clear();
    // The double click left the toggle off, so one more click has to report "click on".
    mouse.click (toggle, { 16.0f, 16.0f });
    EXPECT_EQ (calls.joinIntoString (", "), "click on");
}

//==============================================================================
TEST (ImageButton, ShowsItsSecondFrameOnlyWhileHeld)
{
    ImageButton button;
    button.setBounds (0, 0, 23, 27);
    button.setImage (juce::ImageCache::getFromMemory (CommonBinaryData::settings_png, CommonBinaryData::settings_pngSize), 2);
    EXPECT_EQ (button.getName(), "ImageButton");
    EXPECT_EQ (button.frameWidth, 46);
    EXPECT_EQ (button.frameHeight, 54);

    HostWindow window (button);
    Mouse mouse (window);
    int clicks = 0;
    button.onClick = [&] { ++clicks; };

    // The pointer is put over the button before the first snapshot, because the snapshot after the
    // release is taken with the pointer there too. Both then show the same hover state.
    mouse.moveTo (button, { 10.0f, 10.0f });
    const auto up = snapshot (button);
    EXPECT_EQ (button.getFrameIndex (button.isDown()), 0) << "hovering changes nothing";

    mouse.press (button, { 10.0f, 10.0f }, juce::ModifierKeys::leftButtonModifier);
    EXPECT_TRUE (button.isDown());
    EXPECT_EQ (button.getFrameIndex (button.isDown()), 1);
    EXPECT_FALSE (samePixels (up, snapshot (button)));

    // Released over the button, the press counts as one click and the first frame returns.
    mouse.release();
    EXPECT_EQ (button.getFrameIndex (button.isDown()), 0);
    EXPECT_TRUE (samePixels (up, snapshot (button)));
    EXPECT_EQ (clicks, 1);

    // Without a picture nothing is drawn and a press shows no second frame.
    ImageButton empty;
    empty.setBounds (0, 0, 10, 10);
    // Even when asked for the held state, a button without a picture has to stay at frame 0.
    EXPECT_EQ (empty.getFrameIndex (true), 0);
    EXPECT_TRUE (isBlank (snapshot (empty)));
}

TEST (TransparentButton, DrawsNothingAndTakesClicksEverywhere)
{
    TransparentButton button ("TransparentButton");
    button.setBounds (0, 0, 75, 75);
    EXPECT_TRUE (isBlank (snapshot (button)));

    HostWindow window (button);
    Mouse mouse (window);
    int clicks = 0;
    button.onClick = [&] { ++clicks; };

    // The points lie just inside the four corners and at the centre, so a click area that followed
    // drawn pixels or a rounded outline would miss some of the five clicks.
    for (const auto corner : { juce::Point<float> (1, 1), juce::Point<float> (73, 1), juce::Point<float> (37, 37),
                               juce::Point<float> (1, 73), juce::Point<float> (73, 73) })
        mouse.click (button, corner);

    EXPECT_EQ (clicks, 5);
}

//==============================================================================
TEST (Meter, ClampsIntoZeroToOne)
{
    struct Case { double in, stored; };
    // NaN needs its own row: every ordered comparison with it is false, so a plain two-sided clamp
    // would let it through. It must be stored as 0.0, while the infinities go to the nearer end.
    const Case cases[] = { { 0.3, 0.3 }, { 1.7, 1.0 }, { -0.2, 0.0 }, { 1.0, 1.0 }, { 0.0, 0.0 },
                           { std::numeric_limits<double>::infinity(), 1.0 },
                           { -std::numeric_limits<double>::infinity(), 0.0 },
                           { std::numeric_limits<double>::quiet_NaN(), 0.0 } };

    for (const auto& c : cases)
    {
        Meter meter ({ 0, 0, 10, 10 });
        // Moving away from zero first means that a stored 0.0 must come from the call under test
        // and not from the meter's starting value.
        meter.setValue (0.5);
        meter.setValue (c.in);
        EXPECT_EQ (meter.value, c.stored) << c.in;
    }
}

TEST (Meter, ShowsItsValueInItsLabel)
{
    Meter meter ({ 0, 0, 10, 10 });
    juce::Label label;
    meter.valueLabel = &label;

    meter.setValue (0.25);
    EXPECT_EQ (label.getText(), juce::String (0.25));

    // The function receives the clamped value: 1.5 is stored as 1.0 and reads "100 %", not "150
    // %".
    meter.textFunction = [] (double v) { return juce::String (juce::roundToInt (v * 100.0)) + " %"; };
    meter.setValue (1.5);
    EXPECT_EQ (label.getText(), "100 %");
}

TEST (Meter, RepaintsOnlyItsOwnAreaAndOnlyOnAChange)
{
    // The counting is done by the parent: the needle is see-through, so redrawing any part of it
    // redraws the face beneath, which records the area.
    PaintCounting<juce::Component> face;
    face.setOpaque (true);
    face.setSize (300, 200);
    NeedleMeter needle ({ 50, 40, 171, 75 }, productNeedle());
    face.addAndMakeVisible (needle);
    // Clear of the needle: once it has been drawn again, so has all asked for before.
    PaintMarker marker (face, { 0, 190, 10, 10 });
    HostWindow window (face);

    // Until the window has been shown and drawn in full, and whatever the display
    // had it show on top of that has been drawn too.
    ASSERT_TRUE (runMessagesUntil ([&] { return face.painted.contains (face.getLocalBounds()); }))
        << "drawn: " << face.painted.toString();
    ASSERT_TRUE (syncDisplay());
    ASSERT_TRUE (marker.flush());

    struct Step { double value; bool repaints; };
    // Each step is judged against the value left by the one before, so the order matters. The
    // meter starts at 0.0, and a change of one floating-point step is too small to draw. 1.3
    // repaints because it moves 0.41 to 1.0; the following 1.0 and 2.0 both end at that same 1.0.
    const Step steps[] = { { 0.0, false }, { 0.4, true }, { 0.4, false }, { std::nextafter (0.4, 1.0), false }, { 0.41, true },
                           { 1.3, true }, { 1.0, false }, { 2.0, false } };

    // A loaded display server may send the odd exposure of the whole window; a meter
    // that repainted wrongly would do so on every pass, so one clean pass is enough.
    const auto pass = [&] {
        // Faults are gathered as text because gtest's ASSERT macros can't be used in a function
        // that returns a value, and because a failed pass may be retried.
        juce::String faults;
        for (const auto& step : steps)
        {
            // Cleared for each step, so that the count and area belong to this value alone.
            face.resetCount();
            needle.setValue (step.value);

            // Drawn with whatever the value asked for, if it asked.
            if (! marker.flush())
            {
                faults << "value " << step.value << ": the window stopped drawing; ";
                break;
            }

            if ((face.paints > 0) != step.repaints)
                faults << "value " << step.value << (step.repaints ? " did not repaint; " : " repainted; ");
            else if (step.repaints && ! needle.getBounds().contains (face.painted))
                faults << "value " << step.value << " painted " << face.painted.toString() << "; ";
        }
        return faults;
    };

    juce::String faults = pass();
    for (int attempt = 1; attempt < 4 && faults.isNotEmpty(); ++attempt)
    {
        // A pass ends at 1.0, but its first step expects no change at 0.0. The needle is put back
        // and that repaint drawn before counting starts again.
        needle.setValue (0.0);
        ASSERT_TRUE (syncDisplay());
        ASSERT_TRUE (marker.flush());
        faults = pass();
    }
    EXPECT_TRUE (faults.isEmpty()) << faults;
}

//==============================================================================
TEST (NeedleMeter, PivotsBelowTheDisplayAndSweepsItsArc)
{
    using Layout = Plovex::Layout::Needle;
    NeedleMeter needle (Layout::bounds, { Layout::sweepDegrees, Layout::length, Layout::pivotOffset });
    EXPECT_EQ (needle.needleColour, juce::Colour (0xff000000));
    EXPECT_EQ (needle.shadowColour, juce::Colour (0x7d777a7d));
    EXPECT_EQ (needle.getPivot(), juce::Point<float> (87.5f, 130.5f));

    struct Case { double value; float degrees, tipX, tipY; };
    // The needle is 110 units long and the angle is (value - 0.5) * 85.5 degrees. For 0.7 that is
    // 17.1 degrees, with the tip at 87.5 + 110 * sin = 119.84 and 130.5 - 110 * cos = 25.36. 1.7
    // and -0.2 are clamped and match the two ends.
    const Case cases[] = { { 0.0, -42.75f, 12.83f, 49.72f }, { 0.5, 0.0f, 87.5f, 20.5f }, { 1.0, 42.75f, 162.17f, 49.72f },
                           { 0.7, 17.1f, 119.84f, 25.36f }, { 1.7, 42.75f, 162.17f, 49.72f }, { -0.2, -42.75f, 12.83f, 49.72f } };

    for (const auto& c : cases)
    {
        needle.setValue (c.value);
        EXPECT_NEAR (juce::radiansToDegrees (needle.getAngle()), c.degrees, 1.0e-4f) << c.value;
        // The expected tips are rounded to two decimals, hence the tolerance of half a hundredth.
        EXPECT_NEAR (needle.getTip().x, c.tipX, 0.005f) << c.value;
        EXPECT_NEAR (needle.getTip().y, c.tipY, 0.005f) << c.value;
    }
}

TEST (NeedleMeter, DrawsItsShadowUnderTheNeedleOneUnitLeftAndDown)
{
    NeedleMeter needle ({ 0, 0, 171, 75 }, productNeedle());
    needle.setValue (0.5);

    juce::Image image (juce::Image::ARGB, 171, 75, true);
    {
        // Painted onto white and not onto a transparent snapshot, so the half-transparent shadow
        // has a known brightness. The block ends the Graphics before any pixel is read.
        juce::Graphics g (image);
        g.fillAll (juce::Colours::white);
        needle.paintEntireComponent (g, false);
    }

    // The upright needle runs down x = 87.5, its shadow down x = 86.5.
    const auto needlePixel = image.getPixelAt (87, 50);
    // Pixel 86 has its centre at 86.5, on the shadow's line, as pixel 87 has on the needle's. The
    // shadow colour is about half opaque, so over white it lies between the black needle and the
    // background.
    const auto shadowPixel = image.getPixelAt (86, 50);
    const auto clear = image.getPixelAt (83, 50);
    EXPECT_LT (needlePixel.getBrightness(), 0.1f) << "the needle is drawn over its shadow";
    EXPECT_GT (shadowPixel.getBrightness(), 0.3f);
    EXPECT_LT (shadowPixel.getBrightness(), 0.85f) << "the shadow shows beside the needle";
    EXPECT_EQ (clear, juce::Colours::white);

    // Nothing else: the tip ends 20.5 units below the top.
    EXPECT_EQ (image.getPixelAt (87, 15), juce::Colours::white);
}

//==============================================================================
TEST (About, ShowsTheVersionInSourceSansPro115UnitsFromTheCorner)
{
    About about (JucePlugin_VersionString, QLM_BUILD_NUMBER);
    about.setBounds (0, 0, 1280, 240);

    EXPECT_EQ (about.getName(), "About");
    EXPECT_TRUE (about.isOpaque());
    EXPECT_EQ (about.picture.getName(), "AboutBackground");
    EXPECT_EQ (about.picture.getBounds(), about.getLocalBounds());
    EXPECT_EQ (about.picture.getImage().getWidth(), 2560);
    // The expected text is written out, so it has to be changed together with the version string
    // or the build number.
    EXPECT_EQ (about.versionText, "VERSION 3.0.0 BUILD 336");
    EXPECT_EQ (about.versionLabel.getText(), "VERSION 3.0.0 BUILD 336");

    const auto font = about.versionLabel.getFont();
    EXPECT_EQ (font.getTypefaceName(), "Source Sans Pro");
    EXPECT_FLOAT_EQ (font.getHeight(), 14.0f);

    // Measured at 16, drawn at 14: the label is a little wider than its text.
    const auto measured = font.withHeight (16.0f).getStringWidthFloat (about.versionText);
    // A reference, so the checks after the second setBounds() see the label's new position.
    const auto& label = about.versionLabel;
    EXPECT_EQ (label.getWidth(), (int) std::ceil (measured));
    EXPECT_EQ (label.getHeight(), 14);
    EXPECT_EQ (label.getRight(), 1280 - 115);
    EXPECT_EQ (label.getY(), 115);

    // The distance is fixed and doesn't scale with the panel: the right edge moves from 1165 to
    // 525 while the top stays at 115.
    about.setBounds (0, 0, 640, 120);
    EXPECT_EQ (label.getRight(), 640 - 115) << "it keeps its distance at any size";
    EXPECT_EQ (label.getY(), 115);
}
