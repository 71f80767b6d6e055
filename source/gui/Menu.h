#pragma once

#include "KeyboardFocus.h"
#include "base/UserPresetStore.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace QLM
{
class BaseEditor;

/** The settings menu of a window and the user settings it stores: how knobs are
    dragged, how far, and the window scale. The three choices are per user, kept in
    the user settings file, written after every change of one of them and read each
    time a window opens; the menu also leads to the manual, the about panel, the
    plug-in and host information and preset saving. */
class Menu
{
public:
    /** The menu's item ids. */
    enum MenuChoice : int
    {
        knobLinear = 1,
        knobCircular = 2,
        sensitivityNormal = 3,
        sensitivityMedium = 4,
        sensitivityLow = 5,
        sizeXS = 6,
        sizeS = 7,
        sizeM = 8,
        sizeL = 9,
        sizeXL = 10,
        sizeXXL = 11,
        openManual = 13,
        about = 14,
        pluginInfo = 15,
        savePresetFile = 16,
        compareA = 20,
        compareB = 21,
        compareCopy = 22,
        presetSaveAs = 23,
        presetRename = 24,
        presetDelete = 25,
        firstFactoryPreset = 100,
        firstUserPreset = 200,
        lastUserPreset = 999
    };

    explicit Menu (BaseEditor& owner);
    virtual ~Menu();

    /** Builds the menu and shows it against the window's settings button (the
        gear), asynchronously; returns at once. */
    void show();

    /** The same, with the menu's top-left corner at a point on the screen (where
        the user right-clicked), moved only as far as the screen's edge requires. */
    void showAt (juce::Point<int> screenPosition);

    /** The menu as shown, with a tick on the current choice of each group. */
    juce::PopupMenu createPopupMenu() const;

    /** The presets alone: the factory ones, the user's, then "Save As...",
        "Rename..." and "Delete", as the settings menu's "Preset" holds them. */
    juce::PopupMenu createPresetMenu() const;

    /** Shows the preset menu under the bottom bar's preset field, asynchronously. */
    void showPresetMenu();

    /** What the bottom bar's preset field reads: the preset last loaded, with "*"
        when the settings have moved since, or "Preset" before any was loaded. */
    juce::String presetFieldText() const;

    /** What picking an item does; 0 (dismissed) and unknown ids do nothing. */
    void handleChoice (int choice);

    void setKnobMode (MenuChoice choice);
    void setKnobSensitivity (MenuChoice choice);
    void setUiSize (MenuChoice choice);

    /** Reads the settings file and applies its three choices, or the defaults for
        whatever it does not hold. Never writes the file. */
    void loadSettings();

    /** Writes the settings object to the settings file; false when the old file
        (or none) is still in place. */
    bool saveSettings();

    void savePreset();

    /** The preset title as the menu shows it: the preset last loaded, with "*" when
        the settings have moved since. */
    juce::String presetTitle() const;

    /** Saves the live settings as the user's preset `name`; false if the name is
        another preset's and `overwrite` is not given (nothing is written), or the
        write failed (nothing is lost). */
    UserPresetStore::Outcome saveUserPreset (const juce::String& name, bool overwrite);
    UserPresetStore::Outcome renameUserPreset (const juce::String& newName, bool overwrite);
    UserPresetStore::Outcome deleteUserPreset();

    /** Loads the user's preset `name`; false (and nothing changes) if it is missing or damaged. */
    bool loadUserPreset (const juce::String& name);

    /** The open name dialog (Save As... or Rename...), if any: it takes the keyboard
        while open, as the typed-value field does. */
    juce::Component::SafePointer<juce::AlertWindow> nameDialog;

    /** The plug-in window may have the keyboard while the name dialog is open. */
    std::unique_ptr<KeyboardFocus::Lease> nameLease;

    /** Full-range drag distance in pixels for a sensitivity choice. */
    static int dragDistanceFor (MenuChoice choice) noexcept;
    /** Window scale for a size choice. */
    static float scaleFor (MenuChoice choice) noexcept;

    BaseEditor& editor;
    MenuChoice knobMode = knobLinear;
    MenuChoice knobSensitivity = sensitivityNormal;
    MenuChoice guiSize = sizeM;
    juce::DynamicObject::Ptr settings;
    juce::String settingsFilePath;

private:
    /** Shows the menu where `placement` says, at the window's scale. */
    void showAgainst (const juce::PopupMenu::Options& placement);

    /** Ticks and stores a size another window's menu chose (the size is every window's). */
    void followUiSize (MenuChoice choice);

    /** Asks for a preset name in a dialog over the window; `then` gets it if confirmed. */
    void askForName (const juce::String& title, const juce::String& initial, std::function<void (juce::String)> then);
    /** Asks whether to replace the preset `name`; `then` runs if confirmed. */
    void confirm (const juce::String& question, const juce::String& action, std::function<void()> then);
    void saveAsWithDialog();
    void renameWithDialog();

    UserPresetStore store() const;

    /** The user's presets as the menu last listed them, by item id. */
    mutable std::vector<UserPresetStore::Entry> listedUserPresets;

    JUCE_DECLARE_NON_COPYABLE (Menu)
};
} // namespace QLM
