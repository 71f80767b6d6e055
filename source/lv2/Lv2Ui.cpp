/*
 * Runs the plug-in's editor in the host's window or in one of its own, on a second processor, the
 * model, that handles no audio. Values from the host's ports go into the model's parameters and
 * meters, and edits in the window go back through the host's write function, with a flag to stop
 * echoes. The settings slots travel both ways as atom messages, and nothing is sent from the
 * model's slots until the plug-in has told its own. The framework has no message loop of its own
 * here: timers, repaints and change callbacks run inside the host's idle calls, so each depends on
 * those calls coming.
 */
#include "Lv2Ui.h"

#include "HostDrivenMessageLoop.h"
#include "Lv2Features.h"

#include <lv2/parameters/parameters.h>

namespace QLM::Lv2
{
using namespace Plovex::Lv2;

/** The window the host embeds: the editor at its top left, sized to hold it as
    the editor's scale draws it. */
class Lv2Ui::Window final : public juce::Component
{
public:
    // Opaque promises the framework that paint covers the whole area, which the black fill does.
    explicit Window (Lv2Ui& owner) : ui (owner) { setOpaque (true); }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

    // Only hides the window and sets a flag. The host learns of it from idle's non-zero result,
    // and the object lives on until the host's cleanup deletes it.
    void userTriedToCloseWindow() override
    {
        ui.closed = true;
        setVisible (false);
    }

private:
    Lv2Ui& ui;
};

Lv2Ui* Lv2Ui::create (LV2UI_Write_Function write, LV2UI_Controller controller, LV2UI_Widget* widget,
                      const LV2_Feature* const* features)
{
    if (write == nullptr || widget == nullptr)
        return nullptr;

    // A constructor cannot return null, so it signals failure by leaving the editor empty. The
    // unique_ptr then destroys the half-built instance, which the destructor allows for.
    std::unique_ptr<Lv2Ui> ui (new Lv2Ui (write, controller, features));

    if (ui->editor == nullptr)
        return nullptr;

    // Embedded, the host takes our window; on its own, the show interface shows it.
    *widget = ui->parentWindow != nullptr ? (LV2UI_Widget) ui->window->getWindowHandle() : nullptr;
    // From here the host owns the instance, until its cleanup call deletes it.
    return ui.release();
}

Lv2Ui::Lv2Ui (LV2UI_Write_Function write, LV2UI_Controller controllerIn, const LV2_Feature* const* features)
    : writeFunction (write),
      controller (controllerIn)
{
    // Comes before the model and the editor are made, as the framework expects its components to
    // be handled on the message thread.
    HostDrivenMessageLoop::adoptCallingThread();

    map = static_cast<const LV2_URID_Map*> (findFeature (features, LV2_URID__map));
    hostResize = static_cast<const LV2UI_Resize*> (findFeature (features, LV2_UI__resize));
    hostTouch = static_cast<const LV2UI_Touch*> (findFeature (features, LV2_UI__touch));
    parentWindow = findFeature (features, LV2_UI__parent);
    const auto* options = static_cast<const LV2_Options_Option*> (findFeature (features, LV2_OPTIONS__options));

    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_LV2;
    model = std::make_unique<PlovexProcessor>();

    // The model runs no audio: its engine reports the plug-in's meter ports.
    delete model->dsp;
    // The same engine is held twice: by the model, and as meters, through which portEvent sets the
    // readings. The swap comes before the editor is made, so the editor never meets the deleted
    // engine.
    meters = new PortMeterEngine();
    model->dsp = meters;

    if (map != nullptr)
    {
        // Zero, negative and NaN scales fail the first comparison and those above 16 the second,
        // leaving hostScale as it was: 2.0 is taken, 20.0 is ignored.
        if (const auto scale = findOption (*map, options, LV2_UI__scaleFactor); scale && *scale > 0.0 && *scale <= 16.0)
            hostScale = (float) *scale;

        // The information box shows the rate the plug-in runs at, where the host says.
        if (const auto rate = findOption (*map, options, LV2_PARAMETERS__sampleRate); rate && *rate > 0.0)
            model->lastSampleRate = *rate;
    }

    for (int i = 0; i < Plovex::Parameter::count; ++i)
    {
        parameters[i] = model->parameterState.getParameter (model->parameterIds[i]);
        const auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameters[i]);
        numChoices[i] = choice != nullptr ? choice->choices.size() : 0;
    }

    model->addListener (this);

    // No A and B until the plug-in, which keeps them, has answered.
    model->slotsLastWithThePlugin = false;

    // Without the host's URID map no atom can be typed, so slots are not exchanged. Plain control
    // values still work, as their format is 0.
    if (map != nullptr)
    {
        slotMessages = std::make_unique<SlotMessages> (*map);
        model->slotChanges.addChangeListener (this);
    }

    editor.reset (model->createEditorIfNeeded());

    if (editor == nullptr)
        return;

    window = std::make_unique<Window> (*this);
    window->addAndMakeVisible (*editor);
    // The listener acts only on a change of size, so the window is also fitted explicitly once the
    // scale is set.
    editor->addComponentListener (this);
    editor->setScaleFactor (hostScale);
    fitWindowToEditor();

    if (parentWindow != nullptr)
    {
        // This creates the native window as a child of the host's. It has to happen before create
        // asks for the window handle, which does not exist until then.
        window->addToDesktop (0, parentWindow);
        window->setVisible (true);
    }
}

Lv2Ui::~Lv2Ui()
{
    HostDrivenMessageLoop::adoptCallingThread();

    // Listeners go first, so that nothing below calls back into this half-destroyed object. The
    // editor then leaves the window before it is deleted, and goes before the model it was created
    // from.
    model->removeListener (this);
    model->slotChanges.removeChangeListener (this);

    if (editor != nullptr)
    {
        editor->removeComponentListener (this);
        window->removeChildComponent (editor.get());
    }

    editor.reset();
    window.reset();
    model.reset();
}

//==============================================================================
void Lv2Ui::portEvent (uint32_t port, uint32_t bufferSize, uint32_t format, const void* buffer)
{
    if (port == slotsOut && slotMessages != nullptr && format == slotMessages->eventTransfer)
    {
        receiveSlots (bufferSize, buffer);
        return;
    }

    // Format 0 means one plain float. Atom events that were not taken above carry another format
    // and end here.
    if (format != 0 || bufferSize != sizeof (float) || buffer == nullptr)
        return;

    const float value = *static_cast<const float*> (buffer);

    if (port == needle)
    {
        meters->setNeedle (value);
        return;
    }

    if (port == gainReduction)
    {
        meters->setGainReduction (value);
        return;
    }

    const int index = parameterOf (port);

    if (index < 0 || parameters[index] == nullptr)
        return;

    const float plain = plainValue (index, value, numChoices[index]);

    if (std::isnan (plain))
        return;

    auto* parameter = parameters[index];
    const float normalised = parameter->convertTo0to1 (plain);

    // Setting an equal value would still notify the listeners, so it is skipped.
    if (normalised == parameter->getValue())
        return;

    // The host's value is shown, not sent back; nor does it move the other gain
    // through the link while the right button is held.
    const juce::ScopedValueSetter<bool> showing (showingHostValue, true);
    const ParameterLink::ScopedRecordOnly recordOnly (*model->gainLink);
    parameter->setValueNotifyingHost (normalised);
}

// The framework numbers parameters by their place in the processor, while the ports follow the
// order of the parameters array. The shared pointer links the two; -1 means an index out of range
// or a parameter without a port.
int Lv2Ui::registryIndexOf (int processorParameterIndex) const noexcept
{
    const auto& all = model->getParameters();

    if (! juce::isPositiveAndBelow (processorParameterIndex, all.size()))
        return -1;

    for (int i = 0; i < Plovex::Parameter::count; ++i)
        if (parameters[i] == all[processorParameterIndex])
            return i;

    return -1;
}

// The way back from portEvent: normalised to plain to port value. The framework calls listeners
// from within setValueNotifyingHost, so the flag portEvent sets is still up here and the host's
// own value is not echoed.
void Lv2Ui::audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue)
{
    if (showingHostValue)
        return;

    const int index = registryIndexOf (parameterIndex);

    if (index < 0)
        return;

    const float value = portValue (index, parameters[index]->convertFrom0to1 (newValue));
    writeFunction (controller, portOf (index), sizeof (float), 0, &value);
}

// Touch is optional for a host. Where offered, true here and false at the gesture's end bracket
// one drag.
void Lv2Ui::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex)
{
    if (const int index = registryIndexOf (parameterIndex); index >= 0 && hostTouch != nullptr && hostTouch->touch != nullptr)
        hostTouch->touch (hostTouch->handle, portOf (index), true);
}

void Lv2Ui::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex)
{
    if (const int index = registryIndexOf (parameterIndex); index >= 0 && hostTouch != nullptr && hostTouch->touch != nullptr)
        hostTouch->touch (hostTouch->handle, portOf (index), false);
}

//==============================================================================
void Lv2Ui::receiveSlots (uint32_t bufferSize, const void* buffer)
{
    // The header has to be there before its size field can be read. The whole atom is checked
    // next: a body of 40 bytes needs 48 with the 8-byte header, so a buffer of 44 is dropped.
    if (buffer == nullptr || bufferSize < sizeof (LV2_Atom))
        return;

    const auto& atom = *static_cast<const LV2_Atom*> (buffer);

    if (lv2_atom_total_size (&atom) > bufferSize)
        return;

    SlotRecord record;

    if (slotMessages->read (atom, record) != SlotMessages::Kind::record)
        return;

    // Heard, not told back: the change this makes is the plug-in's own.
    exchangedSlots = record;
    // exchangedSlots is already set, so whenever the resulting change callback arrives, it finds
    // the slots equal and sends nothing.
    model->setSlots (record.active, record.other);
    model->slotsLastWithThePlugin = true;
}

// Before the plug-in has answered, nothing is sent, so the model's initial slots cannot overwrite
// those the plug-in keeps.
void Lv2Ui::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // A switch or a copy in the window (or slots heard from the plug-in, which
    // match what was heard and go nowhere).
    if (model->slotsLastWithThePlugin && SlotRecord::of (*model, Plovex::Parameter::count) != exchangedSlots)
        sendSlots (false);
}

void Lv2Ui::sendSlots (bool request)
{
    // Atoms need 8-byte alignment. A message that does not fit the buffer makes the write fail,
    // and nothing is sent.
    alignas (8) uint8_t message[slotMessageBytes];
    LV2_Atom_Forge forge;
    lv2_atom_forge_init (&forge, const_cast<LV2_URID_Map*> (map));
    lv2_atom_forge_set_buffer (&forge, message, sizeof (message));

    const auto record = SlotRecord::of (*model, Plovex::Parameter::count);

    if (! (request ? slotMessages->writeRequest (forge) : slotMessages->writeRecord (forge, record)))
        return;

    const auto* atom = reinterpret_cast<const LV2_Atom*> (message);
    writeFunction (controller, slotsIn, lv2_atom_total_size (atom), slotMessages->eventTransfer, atom);

    // Later changes are compared with what was last sent. A request carries no slots, so it leaves
    // the record alone.
    if (! request)
        exchangedSlots = record;
}

//==============================================================================
void Lv2Ui::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    if (wasResized)
        fitWindowToEditor();
}

void Lv2Ui::fitWindowToEditor()
{
    if (editor == nullptr || window == nullptr)
        return;

    // The editor draws at its own scale (the size setting times the host's):
    // the window, and the host's around it, take the size it draws at.
    const auto drawn = window->getLocalArea (editor.get(), editor->getLocalBounds());
    // Right and bottom edges rather than width and height, so any offset from the top left is
    // included. An editor of 800 by 500 at the origin, drawn at 1.5, gives 1200 by 750.
    const int width = drawn.getRight(), height = drawn.getBottom();

    // Stops here when nothing changed, so the host is not asked for the same size again.
    if (width == window->getWidth() && height == window->getHeight())
        return;

    window->setSize (width, height);

    if (hostResize != nullptr && hostResize->ui_resize != nullptr)
        hostResize->ui_resize (hostResize->handle, width, height);
}

void Lv2Ui::applyScale (float newScale)
{
    hostScale = newScale;

    if (editor != nullptr)
        editor->setScaleFactor (hostScale);

    fitWindowToEditor();
}

//==============================================================================
int Lv2Ui::idle()
{
    // Asked once the host runs the window, and again each second until the plug-in
    // answers (a host may start running it later).
    if (slotMessages != nullptr && ! model->slotsLastWithThePlugin)
    {
        const auto now = juce::Time::getMillisecondCounter();

        // Unsigned subtraction survives the counter's wrap: a request 600 ms before it and a check
        // 200 ms after it differ by 800, so no new request goes out yet.
        if (lastSlotsRequest == 0 || now - lastSlotsRequest >= 1000)
        {
            // Zero stands for never asked, so a counter that happens to read 0 is stored as 1.
            lastSlotsRequest = juce::jmax (1u, now);
            sendSlots (true);
        }
    }

    // A click on the close button is handled in here, so reading the flag afterwards reports it in
    // the same call.
    HostDrivenMessageLoop::dispatchPending();
    return closed ? 1 : 0;
}

int Lv2Ui::show()
{
    HostDrivenMessageLoop::adoptCallingThread();
    // Cleared so that a window closed earlier can be shown again without the next idle reporting
    // it closed.
    closed = false;

    // Needed only the first time: hide leaves the native window in place.
    if (parentWindow == nullptr && ! window->isOnDesktop())
        window->addToDesktop (juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowHasCloseButton
                              | juce::ComponentPeer::windowHasMinimiseButton);

    window->setVisible (true);

    if (parentWindow == nullptr)
        window->toFront (false);

    return 0;
}

int Lv2Ui::hide()
{
    HostDrivenMessageLoop::adoptCallingThread();
    window->setVisible (false);
    return 0;
}

// Leaves the host's list untouched and reports success.
uint32_t Lv2Ui::getOptions (LV2_Options_Option*)
{
    return LV2_OPTIONS_SUCCESS;
}

// Takes only a scale factor, within the constructor's limits. Other options, or a scale out of
// range, change nothing and still report success.
uint32_t Lv2Ui::setOptions (const LV2_Options_Option* options)
{
    if (map == nullptr || options == nullptr)
        return LV2_OPTIONS_SUCCESS;

    HostDrivenMessageLoop::adoptCallingThread();

    if (const auto scale = findOption (*map, options, LV2_UI__scaleFactor); scale && *scale > 0.0 && *scale <= 16.0)
        applyScale ((float) *scale);

    return LV2_OPTIONS_SUCCESS;
}
} // namespace QLM::Lv2
