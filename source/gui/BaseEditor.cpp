#include "BaseEditor.h"

#include "Pictures.h"
#include "UserSettings.h"

namespace QLM
{
namespace
{
float windowScale = 1.0f;

/** Every open window of the plug-in in this process, for the shared window scale. */
juce::Array<BaseEditor*>& openEditors()
{
    static juce::Array<BaseEditor*> editors;
    return editors;
}
} // namespace

BaseEditor::BaseEditor (BaseProcessor& owner)
    : juce::AudioProcessorEditor (owner),
      processor (owner),
      menu (*this)
{
    menu.settingsFilePath = UserSettings::getDefaultFile().getFullPathName();

    // The keyboard stays with the host (the typed-value field borrows it).
    KeyboardFocus::keepWithHost (*this);
    KeyboardFocus::refuse (*this);

    setOpaque (true);

    // The pictures are stored at twice the design size.
    const auto picture = Pictures::fromResource (PluginBinaryData::Background_png, PluginBinaryData::Background_pngSize);
    baseWidth = picture.getWidth() / 2;
    baseHeight = picture.getHeight() / 2 + bottomBarHeight;
    setBounds (0, 0, baseWidth, baseHeight);

    background.addMouseListener (this, false);
    background.setImage (picture);
    // The faceplate covers its whole area: nothing behind it (the hidden about
    // panel, the editor's own black) is drawn again when a control repaints.
    background.setOpaque (true);
    addAndMakeVisible (background);

    bannerButton.setImage (Pictures::common ("banner_png"), 2);
    bannerButton.onClick = [this] { openUrl (juce::URL (websiteAddress)); };
    addAndMakeVisible (bannerButton);

    menuButton.setImage (Pictures::common ("settings_png"), 2);
    menuButton.onClick = [this] { menu.show(); };
    addAndMakeVisible (menuButton);

    // Comparing and keeping settings; the product's editor places them in the bar.
    presetField.setImage (Pictures::common ("preset_png"));
    presetField.onClick = [this] { menu.showPresetMenu(); };
    addAndMakeVisible (presetField);

    compareSwitch.setImage (Pictures::common ("compare_png"));
    compareSwitch.onChoose = [this] (int position) {
        processor.selectSlot (position == 0 ? SettingsSlots::a : SettingsSlots::b);
        refreshBottomBar();
    };
    addChildComponent (compareSwitch);

    copyButton.setImage (Pictures::common ("copy_png"), 2);
    copyButton.onClick = [this] {
        processor.copyActiveSlotToOther();
        refreshBottomBar();
    };
    addChildComponent (copyButton);
    refreshBottomBar();

    aboutButton.setBounds (115, 105, 75, 75);
    aboutButton.onClick = [this] { showAbout(); };
    addAndMakeVisible (aboutButton);

    // Behind the opaque background the panel cannot be seen until brought forward.
    addAndMakeVisible (about);
    about.toBack();

    // Hidden until a knob is turned or a value is to be typed; each comes to the
    // front when it appears.
    addChildComponent (valueBubble);
    addChildComponent (valueEntry);

    resized();

    openEditors().add (this);
    applyScale();
}

BaseEditor::~BaseEditor()
{
    KeyboardFocus::forget (*this);
    stopTimer();
    openEditors().removeFirstMatchingValue (this);
    background.removeMouseListener (this);

    meters.clear();
    clipLamps.clear();
}

void BaseEditor::mouseUp (const juce::MouseEvent& event)
{
    // Also called for clicks on the background picture, which the editor listens to.
    if (event.mods.isRightButtonDown())
        menu.showAt (event.getScreenPosition());
}

void BaseEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff000000));
}

void BaseEditor::resized()
{
    // The window has one size; a size the host asks for is undone at once. Where the
    // host put the editor stays: the Standalone window shows it below its own bar.
    setSize (baseWidth, baseHeight);

    const int pictureHeight = baseHeight - bottomBarHeight;
    background.setBounds (0, 0, baseWidth, pictureHeight);
    bannerButton.setBounds (2, pictureHeight + 2, 171, 27);
    menuButton.setBounds (baseWidth - 46, baseHeight - 28, 23, 27);
    about.setBounds (0, 0, baseWidth, pictureHeight);
}

juce::String BaseEditor::parameterIdAt (int index) const
{
    if (index < 0 || index >= BaseProcessor::maxParameters)
        return {};

    return processor.parameterIds[index];
}

void BaseEditor::addKnob (Knob* knob, int index)
{
    if (knob == nullptr)
        return;

    addAndMakeVisible (knob);
    knobs.add (knob);

    const auto id = parameterIdAt (index);
    knob->setComponentID (id);

    knob->onUserTurn = [this, knob] { showValueOf (*knob); };
    knob->onTypeRequest = [this, knob] { typeValueInto (*knob); };

    // The attachment gives the knob its parameter's range and default, makes each
    // drag one host gesture and keeps knob and parameter in step both ways.
    sliderAttachments.add (id.isNotEmpty() && processor.parameterState.getParameter (id) != nullptr
                               ? new juce::AudioProcessorValueTreeState::SliderAttachment (processor.parameterState, id, *knob)
                               : nullptr);
}

void BaseEditor::addToggle (Toggle* toggle, int index)
{
    if (toggle == nullptr)
        return;

    addAndMakeVisible (toggle);
    toggles.add (toggle);

    const auto id = parameterIdAt (index);
    toggle->setComponentID (id);

    buttonAttachments.add (id.isNotEmpty() && processor.parameterState.getParameter (id) != nullptr
                               ? new juce::AudioProcessorValueTreeState::ButtonAttachment (processor.parameterState, id, *toggle)
                               : nullptr);
}

int BaseEditor::getControlParameterIndex (juce::Component& control)
{
    const auto id = control.getComponentID();

    if (id.isEmpty())
        return -1;

    if (auto* parameter = processor.parameterState.getParameter (id))
        return parameter->getParameterIndex();

    return -1;
}

bool BaseEditor::offersComparison() const noexcept
{
    return processor.slotsLastWithThePlugin;
}

void BaseEditor::refreshBottomBar()
{
    compareSwitch.setPosition (processor.getActiveSlot() == SettingsSlots::b ? 1 : 0);
    compareSwitch.setVisible (offersComparison());
    copyButton.setVisible (offersComparison());
    processor.takeHostProgramChoice();
    presetField.setText (menu.presetFieldText());
}

void BaseEditor::timerCallback()
{
    // A switch through the settings menu, a preset loaded or a control moved since.
    refreshBottomBar();

    if (processor.dsp == nullptr)
        return;

    for (auto& [index, meter] : meters)
        meter->setValue (processor.dsp->getMeterValue (index));

    for (auto& [index, lamp] : clipLamps)
    {
        const bool lit = processor.dsp->getMeterValue (index) >= 1.0;

        if (lit != lamp->lit)
        {
            lamp->lit = lit;
            lamp->repaint();
        }
    }
}

void BaseEditor::showValueOf (Knob& knob)
{
    valueBubble.show (knob.getValueText(), knob.getBounds(), { 0, 0, baseWidth, baseHeight - bottomBarHeight },
                      keepClearOfValueBubble);
}

void BaseEditor::typeValueInto (Knob& knob)
{
    valueBubble.setVisible (false);
    valueEntry.open (knob);
}

void BaseEditor::showAbout()
{
    // In front, without the keyboard: that stays with the host.
    about.toFront (false);
}

void BaseEditor::childrenChanged()
{
    // Whatever a product adds takes no keyboard; only what the user types into
    // (the typed-value field, the preset-name dialog) may.
    for (auto* child : getChildren())
        if (! KeyboardFocus::takesTyping (*child))
            refuseKeyboard (*child);
}

void BaseEditor::refuseKeyboard (juce::Component& component)
{
    KeyboardFocus::refuse (component);

    for (auto* child : component.getChildren())
        refuseKeyboard (*child);
}

void BaseEditor::openManual()
{
    // Where nothing could open it, the user learns where it is and opens it.
    if (const auto problem = manualOpener.open (JucePlugin_Name); problem.isNotEmpty())
        showMessage (problem);
}

void BaseEditor::showMessage (const juce::String& message)
{
    juce::NativeMessageBox::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, JucePlugin_Name, message, this, nullptr);
}

PluginInfo BaseEditor::pluginInfo() const
{
    PluginInfo info;
    info.name = JucePlugin_Name;
    info.version = JucePlugin_VersionString;
    info.buildNumber = QLM_BUILD_NUMBER;
    info.wrapperType = (int) processor.wrapperType;
    info.operatingSystem = PluginInfo::operatingSystemDescription();
    info.processorModel = juce::SystemStats::getCpuModel();
    info.processorVendor = juce::SystemStats::getCpuVendor();
    info.hostDescription = juce::PluginHostType().getHostDescription();
    info.lastNumInputChannels = processor.lastNumInputChannels.load();
    info.lastNumOutputChannels = processor.lastNumOutputChannels.load();
    info.lastBlockSize = processor.lastBlockSize.load();
    info.lastSampleRate = processor.lastSampleRate.load();
    return info;
}

void BaseEditor::showPluginInfo()
{
    juce::NativeMessageBox::showMessageBoxAsync (juce::MessageBoxIconType::NoIcon, JucePlugin_Name,
                                                 pluginInfo().toText(), this, nullptr);
}

PresetListing BaseEditor::presetListing() const
{
    PresetListing listing;
    listing.pluginName = JucePlugin_Name;

    for (auto* knob : knobs)
        listing.knobs.push_back ({ knob->getComponentID(), knob->getValue() });

    for (auto* toggle : toggles)
    {
        juce::String choiceName;
        const int state = toggle->getToggleState() ? 1 : 0;

        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (processor.parameterState.getParameter (toggle->getComponentID())))
            if (state < choice->choices.size())
                choiceName = choice->choices[state];

        listing.toggles.push_back ({ toggle->getComponentID(), state == 1, choiceName });
    }

    return listing;
}

void BaseEditor::savePreset()
{
    // Each chooser lives until its answer has come; a window closed meanwhile closes
    // its dialogs and writes nothing.
    auto& chooser = *presetChoosers.emplace_back (std::make_unique<juce::FileChooser> (
        "Save Preset...", PresetListing::suggestedFile (JucePlugin_Name), PresetListing::filePattern));

    juce::Component::SafePointer<BaseEditor> window (this);
    chooser.launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles,
                         [window] (const juce::FileChooser& answered) {
                             if (window == nullptr)
                                 return;

                             const auto target = answered.getResult();
                             if (target != juce::File())
                                 window->presetListing().writeTo (target);

                             // The chooser is still delivering this answer: let it go afterwards.
                             juce::MessageManager::callAsync ([window, done = &answered] {
                                 if (window != nullptr)
                                     window->forgetPresetChooser (done);
                             });
                         });
}

void BaseEditor::forgetPresetChooser (const juce::FileChooser* answered)
{
    presetChoosers.remove_if ([answered] (const auto& chooser) { return chooser.get() == answered; });
}

void BaseEditor::openUrl (const juce::URL& address)
{
    // Through the desktop's opener like the manual: never through a shell.
    if (ManualOpener::openWithDesktop (address.toString (false)) != ManualOpener::Outcome::opened)
        showMessage ("The web page could not be opened: this system has no program (xdg-open) that opens it."
                     "\n\nIts address is\n" + address.toString (false));
}

void BaseEditor::setScaleFactor (float newScale)
{
    hostScale = newScale > 0.0f ? newScale : 1.0f;
    applyScale();
}

void BaseEditor::setWindowScale (float scale)
{
    windowScale = scale;

    for (auto* editor : openEditors())
        editor->applyScale();
}

float BaseEditor::getWindowScale() noexcept
{
    return windowScale;
}

const juce::Array<BaseEditor*>& BaseEditor::getOpenEditors()
{
    return openEditors();
}

void BaseEditor::applyScale()
{
    const float scale = hostScale * windowScale;
    const auto transform = juce::AffineTransform::scale (scale);

    if (getTransform() == transform)
        return;

    juce::AudioProcessorEditor::setScaleFactor (scale);

    // A new scale changes the window's size on screen without a resize of the
    // editor, and some wrappers (LV2) size the host's window only on a resize:
    // ask for another size, which resized() undoes, so that they hear of it.
    setSize (baseWidth + 1, baseHeight);
}
} // namespace QLM
