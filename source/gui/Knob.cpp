#include "Knob.h"

#include "Pictures.h"

#include <cmath>

namespace QLM
{
namespace
{
/** What the framework reports for one notch of a mouse wheel on Linux. */
constexpr float wheelNotch = 50.0f / 256.0f;

/** Nearer the centre than this, a circular drag has no meaningful angle (as in the framework). */
constexpr float minimumRadius = 5.0f;

bool startsWithNumber (const juce::String& text)
{
    auto t = text.trimStart();

    if (t.startsWithChar ('+') || t.startsWithChar ('-'))
        t = t.substring (1).trimStart();

    if (t.startsWithChar ('.'))
        t = t.substring (1);

    return t.isNotEmpty() && juce::CharacterFunctions::isDigit (t[0]);
}
} // namespace

Knob::Knob (const juce::String& resourceName, int frameCount, juce::Rectangle<int> bounds, bool)
    : juce::Slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox),
      drawSize (bounds),
      filmStrip (Pictures::plugin (resourceName)),
      numFrames (frameCount)
{
    if (filmStrip.isValid() && numFrames > 0)
    {
        frameWidth = filmStrip.getWidth() / numColumns;
        frameHeight = filmStrip.getHeight() / numFrames;
    }

    setBounds (bounds);
}

Knob::~Knob() = default;

void Knob::mouseDown (const juce::MouseEvent& event)
{
    if (event.mods.isRightButtonDown() && onRightButtonDown)
        onRightButtonDown();

    relativeDrag = false;
    lastDragPosition = event.position;
    pendingPress.reset();

    // A right press may turn out to be a click, which asks for a typed value: the
    // slider hears of it only once the mouse really drags, so a click never moves
    // the knob (in "Circular" mode a press would turn it to the pointer).
    if (event.mods.isRightButtonDown())
        pendingPress.emplace (event);
    else
        pressSlider (event, event.mods.isShiftDown());
}

void Knob::pressSlider (const juce::MouseEvent& press, bool fine)
{
    // In "Circular" mode a press turns the knob to the pointer's angle, except at the
    // very centre. A fine drag moves the knob from where it is, so it presses there.
    if (getSliderStyle() == Rotary && fine)
        juce::Slider::mouseDown (press.withNewPosition (getLocalBounds().getCentre().toFloat()));
    else
        juce::Slider::mouseDown (press);
}

void Knob::mouseUp (const juce::MouseEvent& event)
{
    const bool rightClickWithoutDrag = pendingPress.has_value();
    pendingPress.reset();

    if (event.mods.isRightButtonDown() && onRightButtonUp)
        onRightButtonUp();

    if (rightClickWithoutDrag)
    {
        // The knob's context action: typing a value.
        if (isEnabled() && onTypeRequest)
            onTypeRequest();
        return;
    }

    juce::Slider::mouseUp (event);
}

void Knob::startedDragging()
{
    dragInProgress = true;
}

void Knob::stoppedDragging()
{
    dragInProgress = false;
    relativeDrag = false;
}

std::optional<double> Knob::travelMoved (juce::Point<float> from, juce::Point<float> to)
{
    if (getSliderStyle() != Rotary)
    {
        // The framework's rule: right and up raise the value, one drag distance is the whole travel.
        const double pixels = (double) ((to.x - from.x) + (from.y - to.y));
        return pixels / (double) juce::jmax (1, getMouseDragSensitivity());
    }

    const auto centre = getLocalBounds().getCentre().toFloat();
    const auto a = from - centre, b = to - centre;

    if (a.getDistanceFromOrigin() <= minimumRadius || b.getDistanceFromOrigin() <= minimumRadius)
        return std::nullopt;

    // Angles clockwise from straight up, as the framework measures them.
    double turned = std::atan2 ((double) b.x, (double) -b.y) - std::atan2 ((double) a.x, (double) -a.y);

    if (turned > juce::MathConstants<double>::pi)
        turned -= juce::MathConstants<double>::twoPi;
    else if (turned < -juce::MathConstants<double>::pi)
        turned += juce::MathConstants<double>::twoPi;

    const auto arc = getRotaryParameters();
    return turned / (double) (arc.endAngleRadians - arc.startAngleRadians);
}

void Knob::mouseDrag (const juce::MouseEvent& event)
{
    if (pendingPress.has_value())
    {
        // A right press becomes a drag, like the left button's, once the mouse has
        // gone past the framework's drag distance.
        if (! event.mouseWasDraggedSinceMouseDown())
            return;

        const auto press = *pendingPress;
        pendingPress.reset();
        pressSlider (press, event.mods.isShiftDown());
    }

    if (! dragInProgress || ! (relativeDrag || event.mods.isShiftDown()))
    {
        juce::Slider::mouseDrag (event);
        lastDragPosition = event.position;

        if (dragInProgress)
            userTurned();
        return;
    }

    // From the first move with shift held to the end of the drag, the knob moves by
    // each mouse step from where it is, finer while shift is held: pressing or
    // releasing shift never makes it jump, in either drag style.
    if (! relativeDrag)
    {
        relativeDrag = true;
        dragProportion = valueToProportionOfLength (getValue());
    }

    const auto moved = travelMoved (lastDragPosition, event.position);

    if (getSliderStyle() != Rotary || (event.position - getLocalBounds().getCentre().toFloat()).getDistanceFromOrigin() > minimumRadius)
        lastDragPosition = event.position;

    if (! moved.has_value())
        return;

    const double rate = event.mods.isShiftDown() ? 1.0 / fineFactor : 1.0;
    dragProportion = juce::jlimit (0.0, 1.0, dragProportion + *moved * rate);
    setValue (snapValue (proportionOfLengthToValue (dragProportion), absoluteDrag), juce::sendNotificationSync);
    userTurned();
}

void Knob::mouseDoubleClick (const juce::MouseEvent& event)
{
    // A right double click is two right clicks: the typed-value field is open, and
    // the value stays as it is.
    if (event.mods.isRightButtonDown())
        return;

    if (event.mods.isShiftDown() && onTypeRequest)
    {
        if (isEnabled())
            onTypeRequest();
        return;
    }

    juce::Slider::mouseDoubleClick (event);

    if (isEnabled() && isDoubleClickReturnEnabled())
        userTurned();
}

void Knob::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    if (! isEnabled() || ! isScrollWheelEnabled() || ! (getMaximum() > getMinimum()))
    {
        juce::Slider::mouseWheelMove (event, wheel);
        return;
    }

    // The framework sometimes delivers one wheel event twice.
    if (event.mods.isAnyMouseButtonDown() || event.eventTime == lastWheelTime)
        return;

    lastWheelTime = event.eventTime;

    const float amount = (std::abs (wheel.deltaX) > std::abs (wheel.deltaY) ? -wheel.deltaX : wheel.deltaY)
                         * (wheel.isReversed ? -1.0f : 1.0f);
    int notches = 0;

    if (wheel.isSmooth)
    {
        // Touchpads send many small moves: a notch for each notch's worth.
        smoothWheel += amount;
        notches = (int) (smoothWheel / wheelNotch);
        smoothWheel -= (float) notches * wheelNotch;
    }
    else if (amount != 0.0f)
    {
        notches = juce::jmax (1, juce::roundToInt (std::abs (amount) / wheelNotch)) * (amount > 0.0f ? 1 : -1);
    }

    const bool fine = event.mods.isShiftDown();

    for (int i = 0; i < std::abs (notches); ++i)
    {
        const double next = stepFrom (getValue(), notches > 0 ? 1 : -1, fine);

        if (next == getValue())
            break;

        ScopedDragNotification gesture (*this);
        setValue (next, juce::sendNotificationSync);
    }

    if (notches != 0)
        userTurned();
}

double Knob::stepFrom (double value, int direction, bool fine)
{
    const auto minimum = getMinimum(), maximum = getMaximum();

    if (! (maximum > minimum) || direction == 0)
        return value;

    const auto toScale = [this] (double v) { return wheelScale.toScale ? wheelScale.toScale (v) : valueToProportionOfLength (v); };
    const auto fromScale = [this] (double x) { return wheelScale.fromScale ? wheelScale.fromScale (x) : proportionOfLengthToValue (x); };

    const double step = (wheelScale.step > 0.0 ? wheelScale.step : 0.01) / (fine ? fineFactor : 1.0);
    // From the nearest grid point one step on: a knob off the grid lands on it with a
    // move of between half a step and one and a half, never a move too small to see.
    const double target = (std::round (toScale (value) / step) + (direction > 0 ? 1.0 : -1.0)) * step;
    const double bounded = juce::jlimit (toScale (minimum), toScale (maximum), target);

    return juce::jlimit (minimum, maximum, fromScale (bounded));
}

juce::String Knob::getValueText()
{
    const auto suffix = getTextValueSuffix();
    auto text = getTextFromValue (getValue());

    if (suffix.isNotEmpty() && text.endsWith (suffix))
        text = text.dropLastCharacters (suffix.length());

    if (text.endsWithChar ('.'))
        text = text.dropLastCharacters (1);

    return text + suffix;
}

bool Knob::setValueFromTypedText (const juce::String& text)
{
    if (! startsWithNumber (text) || ! (getMaximum() > getMinimum()))
        return false;

    const double value = juce::jlimit (getMinimum(), getMaximum(), getValueFromText (text.trim()));

    if (! std::isfinite (value))
        return false;

    {
        ScopedDragNotification gesture (*this);
        setValue (snapValue (value, notDragging), juce::sendNotificationSync);
    }

    userTurned();
    return true;
}

void Knob::userTurned()
{
    if (onUserTurn)
        onUserTurn();
}

int Knob::getFrameIndex() const
{
    const double minimum = getMinimum();
    const double maximum = getMaximum();

    if (numFrames <= 1 || ! (maximum > minimum))
        return 0;

    const double position = (double) (numFrames - 1) / (maximum - minimum) * (getValue() - minimum);
    return juce::jlimit (0, numFrames - 1, (int) position);
}

void Knob::paint (juce::Graphics& g)
{
    if (frameWidth > 0 && frameHeight > 0)
        g.drawImage (filmStrip, 0, 0, drawSize.getWidth(), drawSize.getHeight(),
                     column * frameWidth, getFrameIndex() * frameHeight, frameWidth, frameHeight);

    if (caption.isNotEmpty())
    {
        g.setFont (captionFont);
        g.setColour (captionColour);
        g.drawText (caption, juce::Rectangle<int> (captionOffset.x, captionOffset.y, drawSize.getWidth(), drawSize.getHeight()),
                    juce::Justification::centred, false);
    }
}

double Knob::snapValue (double attemptedValue, DragMode)
{
    if (snapEnabled == 0)
        return attemptedValue;

    for (int i = 0; i < snapThresholds.size(); ++i)
        if (snapThresholds.getUnchecked (i) >= attemptedValue)
            return i < snapTargets.size() ? snapTargets.getUnchecked (i) : 0.0;

    return 1.0;
}
} // namespace QLM
