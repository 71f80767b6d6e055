/*
 * Builds a plug-in window's settings and preset menus and carries out what is picked in them. Both
 * menus open asynchronously and hand the picked id to handleChoice, which calls a setter, the
 * processor, the editor or a dialog. The setters apply a choice and record it in the shared
 * settings object; writing that object to disk is a separate step, so loadSettings can run the
 * same setters without touching the file. Preset ids index the list captured when the menu was
 * built, so building comes before handling. Callbacks that outlive a call hold a safe pointer to
 * the window and do nothing once it is gone.
 */
#include "Menu.h"

#include "BaseEditor.h"
#include "UserSettings.h"

namespace QLM
{
// The settings object exists from the start, though empty, so a setter can store its key before
// loadSettings has run.
Menu::Menu (BaseEditor& owner) : editor (owner), settings (new juce::DynamicObject()) {}

Menu::~Menu()
{
    // A name dialog still open goes with its window, and the keyboard with it.
    delete nameDialog.getComponent();
    nameLease.reset();
}

juce::PopupMenu Menu::createPopupMenu() const
{
    // Ticks an item when its id equals the group's stored choice, so each of the three groups
    // below shows one tick.
    const auto addChoice = [] (juce::PopupMenu& menu, MenuChoice item, const char* text, MenuChoice current) {
        menu.addItem (item, text, true, item == current);
    };

    juce::PopupMenu knobModeMenu;
    addChoice (knobModeMenu, knobLinear, "Line", knobMode);
    addChoice (knobModeMenu, knobCircular, "Circular", knobMode);

    juce::PopupMenu sensitivityMenu;
    addChoice (sensitivityMenu, sensitivityNormal, "Normal", knobSensitivity);
    addChoice (sensitivityMenu, sensitivityMedium, "Medium", knobSensitivity);
    addChoice (sensitivityMenu, sensitivityLow, "Low", knobSensitivity);

    juce::PopupMenu sizeMenu;
    addChoice (sizeMenu, sizeXS, "XS (80%)", guiSize);
    addChoice (sizeMenu, sizeS, "S (90%)", guiSize);
    addChoice (sizeMenu, sizeM, "M (100%)", guiSize);
    addChoice (sizeMenu, sizeL, "L (110%)", guiSize);
    addChoice (sizeMenu, sizeXL, "XL (150%)", guiSize);
    addChoice (sizeMenu, sizeXXL, "XXL (200%)", guiSize);

    juce::PopupMenu menu;
    menu.addSubMenu ("Knob Mode", knobModeMenu);
    menu.addSubMenu ("Knob Sensitivity", sensitivityMenu);
    menu.addSubMenu ("GUI Size", sizeMenu);
    menu.addSeparator();
    menu.addItem (openManual, "Open Manual...");
    menu.addItem (about, "About...");
    menu.addSeparator();
    menu.addItem (pluginInfo, "Plugin/DAW Info...");
    menu.addItem (savePresetFile, "Save Preset...");

    // Comparing two settings, and the presets: factory, then the user's own.
    auto& processor = editor.processor;
    // Read once, so the tick on A or B and the direction named by the copy item come from the same
    // slot.
    const int active = processor.getActiveSlot();
    juce::PopupMenu compareMenu;
    compareMenu.addItem (compareA, "A", true, active == SettingsSlots::a);
    compareMenu.addItem (compareB, "B", true, active == SettingsSlots::b);
    compareMenu.addSeparator();
    // One id serves both directions: handleChoice copies the active slot to the other, so only the
    // label has to say which is which.
    compareMenu.addItem (compareCopy, active == SettingsSlots::a ? "Copy A to B" : "Copy B to A");

    menu.addSeparator();
    if (editor.offersComparison())
        menu.addSubMenu ("Compare", compareMenu);
    // createPresetMenu also refreshes listedUserPresets, even though both methods are const; the
    // ids in the menu returned here rely on that list.
    menu.addSubMenu (presetTitle(), createPresetMenu());
    return menu;
}

juce::PopupMenu Menu::createPresetMenu() const
{
    const auto& processor = editor.processor;
    juce::PopupMenu presetMenu;
    // Factory ids are 100 plus the index, so the fourth preset (i = 3) gets 103. User ids start at
    // 200, which leaves room for 100 factory presets before the two ranges would meet. The tick
    // needs both the name and the factory flag, since a user preset may bear the same name.
    for (int i = 0; i < processor.numPresets; ++i)
        presetMenu.addItem (firstFactoryPreset + i, processor.presets[i].name, true,
                            ! processor.loadedPresetIsUser && processor.loadedPresetName == processor.presets[i].name);

    // This snapshot is what handleChoice uses to turn an id back into a name. Listing the store
    // again at that point could give another order if presets had come or gone while the menu was
    // open.
    listedUserPresets = store().list();
    if (! listedUserPresets.empty())
        presetMenu.addSeparator();

    // User ids run from 200 to 999, so the first 800 presets are shown and later ones are left out
    // of the menu.
    for (size_t i = 0; i < listedUserPresets.size() && firstUserPreset + (int) i <= lastUserPreset; ++i)
    {
        const auto& entry = listedUserPresets[i];
        // An unreadable preset is shown disabled instead of being skipped, so it still uses up its
        // id and id minus 200 stays the index into the list.
        presetMenu.addItem (firstUserPreset + (int) i, entry.readable ? entry.name : entry.name + " (unreadable)",
                            entry.readable, processor.loadedPresetIsUser && processor.loadedPresetName == entry.name);
    }

    presetMenu.addSeparator();
    presetMenu.addItem (presetSaveAs, "Save As...");
    // Rename and Delete act on the loaded preset, not on one picked from the list, so they are
    // enabled only when that preset is the user's own.
    presetMenu.addItem (presetRename, "Rename...", processor.loadedPresetIsUser);
    presetMenu.addItem (presetDelete, "Delete", processor.loadedPresetIsUser);

    return presetMenu;
}

// The same text as presetTitle without its "Preset: " prefix: a loaded "Warm" reads "Warm", then
// "Warm *" once the settings have changed.
juce::String Menu::presetFieldText() const
{
    const auto& processor = editor.processor;

    if (processor.loadedPresetName.isEmpty())
        return "Preset";

    return processor.loadedPresetName + (processor.settingsChangedSinceLoad() ? " *" : "");
}

juce::String Menu::presetTitle() const
{
    const auto& processor = editor.processor;

    if (processor.loadedPresetName.isEmpty())
        return "Preset";

    return "Preset: " + processor.loadedPresetName + (processor.settingsChangedSinceLoad() ? " *" : "");
}

// Made afresh for each use from the processor's current folder, so no store object is kept that
// could point at an earlier one.
UserPresetStore Menu::store() const
{
    return UserPresetStore (editor.processor.userPresetFolder);
}

UserPresetStore::Outcome Menu::saveUserPreset (const juce::String& name, bool overwrite)
{
    auto presets = store();
    const auto outcome = presets.save (name, editor.processor.getSettingsState(), overwrite);

    // The saved preset becomes the loaded one, under its trimmed name. After any other outcome the
    // title, the tick and the Rename and Delete items stay as they were.
    if (outcome == UserPresetStore::Outcome::done)
        editor.processor.rememberLoadedPreset (name.trim(), true);

    return outcome;
}

// Works on the loaded preset and answers notFound when that is a factory preset or none, before
// the store is asked.
UserPresetStore::Outcome Menu::renameUserPreset (const juce::String& newName, bool overwrite)
{
    auto& processor = editor.processor;

    if (! processor.loadedPresetIsUser)
        return UserPresetStore::Outcome::notFound;

    auto presets = store();
    const auto outcome = presets.rename (processor.loadedPresetName, newName, overwrite);

    // Only the name is replaced: the preset is still the user's, and the live settings were
    // neither saved nor loaded here.
    if (outcome == UserPresetStore::Outcome::done)
        processor.loadedPresetName = newName.trim();

    return outcome;
}

UserPresetStore::Outcome Menu::deleteUserPreset()
{
    auto& processor = editor.processor;

    if (! processor.loadedPresetIsUser)
        return UserPresetStore::Outcome::notFound;

    auto presets = store();
    const auto outcome = presets.remove (processor.loadedPresetName);

    // With the name empty the titles fall back to "Preset", and with the flag false Rename and
    // Delete are disabled in the next menu. The live settings are not touched here.
    if (outcome == UserPresetStore::Outcome::done)
        processor.rememberLoadedPreset ({}, false);

    return outcome;
}

bool Menu::loadUserPreset (const juce::String& name)
{
    const auto state = store().load (name);

    // The state is applied before the name is remembered, so a preset that is missing or refused
    // never appears as the loaded one.
    if (! state.has_value() || ! editor.processor.applySettingsState (*state))
        return false;

    // The name as the store keeps it (the caller may have given other capitals).
    for (const auto& entry : store().list())
        if (entry.name.equalsIgnoreCase (name.trim()))
            editor.processor.rememberLoadedPreset (entry.name, true);

    return true;
}

// Returns while the dialog is still open; `then` runs later from the modal callback, and only
// after OK. Callers must therefore pass a function that needs nothing from their own stack frame.
void Menu::askForName (const juce::String& title, const juce::String& initial, std::function<void (juce::String)> then)
{
    // One name at a time: the dialog already open keeps its question.
    if (nameDialog != nullptr)
        return;

    auto* dialog = new juce::AlertWindow (title, "Name:", juce::MessageBoxIconType::NoIcon);
    dialog->addTextEditor ("name", initial);
    // The numbers are the dialog's results: 1 is what the callback below takes as confirmed, and 0
    // ends it without calling `then`.
    dialog->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
    dialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    // Over the window, inside it: hosts keep it with the plug-in's window. It is
    // typed into, so the window leaves its fields the keyboard focus.
    KeyboardFocus::letTypeInto (*dialog);
    editor.addAndMakeVisible (dialog);
    dialog->setCentrePosition (editor.getLocalBounds().getCentre());
    nameDialog = dialog;

    // Typing a name needs the keyboard, in a window that otherwise leaves it to the
    // host: held while the dialog is open, given back when it closes.
    nameLease = std::make_unique<KeyboardFocus::Lease>();

    juce::Component::SafePointer<BaseEditor> window (&editor);
    juce::Component::SafePointer<juce::AlertWindow> asked (dialog);
    // The last argument makes the framework delete the dialog once it is dismissed, after this
    // callback, so the typed text can still be read here. Both pointers are checked because the
    // window or the dialog may have been destroyed in the meantime.
    dialog->enterModalState (true, juce::ModalCallbackFunction::create ([window, asked, then] (int result) {
        if (window == nullptr)
            return;

        // Given back on Cancel as well as OK, and before `then`, which may open a confirmation of
        // its own.
        window->menu.nameLease.reset();

        if (result == 1 && asked != nullptr)
            then (asked->getTextEditorContents ("name"));
    }), true);

    // The name field has the keyboard at once, its text selected, so that typing
    // replaces it (the dialog's own first choice would be its OK button).
    if (auto* field = dialog->getTextEditor ("name"))
        field->grabKeyboardFocus();
}

// Returns at once. The action button is added first and answers 1; any other answer drops the
// request.
void Menu::confirm (const juce::String& question, const juce::String& action, std::function<void()> then)
{
    juce::Component::SafePointer<BaseEditor> window (&editor);
    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (juce::MessageBoxIconType::QuestionIcon)
                                      .withTitle ("Presets")
                                      .withMessage (question)
                                      .withButton (action)
                                      .withButton ("Cancel")
                                      .withAssociatedComponent (&editor),
                                  [window, then] (int result) {
                                      // The callers' functions use this Menu, which goes with its
                                      // window, so the window is checked before they run.
                                      if (result == 1 && window != nullptr)
                                          then();
                                  });
}

// Tries without overwriting first. If the name is taken nothing has been written, and the save is
// repeated with overwrite set only after the user agrees to replace. The name is captured by value
// because the name dialog is gone by then.
void Menu::saveAsWithDialog()
{
    askForName ("Save Preset As", editor.processor.loadedPresetName, [this] (juce::String name) {
        if (saveUserPreset (name, false) == UserPresetStore::Outcome::exists)
            confirm ("A preset named \"" + name.trim() + "\" exists. Replace it?", "Replace",
                     [this, name] { saveUserPreset (name, true); });
    });
}

// The same two steps as saveAsWithDialog: an attempt that refuses a taken name, then a second that
// replaces it once confirmed.
void Menu::renameWithDialog()
{
    askForName ("Rename Preset", editor.processor.loadedPresetName, [this] (juce::String name) {
        if (renameUserPreset (name, false) == UserPresetStore::Outcome::exists)
            confirm ("A preset named \"" + name.trim() + "\" exists. Replace it?", "Replace",
                     [this, name] { renameUserPreset (name, true); });
    });
}

void Menu::show()
{
    showAgainst (juce::PopupMenu::Options().withTargetComponent (&editor.menuButton));
}

void Menu::showPresetMenu()
{
    juce::Component::SafePointer<BaseEditor> window (&editor);

    // The ids are those of the full menu's preset part, so handleChoice treats a pick here exactly
    // as it does there.
    createPresetMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&editor.presetField),
                                      [window] (int choice) {
                                          if (window != nullptr)
                                              window->menu.handleChoice (choice);
                                      });
}

void Menu::showAt (juce::Point<int> screenPosition)
{
    // A target area (rather than a bare point) makes the framework put the menu's
    // corner at it; a bare point would open it towards the screen's middle.
    showAgainst (juce::PopupMenu::Options().withTargetComponent (&editor).withTargetScreenArea (
        juce::Rectangle<int> (screenPosition.x, screenPosition.y, 1, 1)));
}

void Menu::showAgainst (const juce::PopupMenu::Options& placement)
{
    // The menu takes the window's scale from its target. Its answer comes later; by
    // then the window may have been closed.
    juce::Component::SafePointer<BaseEditor> window (&editor);

    createPopupMenu().showMenuAsync (placement, [window] (int choice) {
        if (window != nullptr)
            window->menu.handleChoice (choice);
    });
}

void Menu::handleChoice (int choice)
{
    switch (choice)
    {
        case knobLinear:
        case knobCircular:
            setKnobMode (static_cast<MenuChoice> (choice));
            // The setter has only changed the settings object; this writes it to the file, as in
            // the two groups below.
            saveSettings();
            break;

        case sensitivityNormal:
        case sensitivityMedium:
        case sensitivityLow:
            setKnobSensitivity (static_cast<MenuChoice> (choice));
            saveSettings();
            break;

        case sizeXS:
        case sizeS:
        case sizeM:
        case sizeL:
        case sizeXL:
        case sizeXXL:
            setUiSize (static_cast<MenuChoice> (choice));
            saveSettings();
            break;

        case openManual:
            editor.openManual();
            break;

        case about:
            editor.showAbout();
            break;

        case pluginInfo:
            editor.showPluginInfo();
            break;

        case savePresetFile:
            savePreset();
            break;

        case compareA:
        case compareB:
            editor.processor.selectSlot (choice == compareA ? SettingsSlots::a : SettingsSlots::b);
            break;

        case compareCopy:
            editor.processor.copyActiveSlotToOther();
            break;

        case presetSaveAs:
            saveAsWithDialog();
            break;

        case presetRename:
            renameWithDialog();
            break;

        case presetDelete:
            confirm ("Delete the preset \"" + editor.processor.loadedPresetName + "\"?", "Delete",
                     [this] { deleteUserPreset(); });
            break;

        // Preset ids are ranges, so they are decoded here: 103 is factory preset 3, and 203 is
        // entry 3 of the list captured with the menu. The bounds checks let 0 and ids past either
        // list fall through with no effect.
        default:
            if (choice >= firstFactoryPreset && choice < firstFactoryPreset + editor.processor.numPresets)
                editor.processor.loadFactoryPreset (choice - firstFactoryPreset);
            else if (choice >= firstUserPreset && choice - firstUserPreset < (int) listedUserPresets.size())
                loadUserPreset (listedUserPresets[(size_t) (choice - firstUserPreset)].name);
            break;
    }
}

// Any choice other than knobCircular counts as knobLinear, so the stored mode is one of the two.
void Menu::setKnobMode (MenuChoice choice)
{
    knobMode = choice == knobCircular ? knobCircular : knobLinear;

    const auto target = knobMode == knobCircular ? juce::Slider::Rotary : juce::Slider::RotaryHorizontalVerticalDrag;

    for (auto* knob : editor.knobs)
    {
        const auto style = knob->getSliderStyle();

        // Vertical sliders keep their own style in both modes, and a knob already in the wanted
        // style is not set again.
        if (style != juce::Slider::LinearVertical && style != target)
            knob->setSliderStyle (target);
    }

    settings->setProperty ("knob_mode", knobMode == knobCircular ? "circular" : "linear");
}

int Menu::dragDistanceFor (MenuChoice choice) noexcept
{
    // A longer distance means a slower knob: low needs 370 pixels for the full range where normal
    // needs 215. Any other id gets the normal distance.
    return choice == sensitivityLow ? 370 : choice == sensitivityMedium ? 290 : 215;
}

void Menu::setKnobSensitivity (MenuChoice choice)
{
    knobSensitivity = choice == sensitivityMedium || choice == sensitivityLow ? choice : sensitivityNormal;

    for (auto* knob : editor.knobs)
        knob->setMouseDragSensitivity (dragDistanceFor (knobSensitivity));

    settings->setProperty ("knob_sensitivity", knobSensitivity == sensitivityLow      ? "low"
                                               : knobSensitivity == sensitivityMedium ? "medium"
                                                                                      : "normal");
}

float Menu::scaleFor (MenuChoice choice) noexcept
{
    // Indexed by distance from sizeXS, so the order must follow the consecutive size ids: sizeXL
    // is 10, 10 - 6 = 4, giving 1.5. The percentages in the menu's labels are separate text and
    // have to be kept in step.
    static constexpr float scales[] = { 0.8f, 0.9f, 1.0f, 1.1f, 1.5f, 2.0f };
    return choice >= sizeXS && choice <= sizeXXL ? scales[choice - sizeXS] : 1.0f;
}

void Menu::setUiSize (MenuChoice choice)
{
    // This menu is updated directly, whether or not its window is in the list of open editors; the
    // loop then skips it.
    followUiSize (choice);

    // Every open window takes the size, so every open window's menu ticks it, and a
    // later save from any of them keeps it.
    for (auto* window : BaseEditor::getOpenEditors())
        if (&window->menu != this)
            window->menu.followUiSize (guiSize);

    // Uses guiSize, not the argument, since followUiSize has already replaced an id outside the
    // size range with sizeM.
    BaseEditor::setWindowScale (scaleFor (guiSize));
}

// Changes only this menu's tick and stored key. It neither scales windows nor calls other menus,
// which keeps setUiSize's loop from going round in circles.
void Menu::followUiSize (MenuChoice choice)
{
    guiSize = choice >= sizeXS && choice <= sizeXXL ? choice : sizeM;

    // These words go into the settings file and are the ones loadSettings compares with, so both
    // places must change together. The order follows the size ids: sizeL is 9, 9 - 6 = 3, "l".
    static const char* const names[] = { "xs", "s", "m", "l", "xl", "xxl" };
    settings->setProperty ("gui_size", names[guiSize - sizeXS]);
}

void Menu::loadSettings()
{
    juce::var stored;

    // Without an absolute path `stored` stays void, and each lookup below then yields its
    // fallback, so the defaults are applied.
    if (juce::File::isAbsolutePath (settingsFilePath))
        stored = UserSettings::read (juce::File (settingsFilePath));

    // Values of another type read as their text and then match nothing; keys the
    // file holds besides these three are dropped at the next save.
    const auto text = [&stored] (const char* key, const char* fallback) {
        return stored.getProperty (key, fallback).toString();
    };

    // Emptied first; the three setters below then put back one key each, so the object ends up
    // with exactly those three.
    settings->clear();

    setKnobMode (text ("knob_mode", "linear") == "circular" ? knobCircular : knobLinear);

    const auto sensitivity = text ("knob_sensitivity", "normal");
    setKnobSensitivity (sensitivity == "low"      ? sensitivityLow
                        : sensitivity == "medium" ? sensitivityMedium
                                                  : sensitivityNormal);

    // The comparison is exact, so "XL" in capitals matches nothing and gives sizeM. Since
    // setUiSize reaches the other open windows too, loading here also brings them to the stored
    // size.
    const auto size = text ("gui_size", "m");
    setUiSize (size == "xxl"  ? sizeXXL
               : size == "xl" ? sizeXL
               : size == "l"  ? sizeL
               : size == "s"  ? sizeS
               : size == "xs" ? sizeXS
                              : sizeM);
}

bool Menu::saveSettings()
{
    // An unset or relative path counts as having no settings file, so the choices last only as
    // long as the windows do.
    if (! juce::File::isAbsolutePath (settingsFilePath))
        return false;

    // The var shares the settings object by reference count, so nothing is copied and `settings`
    // remains its holder afterwards.
    return UserSettings::write (juce::File (settingsFilePath), juce::var (settings.get()));
}

// Separate from saveUserPreset: the editor does the work, and the loaded preset's name is not
// changed here.
void Menu::savePreset()
{
    editor.savePreset();
}
} // namespace QLM
