// The settings menu's "Compare" (A and B) and preset entries: switching and copying
// slots, factory and user presets, the preset title and its mark, and the name
// dialog of "Save As..." clicked through.

#include "EditorHarness.h"
#include "product/PlovexLayout.h"

#include <gtest/gtest.h>

using namespace QLM;
using namespace QLM::Test;
using P = Plovex::Parameter::Index;

namespace
{
struct ComparePresetMenu : testing::Test
{
    ComparePresetMenu()
    {
        folder.getFile().createDirectory();
        fixture.processor->userPresetFolder = folder.getFile().getChildFile ("Presets");
        fixture.open();
    }

    Menu& menu() { return fixture.editor->menu; }

    /** Every item of the menu and its submenus as shown: text, "[x]" when ticked, "(off)" when disabled. */
    juce::StringArray items()
    {
        juce::StringArray shown;
        const auto popup = menu().createPopupMenu();
        for (juce::PopupMenu::MenuItemIterator item (popup, true); item.next();)
            if (! item.getItem().isSeparator)
                shown.add (item.getItem().text + (item.getItem().isTicked ? " [x]" : "")
                           + (item.getItem().isEnabled ? "" : " (off)"));
        return shown;
    }

    float value (P index) { return fixture.parameter (index).getValue(); }

    const juce::TemporaryFile folder;
    EditorFixture fixture;
};

juce::Button* buttonNamed (juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == text)
            return button;
    return nullptr;
}
} // namespace

TEST_F (ComparePresetMenu, CompareSwitchesAndCopiesTheSlots)
{
    EXPECT_TRUE (items().contains ("A [x]"));
    fixture.automate (P::mix, 0.25f);

    menu().handleChoice (Menu::compareB);
    EXPECT_TRUE (items().contains ("B [x]"));
    EXPECT_TRUE (items().contains ("Copy B to A"));
    EXPECT_FLOAT_EQ (value (P::mix), 1.0f) << "B still holds the defaults";

    fixture.automate (P::attack, 0.9f);
    menu().handleChoice (Menu::compareA);
    EXPECT_FLOAT_EQ (value (P::mix), 0.25f);
    EXPECT_FLOAT_EQ (value (P::attack), 0.5f);

    menu().handleChoice (Menu::compareCopy);
    menu().handleChoice (Menu::compareB);
    EXPECT_FLOAT_EQ (value (P::mix), 0.25f) << "B is now a copy of A";
}

TEST_F (ComparePresetMenu, PresetsLoadSaveRenameAndDeleteWithTheTitleMarkingChanges)
{
    EXPECT_TRUE (items().contains ("Preset"));
    EXPECT_TRUE (items().contains ("Rename... (off)")) << "no user preset loaded";

    menu().handleChoice (Menu::firstFactoryPreset + 1);
    EXPECT_EQ (menu().presetTitle(), "Preset: Smooth");
    EXPECT_TRUE (items().contains ("Smooth [x]"));
    EXPECT_FLOAT_EQ (value (P::outputGain), 0.668853f);

    fixture.automate (P::mix, 0.5f);
    EXPECT_EQ (menu().presetTitle(), "Preset: Smooth *");

    EXPECT_EQ (menu().saveUserPreset ("My mix", false), UserPresetStore::Outcome::done);
    EXPECT_EQ (menu().presetTitle(), "Preset: My mix");
    EXPECT_EQ (menu().saveUserPreset ("MY MIX", false), UserPresetStore::Outcome::exists);
    EXPECT_TRUE (items().contains ("My mix [x]"));
    EXPECT_TRUE (items().contains ("Rename..."));

    // Another preset, then the user's back: every value as saved, the other slot untouched.
    menu().handleChoice (Menu::firstFactoryPreset + 6);
    EXPECT_FLOAT_EQ (value (P::inputGain), 1.0f);
    items(); // the menu as opened now: the user's presets in the store's order
    const auto listed = UserPresetStore (fixture.processor->userPresetFolder).list();
    ASSERT_EQ (listed.size(), 1u);
    menu().handleChoice (Menu::firstUserPreset);
    EXPECT_EQ (menu().presetTitle(), "Preset: My mix");
    EXPECT_FLOAT_EQ (value (P::mix), 0.5f);
    EXPECT_FLOAT_EQ (value (P::outputGain), 0.668853f);

    EXPECT_EQ (menu().renameUserPreset ("Bus glue", false), UserPresetStore::Outcome::done);
    EXPECT_EQ (menu().presetTitle(), "Preset: Bus glue");
    EXPECT_TRUE (items().contains ("Bus glue [x]"));
    EXPECT_FALSE (items().contains ("My mix"));

    // A damaged file is shown, and cannot be picked.
    ASSERT_TRUE (fixture.processor->userPresetFolder.getChildFile ("Old.preset").replaceWithText ("damaged"));
    EXPECT_TRUE (items().contains ("Old (unreadable) (off)"));
    EXPECT_FALSE (menu().loadUserPreset ("Old"));
    EXPECT_EQ (menu().presetTitle(), "Preset: Bus glue");

    EXPECT_EQ (menu().deleteUserPreset(), UserPresetStore::Outcome::done);
    EXPECT_EQ (menu().presetTitle(), "Preset");
    EXPECT_FALSE (items().contains ("Bus glue"));
}

TEST_F (ComparePresetMenu, SaveAsAsksForANameInADialogOverTheWindow)
{
    menu().handleChoice (Menu::presetSaveAs);
    ASSERT_TRUE (runMessagesUntil ([&] { return menu().nameDialog != nullptr && menu().nameDialog->isShowing(); }));

    auto& dialog = *menu().nameDialog;
    EXPECT_EQ (dialog.getParentComponent(), fixture.editor.get());
    EXPECT_NE (menu().nameLease, nullptr) << "the window may have the keyboard while a name is typed";

    // A second Save As... while the dialog is open keeps the one dialog.
    menu().handleChoice (Menu::presetSaveAs);
    EXPECT_EQ (menu().nameDialog.getComponent(), &dialog);
    auto* text = dialog.getTextEditor ("name");
    ASSERT_NE (text, nullptr);
    text->setText ("a/b: ../x");

    auto* ok = buttonNamed (dialog, "OK");
    ASSERT_NE (ok, nullptr);
    fixture.mouse->click (*ok, ok->getLocalBounds().getCentre().toFloat());

    ASSERT_TRUE (runMessagesUntil ([&] { return menu().nameDialog == nullptr; }));
    EXPECT_EQ (menu().nameLease, nullptr) << "the keyboard goes back when the dialog closes";
    EXPECT_EQ (menu().presetTitle(), "Preset: a/b: ../x");
    const auto files = fixture.processor->userPresetFolder.findChildFiles (juce::File::findFiles, false);
    ASSERT_EQ (files.size(), 1);
    EXPECT_FALSE (files[0].getFileName().containsAnyOf ("/:"));
}

TEST_F (ComparePresetMenu, ANameThatIsTakenIsReplacedOnlyAfterAConfirmation)
{
    ASSERT_EQ (menu().saveUserPreset ("Vocal", false), UserPresetStore::Outcome::done);
    fixture.automate (P::mix, 0.5f);

    menu().handleChoice (Menu::presetSaveAs);
    ASSERT_TRUE (runMessagesUntil ([&] { return menu().nameDialog != nullptr && menu().nameDialog->isShowing(); }));
    menu().nameDialog->getTextEditor ("name")->setText ("VOCAL");
    auto* ok = buttonNamed (*menu().nameDialog, "OK");
    ASSERT_NE (ok, nullptr);
    fixture.mouse->click (*ok, ok->getLocalBounds().getCentre().toFloat());
    ASSERT_TRUE (runMessagesUntil ([&] { return menu().nameDialog == nullptr; }));

    // The question is open; until it is answered the old preset stands.
    juce::AlertWindow* question = nullptr;
    ASSERT_TRUE (runMessagesUntil ([&] {
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents() && question == nullptr; ++i)
            if (auto* window = dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)); window != nullptr && window->isShowing())
                question = window;
        return question != nullptr;
    })) << "no question was asked";
    const auto stored = [&] {
        const auto state = UserPresetStore (fixture.processor->userPresetFolder).load ("Vocal");
        PlovexProcessor other;
        return state.has_value() && other.applySettingsState (*state) ? other.parameterState.getParameter ("Mix")->getValue() : -1.0f;
    };
    EXPECT_FLOAT_EQ (stored(), 1.0f);

    // Answered "Replace" (the question's first button, as the user would click it).
    auto* replace = buttonNamed (*question, "Replace");
    ASSERT_NE (replace, nullptr);
    replace->triggerClick();
    ASSERT_TRUE (runMessagesUntil ([&] { return stored() == 0.5f; }));
    EXPECT_EQ (UserPresetStore (fixture.processor->userPresetFolder).list().size(), 1u);
    EXPECT_EQ (menu().presetTitle(), "Preset: VOCAL");
}

TEST_F (ComparePresetMenu, TheBottomBarSwitchesCopiesAndOpensThePresets)
{
    auto& e = *fixture.editor;
    auto& mouse = *fixture.mouse;
    namespace Layout = Plovex::Layout;

    // In the bar, clear of the banner and the gear.
    for (auto* control : { (juce::Component*) &e.presetField, (juce::Component*) &e.compareSwitch, (juce::Component*) &e.copyButton })
    {
        EXPECT_TRUE (control->isVisible());
        EXPECT_GE (control->getY(), Layout::designHeight);
        EXPECT_LE (control->getBottom(), Layout::designHeight + Layout::bottomBarHeight);
        EXPECT_FALSE (control->getBounds().intersects (Layout::bannerBounds));
        EXPECT_FALSE (control->getBounds().intersects (Layout::settingsBounds));
    }

    const auto half = [&] (int position) {
        const auto w = (float) e.compareSwitch.getWidth();
        return juce::Point<float> (position == 0 ? w * 0.25f : w * 0.75f, (float) e.compareSwitch.getHeight() * 0.5f);
    };

    // A click on B's half: every control to B's values (the defaults), the switch showing B.
    fixture.automate (P::mix, 0.25f);
    fixture.automate (P::ratio, 3.0f);
    mouse.click (e.compareSwitch, half (1));
    EXPECT_EQ (fixture.processor->getActiveSlot(), SettingsSlots::b);
    EXPECT_EQ (e.compareSwitch.getPosition(), 1);
    EXPECT_FLOAT_EQ (value (P::mix), 1.0f);
    EXPECT_FLOAT_EQ (fixture.parameter (P::ratio).convertFrom0to1 (value (P::ratio)), 1.0f);

    // Clicking B again changes nothing; A's half brings back every value of A.
    fixture.automate (P::attack, 0.9f);
    mouse.click (e.compareSwitch, half (1));
    EXPECT_FLOAT_EQ (value (P::attack), 0.9f);
    mouse.click (e.compareSwitch, half (0));
    EXPECT_EQ (e.compareSwitch.getPosition(), 0);
    EXPECT_FLOAT_EQ (value (P::mix), 0.25f);
    EXPECT_FLOAT_EQ (value (P::attack), 0.5f);
    EXPECT_FLOAT_EQ (fixture.parameter (P::ratio).convertFrom0to1 (value (P::ratio)), 3.0f);

    // "copy" makes B a copy of A.
    mouse.click (e.copyButton, e.copyButton.getLocalBounds().getCentre().toFloat());
    mouse.click (e.compareSwitch, half (1));
    EXPECT_FLOAT_EQ (value (P::mix), 0.25f);
    EXPECT_FLOAT_EQ (value (P::attack), 0.5f);

    // A switch through the settings menu shows on the switch at the window's next tick.
    menu().handleChoice (Menu::compareA);
    EXPECT_TRUE (runMessagesUntil ([&] { return e.compareSwitch.getPosition() == 0; }));

    // The preset field names the preset and marks a change; a click opens the presets.
    EXPECT_EQ (e.presetField.getText(), "Preset");
    menu().handleChoice (Menu::firstFactoryPreset + 2);
    EXPECT_TRUE (runMessagesUntil ([&] { return e.presetField.getText() == "Loudness"; }));
    fixture.automate (P::mix, 0.5f);
    EXPECT_TRUE (runMessagesUntil ([&] { return e.presetField.getText() == "Loudness *"; }));

    // Asked at once, as the gear's menu is: the menu opens during the click, and on a
    // display without a window manager it closes itself again once messages run,
    // because no window of the process holds the focus.
    // A program the host chooses (its preset list) is named too, without a mark.
    fixture.processor->ignoreProgramChange = false;
    fixture.processor->setCurrentProgram (3);
    EXPECT_TRUE (runMessagesUntil ([&] { return e.presetField.getText() == "Density"; })) << e.presetField.getText();

    mouse.click (e.presetField, e.presetField.getLocalBounds().getCentre().toFloat());
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus()) << "the preset menu opened";
    EXPECT_TRUE (runMessagesUntil ([] { return ! juce::PopupMenu::dismissAllActiveMenus(); })) << "the preset menu closed";

    juce::StringArray shown;
    const auto presets = menu().createPresetMenu();
    for (juce::PopupMenu::MenuItemIterator item (presets, false); item.next();)
        if (! item.getItem().isSeparator)
            shown.add (item.getItem().text);
    EXPECT_EQ (shown.joinIntoString ("|"), "Default|Smooth|Loudness|Density|Smack|Drumroom|Distorted|Save As...|Rename...|Delete");
}
