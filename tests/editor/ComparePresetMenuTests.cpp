// The settings menu's "Compare" (A and B) and preset entries: switching and copying
// slots, factory and user presets, the preset title and its mark, and the name
// dialog of "Save As..." clicked through.

#include "EditorHarness.h"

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
    runMessages (200);
    const auto stored = [&] {
        const auto state = UserPresetStore (fixture.processor->userPresetFolder).load ("Vocal");
        PlovexProcessor other;
        return state.has_value() && other.applySettingsState (*state) ? other.parameterState.getParameter ("Mix")->getValue() : -1.0f;
    };
    EXPECT_FLOAT_EQ (stored(), 1.0f);

    // Answered "Replace" (the question's first button, as the user would click it).
    juce::AlertWindow* question = nullptr;
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents() && question == nullptr; ++i)
        question = dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i));
    ASSERT_NE (question, nullptr);
    auto* replace = buttonNamed (*question, "Replace");
    ASSERT_NE (replace, nullptr);
    replace->triggerClick();
    ASSERT_TRUE (runMessagesUntil ([&] { return stored() == 0.5f; }));
    EXPECT_EQ (UserPresetStore (fixture.processor->userPresetFolder).list().size(), 1u);
    EXPECT_EQ (menu().presetTitle(), "Preset: VOCAL");
}
