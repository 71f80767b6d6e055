// The user settings file: what a window reads from it, what the menu writes, and
// every way the file can be missing, damaged or impossible to write, none of which
// may crash, hang or lose the settings already stored.

#include "EditorHarness.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace QLM;
using namespace QLM::Test;
using P = Plovex::Parameter::Index;

namespace
{
// Reads the same choices from three sides: the ticks in the menu, what the controls are using and
// the object that the next save writes. A test can thus tell a choice that was kept but not
// applied from one that was applied but not kept.
struct Settings : WindowTest
{
    void TearDown() override
    {
        // A test below makes the folder read-only. TearDown also runs after a failed ASSERT, so
        // write access comes back before the base class does its own teardown.
        folder().setReadOnly (false, true);
        WindowTest::TearDown();
    }

    static juce::File file() { return UserSettings::getDefaultFile(); }
    static juce::File folder() { return file().getParentDirectory(); }

    /** The ticked item of each submenu, as the menu would show it. */
    juce::StringArray ticks()
    {
        juce::StringArray ticked;
        const auto menu = editor->menu.createPopupMenu();
        for (juce::PopupMenu::MenuItemIterator item (menu, true); item.next();)
            if (item.getItem().isTicked)
                ticked.add (item.getItem().text);
        return ticked;
    }

    /** What is in effect: knob style, drag distance and window scale, on every knob. */
    juce::String inEffect()
    {
        juce::StringArray styles, distances;
        // Equal settings collapse into one entry. A single knob left behind adds a second, such as
        // "linear/circular", which matches no expected string.
        for (auto* k : editor->knobs)
        {
            styles.addIfNotAlreadyThere (k->getSliderStyle() == juce::Slider::Rotary ? "circular"
                                         : k->getSliderStyle() == juce::Slider::RotaryHorizontalVerticalDrag ? "linear"
                                                                                                            : "other");
            distances.addIfNotAlreadyThere (juce::String (k->getMouseDragSensitivity()));
        }
        return styles.joinIntoString ("/") + " " + distances.joinIntoString ("/") + " "
               + juce::String (BaseEditor::getWindowScale(), 1);
    }

    /** The settings object as the next save writes it. */
    juce::String stored()
    {
        return juce::JSON::toString (juce::var (editor->menu.settings.get()), true);
    }

    juce::StringArray filesInFolder()
    {
        // Hidden files included: the temporary copy is one.
        juce::StringArray names;
        for (const auto& f : folder().findChildFiles (juce::File::findFilesAndDirectories, false))
            names.add (f.getFileName());
        names.sort (false);
        return names;
    }
};

const char* const defaults = "linear 215 1.0";

std::string repeated (const std::string& text, int times)
{
    std::string result;
    for (int i = 0; i < times; ++i)
        result += text;
    return result;
}
} // namespace

TEST_F (Settings, FirstStartHasTheDefaultsAndWritesNothing)
{
    open();
    EXPECT_EQ (inEffect(), defaults);
    EXPECT_EQ (ticks(), juce::StringArray ({ "Line", "Normal", "M (100%)", "A" }));
    EXPECT_EQ (stored(), R"({"knob_mode": "linear", "knob_sensitivity": "normal", "gui_size": "m"})");
    EXPECT_FALSE (folder().exists()) << "no file until the user picks an item";
}

TEST_F (Settings, EveryChoiceIsWrittenAndReadBackByTheNextWindow)
{
    open();
    editor->menu.handleChoice (Menu::knobCircular);
    EXPECT_TRUE (file().existsAsFile()) << "written at the first choice";
    editor->menu.handleChoice (Menu::sensitivityLow);
    editor->menu.handleChoice (Menu::sizeXXL);
    EXPECT_EQ (inEffect(), "circular 370 2.0");

    const auto text = file().loadFileAsString();
    EXPECT_TRUE (text.contains ("\n")) << "the framework's multi-line layout";
    const auto parsed = juce::JSON::parse (text);
    ASSERT_TRUE (parsed.isObject());
    const auto& properties = parsed.getDynamicObject()->getProperties();
    ASSERT_EQ (properties.size(), 3);
    EXPECT_EQ (properties.getName (0).toString(), "knob_mode");
    EXPECT_EQ (properties.getName (1).toString(), "knob_sensitivity");
    EXPECT_EQ (properties.getName (2).toString(), "gui_size");
    EXPECT_EQ (juce::JSON::toString (parsed, true), R"({"knob_mode": "circular", "knob_sensitivity": "low", "gui_size": "xxl"})");

    close();
    // Forgetting comes first because it clears what is stored; the text read above is then put
    // back, so the next window can get these values only from the file.
    forgetUserSettings();
    writeUserSettings (text.toStdString());
    open();
    EXPECT_EQ (inEffect(), "circular 370 2.0");
    EXPECT_EQ (ticks(), juce::StringArray ({ "Circular", "Low", "XXL (200%)", "A" }));

    // Every choice of each group, written and read back.
    struct Case { Menu::MenuChoice choice; const char* key; const char* value; };
    // Each case is a real change: the window above ended on circular, low and XXL, and each group
    // starts with a different item from that.
    const Case cases[] = { { Menu::knobLinear, "knob_mode", "linear" }, { Menu::knobCircular, "knob_mode", "circular" },
                           { Menu::sensitivityNormal, "knob_sensitivity", "normal" },
                           { Menu::sensitivityMedium, "knob_sensitivity", "medium" },
                           { Menu::sensitivityLow, "knob_sensitivity", "low" }, { Menu::sizeXS, "gui_size", "xs" },
                           { Menu::sizeS, "gui_size", "s" }, { Menu::sizeM, "gui_size", "m" }, { Menu::sizeL, "gui_size", "l" },
                           { Menu::sizeXL, "gui_size", "xl" }, { Menu::sizeXXL, "gui_size", "xxl" } };

    for (const auto& c : cases)
    {
        editor->menu.handleChoice (c.choice);
        EXPECT_EQ (juce::JSON::parse (file().loadFileAsString()).getProperty (c.key, {}).toString(), c.value) << c.value;

        const auto saved = editor->menu.settings->getProperty (c.key);
        close();
        open();
        EXPECT_EQ (editor->menu.settings->getProperty (c.key), saved) << c.value;
    }
}

TEST_F (Settings, ChoosingTheTickedItemWritesTheFileAgain)
{
    open();
    editor->menu.handleChoice (Menu::sizeM);
    ASSERT_TRUE (file().deleteFile());
    // M is already in effect as the default, and the file was deleted in between, so its return
    // shows that an unchanged choice is saved too.
    editor->menu.handleChoice (Menu::sizeM);
    EXPECT_TRUE (file().existsAsFile());

    // Dismissing the menu, or an item of another kind, writes nothing.
    editor->manualOpener.openFile = [] (const juce::File&) { return ManualOpener::Outcome::opened; };
    // Both openers report success without opening anything, so an id below that leads to them
    // starts no viewer or browser.
    editor->manualOpener.openAddress = [] (const juce::URL&) { return ManualOpener::Outcome::opened; };
    ASSERT_TRUE (file().deleteFile());
    for (int id : { 0, 12, 13, 15, 16, 17, -1 })
        editor->menu.handleChoice (id);
    EXPECT_FALSE (file().exists());
}

TEST_F (Settings, WhatAFileHoldsAndWhatTheWindowMakesOfIt)
{
    struct Case { const char* what; std::string text; const char* inEffect; };
    // Each key is judged by itself: "spiral" falls back to linear while "low" and "s" beside it
    // still give 370 and 0.9. A text that does not parse loses everything, as in the case cut
    // short after a good knob_mode. The padded text is well-formed, so its 70,000 characters alone
    // explain the defaults. The deeply nested ones would exhaust the stack of a parser that
    // recurses without a limit.
    const Case cases[] = {
        { "all three", R"({"knob_mode": "circular", "knob_sensitivity": "medium", "gui_size": "xl"})", "circular 290 1.5" },
        { "only the size", R"({"gui_size": "xl"})", "linear 215 1.5" },
        { "empty", "", defaults },
        { "blank", " \n\t ", defaults },
        { "an empty object", "{}", defaults },
        { "an array", R"(["circular", "low", "xl"])", defaults },
        { "an array of the object", R"([{"knob_mode": "circular"}])", defaults },
        { "not JSON", "knob_mode=circular\ngui_size=xl\n", defaults },
        { "a bare string", R"("circular")", defaults },
        { "a number", "42", defaults },
        { "cut short", R"({"knob_mode": "circular", "gui_si)", defaults },
        { "keys in other letter case", R"({"Knob_Mode": "circular", "GUI_SIZE": "xl"})", defaults },
        { "values in other letter case", R"({"knob_mode": "Circular", "knob_sensitivity": "LOW", "gui_size": "XL"})", defaults },
        { "a number for the size", R"({"gui_size": 3})", defaults },
        { "values of other types", R"({"knob_mode": true, "knob_sensitivity": ["low"], "gui_size": {"xl": 1}})", defaults },
        { "null values", R"({"knob_mode": null, "knob_sensitivity": null, "gui_size": null})", defaults },
        { "a bad value beside good ones", R"({"knob_mode": "spiral", "knob_sensitivity": "low", "gui_size": "s"})", "linear 370 0.9" },
        { "unknown keys too", R"({"theme": "dark", "knob_mode": "circular"})", "circular 215 1.0" },
        { "a byte-order mark", "\xef\xbb\xbf" R"({"gui_size": "l"})", "linear 215 1.1" },
        { "nested far too deep", std::string (200000, '['), defaults },
        { "an object nested far too deep", R"({"gui_size": "xl", "x": )" + repeated (R"({"a":)", 100000), defaults },
        { "too large to be ours", R"({"gui_size": "xl", "pad": ")" + std::string (70000, 'x') + "\"}", defaults },
    };

    for (const auto& c : cases)
    {
        forgetUserSettings();
        writeUserSettings (c.text);
        open();
        EXPECT_EQ (inEffect(), c.inEffect) << c.what;

        // The object always holds the three keys, in their order, and nothing else.
        const auto& properties = editor->menu.settings->getProperties();
        // Checked before the names are read by index. An unknown key such as "theme" has to be
        // dropped on loading, and absent keys filled in, for the count to be 3.
        ASSERT_EQ (properties.size(), 3) << c.what;
        EXPECT_EQ (properties.getName (0).toString() + " " + properties.getName (1).toString() + " "
                       + properties.getName (2).toString(),
                   "knob_mode knob_sensitivity gui_size")
            << c.what;
    }
}

TEST_F (Settings, BytesThatAreNotUTF8ReadAsMalformed)
{
    // 0xC3 opens a two-byte UTF-8 sequence and "}" cannot continue it. Without that byte the text
    // would be valid and give scale 1.5.
    writeUserSettings ("{\"gui_size\": \"xl\"\xc3}");
    open();
    EXPECT_EQ (inEffect(), defaults);
}

TEST_F (Settings, AFileWithOnlySomeKeysHoldsAllThreeAfterTheNextChoice)
{
    writeUserSettings (R"({"gui_size": "xl", "theme": "dark"})");
    open();
    // A save writes the whole object, not just the changed key: knob_mode gets its default,
    // gui_size keeps "xl" and "theme" is gone.
    editor->menu.handleChoice (Menu::sensitivityMedium);
    EXPECT_EQ (juce::JSON::toString (juce::JSON::parse (file().loadFileAsString()), true),
               R"({"knob_mode": "linear", "knob_sensitivity": "medium", "gui_size": "xl"})");
}

TEST_F (Settings, LoadingNeverWrites)
{
    // Defaults take the place of a damaged text in the window but must not be written over it,
    // neither on opening nor on closing.
    const std::string damaged = "{\"gui_size\": \"xl\", ";
    writeUserSettings (damaged);
    open();
    close();
    EXPECT_EQ (file().loadFileAsString(), juce::String (damaged));
}

TEST_F (Settings, AFolderOrAPipeWhereTheFileShouldBeGivesTheDefaults)
{
    // A folder holding something: read as missing, and never replaced.
    ASSERT_TRUE (file().getChildFile ("keep.txt").create());
    open();
    EXPECT_EQ (inEffect(), defaults);
    editor->menu.handleChoice (Menu::sizeL);
    EXPECT_EQ (inEffect(), "linear 215 1.1") << "the choice stays in effect";
    EXPECT_TRUE (file().getChildFile ("keep.txt").existsAsFile());
    close();

    // A pipe would block a reader for ever.
    forgetUserSettings();
    ASSERT_TRUE (folder().createDirectory());
    ASSERT_EQ (mkfifo (file().getFullPathName().toRawUTF8(), 0600), 0);
    // A reader of a pipe waits until something opens it for writing, which nothing here does.
    // Reaching the next line is therefore part of the check.
    open();
    EXPECT_EQ (inEffect(), defaults);
}

TEST_F (Settings, APlainFileWhereTheFolderShouldBeIsReplacedByTheFolder)
{
    ASSERT_TRUE (folder().getParentDirectory().createDirectory());
    ASSERT_TRUE (folder().replaceWithText ("not a folder"));
    open();
    EXPECT_EQ (inEffect(), defaults);

    // The save has to clear the plain file out of the way before it can make the folder; reading
    // the value back shows that the write then went through.
    editor->menu.handleChoice (Menu::knobCircular);
    EXPECT_TRUE (folder().isDirectory());
    EXPECT_EQ (juce::JSON::parse (file().loadFileAsString()).getProperty ("knob_mode", {}).toString(), "circular");
}

TEST_F (Settings, AWriteCutShortLeavesTheOldFileWholeAndTheChoiceInEffect)
{
    const std::string old = R"({"knob_mode": "circular", "knob_sensitivity": "low", "gui_size": "s"})";
    writeUserSettings (old);
    open();
    ASSERT_EQ (inEffect(), "circular 370 0.9");

    // The disk fills up after 16 bytes of the new text.
    rlimit saved {};
    ASSERT_EQ (getrlimit (RLIMIT_FSIZE, &saved), 0);
    // Writing past the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored the write fails with an error instead, and that is the failure the save has to cope
    // with.
    auto* previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered. The hard one stays as it was, so the process may raise the
    // soft limit again without special rights.
    rlimit tiny = saved;
    tiny.rlim_cur = 16;
    ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &tiny), 0);

    editor->menu.handleChoice (Menu::knobLinear);
    // The choice has already tried to save; a second, direct try gives a result to check.
    const bool written = editor->menu.saveSettings();

    // The limit holds for the whole process, so it is lifted before the first check: a failure
    // report going to a file would be cut short too.
    setrlimit (RLIMIT_FSIZE, &saved);
    std::signal (SIGXFSZ, previousHandler);

    EXPECT_FALSE (written);
    EXPECT_EQ (file().loadFileAsString().toStdString(), old) << "the old file is whole";
    EXPECT_EQ (inEffect(), "linear 370 0.9") << "the choice stays in effect";
    EXPECT_EQ (filesInFolder(), juce::StringArray ("settings.json")) << "no temporary file left behind";

    // Once there is room again the next choice is stored.
    editor->menu.handleChoice (Menu::sizeM);
    // "linear" is stored now although its own save failed: the object kept the choice, and the
    // next save writes it along.
    EXPECT_EQ (juce::JSON::toString (juce::JSON::parse (file().loadFileAsString()), true),
               R"({"knob_mode": "linear", "knob_sensitivity": "low", "gui_size": "m"})");
}

TEST_F (Settings, AFolderThatCannotBeWrittenKeepsTheOldFile)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into a read-only folder; the cut-short write above covers this path";

    const std::string old = R"({"gui_size": "l"})";
    writeUserSettings (old);
    // The folder alone is locked, not the file in it. That is enough, because a save puts a
    // temporary copy beside the file first, and that needs write access to the folder.
    ASSERT_TRUE (folder().setReadOnly (true, false));
    open();
    editor->menu.handleChoice (Menu::sizeXL);
    EXPECT_EQ (BaseEditor::getWindowScale(), 1.5f);
    EXPECT_EQ (file().loadFileAsString().toStdString(), old);
}

TEST_F (Settings, AFolderThatCannotBeCreatedChangesNothingElse)
{
    open();
    // Nobody can create folders under /proc, root included, so unlike the test above this one
    // needs no skip. The path is changed after open(), so the window itself started from the usual
    // one.
    editor->menu.settingsFilePath = "/proc/self/Quillmere/settings.json";
    editor->menu.handleChoice (Menu::sizeXL);
    EXPECT_FALSE (editor->menu.saveSettings());
    EXPECT_EQ (inEffect(), "linear 215 1.5");

    editor->menu.settingsFilePath = "relative/settings.json";
    EXPECT_FALSE (editor->menu.saveSettings());
    // Loading again drops the XL still in effect, so the scale going from 1.5 back to 1.0 shows
    // that a missing file resets the window.
    editor->menu.loadSettings();
    EXPECT_EQ (inEffect(), defaults) << "a path that is not absolute reads as missing";
}
