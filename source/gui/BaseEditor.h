#pragma once

#include "About.h"
#include "ClipLamp.h"
#include "ImageButton.h"
#include "PresetField.h"
#include "SlotSwitch.h"
#include "KeyboardFocus.h"
#include "Knob.h"
#include "ManualOpener.h"
#include "Menu.h"
#include "Meter.h"
#include "PluginInfo.h"
#include "PresetListing.h"
#include "Toggle.h"
#include "TransparentButton.h"
#include "ValueBubble.h"
#include "ValueEntry.h"

#include "base/BaseProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <list>
#include <map>
#include <memory>

namespace QLM
{
/** The maker-wide plug-in window: a fixed-size background picture with a black
    bottom bar under it holding the maker's banner and the settings button, the
    settings menu, the about panel, the knobs and toggles bound to their parameters,
    and a timer that feeds the meter displays from the engine. A product's editor
    derives from it and adds its controls over the picture.

    Every position inside is in design units of the window at scale 1.0. The window
    scale chosen in the settings menu is applied to the whole window as the editor's
    own scale, on top of any scale the host asks for, and shared by every open
    window of the process. The framework's process-wide desktop scale would not do:
    on Linux its LV2 wrapper tells the host the unscaled size, and its VST3 wrapper
    tells it only when the window opens, so the host's window would not fit. */
class BaseEditor : public juce::AudioProcessorEditor, public juce::Timer
{
public:
    explicit BaseEditor (BaseProcessor& owner);
    ~BaseEditor() override;

    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    int getControlParameterIndex (juce::Component& control) override;
    void timerCallback() override;
    void childrenChanged() override;

    /** The host's scale; the window scale the user chose multiplies it. */
    void setScaleFactor (float newScale) override;

    /** Adds the knob over the picture, owns it and binds it to the parameter at
        `index` of the processor's table; an unknown parameter leaves it unbound. */
    void addKnob (Knob* knob, int index);
    /** The same for a toggle: on while the parameter is 0.5 or more. */
    void addToggle (Toggle* toggle, int index);

    /** Shows the knob's value in the read-out beside it (the user is turning it). */
    void showValueOf (Knob& knob);
    /** Opens the text field over the knob for a typed value. */
    void typeValueInto (Knob& knob);

    /** Brings the about panel in front of every control. */
    void showAbout();

    /** Shows the setting in use (A or B) and the preset's name in the bottom bar. */
    void refreshBottomBar();

    /** Whether this window offers A and B. The LV2's window works on a parameter
        model of its own, apart from the plug-in that the host saves, and reaches it
        only through control ports: a B it kept would be lost with the window or the
        project, so the LV2 window leaves comparing out. */
    bool offersComparison() const noexcept;

    /** Menu items whose work belongs to the plug-in information, the manual and
        preset saving; a product editor or a later frame fills them. */
    virtual void openManual();
    virtual void showPluginInfo();
    virtual void savePreset();

    /** What "Plugin/DAW Info..." shows, and what "Save Preset..." writes. */
    PluginInfo pluginInfo() const;
    PresetListing presetListing() const;

    /** How "Open Manual..." finds and opens the manual (tests replace its openers). */
    ManualOpener manualOpener;

    /** Opens a web address in the user's browser (the banner opens the maker's). */
    virtual void openUrl (const juce::URL& address);

    /** A message box titled with the plug-in's name, over this window. */
    virtual void showMessage (const juce::String& message);

    /** The window scale the user chose: one for every open window of the plug-in in
        this process. Setting it rescales them all. Message thread only. */
    static void setWindowScale (float scale);
    static float getWindowScale() noexcept;
    /** Every window of the plug-in open in this process. Message thread only. */
    static const juce::Array<BaseEditor*>& getOpenEditors();

    static constexpr const char* websiteAddress = "https://quillmere.example";

    BaseProcessor& processor;
    int bottomBarHeight = 29;
    Menu menu;
    int baseWidth = 0;
    int baseHeight = 0;
    juce::ImageComponent background { {} };
    ImageButton menuButton;
    TransparentButton aboutButton { "TransparentButton" };
    ImageButton bannerButton;
    /** In the bottom bar, placed by the product's layout: the preset's name (a
        click opens the preset menu), the A|B switch and "copy". */
    PresetField presetField;
    SlotSwitch compareSwitch;
    ImageButton copyButton;
    About about { JucePlugin_VersionString, QLM_BUILD_NUMBER };
    juce::OwnedArray<Knob> knobs;
    juce::OwnedArray<juce::AudioProcessorValueTreeState::SliderAttachment> sliderAttachments;
    juce::OwnedArray<Toggle> toggles;
    juce::OwnedArray<juce::AudioProcessorValueTreeState::ButtonAttachment> buttonAttachments;
    std::map<int, std::unique_ptr<Meter>> meters;
    std::map<int, std::unique_ptr<ClipLamp>> clipLamps;
    /** The value read-out shown while a knob is turned, and where it must never go
        (a product adds its meter faces). */
    ValueBubble valueBubble;
    juce::Array<juce::Rectangle<int>> keepClearOfValueBubble;
    /** The text field for typed knob values. */
    ValueEntry valueEntry;

private:
    static void refuseKeyboard (juce::Component& component);
    void applyScale();
    juce::String parameterIdAt (int index) const;

    void forgetPresetChooser (const juce::FileChooser* answered);

    float hostScale = 1.0f;
    /** Every save dialog still open. Each lives until its own answer has come, so a
        second "Save Preset..." never closes the first. */
    std::list<std::unique_ptr<juce::FileChooser>> presetChoosers;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BaseEditor)
};
} // namespace QLM
