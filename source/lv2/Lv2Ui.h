#pragma once

#include "PlovexPorts.h"
#include "PortMeterEngine.h"
#include "SlotMessages.h"

#include "product/PlovexProcessor.h"

#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace QLM::Lv2
{
/** Plovex's window in an LV2 host (an X11 UI). It knows the plug-in only through
    the port protocol, so it works wherever the host runs the plug-in: a processor
    of its own, which never runs audio, is the parameter model the editor binds
    to. A value the host sends for a control port moves that model's parameter,
    and with it the control; a control the user moves goes to the host as a port
    write inside a touch gesture, and comes back to the plug-in as every host
    value does. The needle follows the plug-in's needle port.

    The host drives the framework's message loop through the idle interface. The
    window sits inside the host's (ui:parent) and asks the host for its size
    (ui:resize) whenever the size setting or the host's scale changes it; without
    a parent it is a window of its own, shown and hidden through the show
    interface.

    The settings slots (A and B) are kept by the plug-in, which the host saves:
    the window asks for them when it opens and tells the plug-in after every
    switch or copy. Until the plug-in has answered, the window leaves the
    comparison out, as a B it kept alone would be lost. */
class Lv2Ui final : private juce::AudioProcessorListener, private juce::ComponentListener, private juce::ChangeListener
{
public:
    static Lv2Ui* create (LV2UI_Write_Function write, LV2UI_Controller controller, LV2UI_Widget* widget,
                          const LV2_Feature* const* features);
    ~Lv2Ui() override;

    void portEvent (uint32_t port, uint32_t bufferSize, uint32_t format, const void* buffer);

    /** Runs the framework's pending messages; non-zero once a window of its own was closed. */
    int idle();
    int show();
    int hide();

    uint32_t getOptions (LV2_Options_Option* options);
    uint32_t setOptions (const LV2_Options_Option* options);

    /** The editor, for tests that look at it. */
    juce::AudioProcessorEditor* getEditor() const noexcept { return editor.get(); }

private:
    class Window;

    Lv2Ui (LV2UI_Write_Function write, LV2UI_Controller controller, const LV2_Feature* const* features);

    void audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex) override;
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    void receiveSlots (uint32_t bufferSize, const void* buffer);
    void sendSlots (bool request);

    int registryIndexOf (int processorParameterIndex) const noexcept;
    void applyScale (float newScale);
    void fitWindowToEditor();

    juce::ScopedJuceInitialiser_GUI juceRuntime;
    LV2UI_Write_Function writeFunction;
    LV2UI_Controller controller;
    const LV2_URID_Map* map = nullptr;
    const LV2UI_Resize* hostResize = nullptr;
    const LV2UI_Touch* hostTouch = nullptr;
    void* parentWindow = nullptr;

    std::unique_ptr<PlovexProcessor> model;
    std::unique_ptr<SlotMessages> slotMessages;
    /** The slots as last told to or heard from the plug-in. */
    SlotRecord exchangedSlots;
    juce::uint32 lastSlotsRequest = 0;
    PortMeterEngine* meters = nullptr; // owned by the model
    juce::RangedAudioParameter* parameters[Plovex::Parameter::count] {};
    int numChoices[Plovex::Parameter::count] {};

    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<Window> window;

    /** Set while a host value is being shown: it goes to no port. */
    bool showingHostValue = false;
    bool closed = false;
    float hostScale = 1.0f;

    JUCE_DECLARE_NON_COPYABLE (Lv2Ui)
};
} // namespace QLM::Lv2
