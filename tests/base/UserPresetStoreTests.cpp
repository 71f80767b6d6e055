// The user's preset files: saving, loading, renaming and deleting, names that
// could mean a path or collide, damaged files, and a write that fails half way.

#include "base/StoredState.h"
#include "base/UserPresetStore.h"
#include "support/ProcessorFixture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using QLM::UserPresetStore;
using Outcome = QLM::UserPresetStore::Outcome;

namespace
{
// Gives each test a folder of its own, a store on a subfolder that does not exist yet, and two
// different stored states. Comparing what load returns with stateA and stateB shows which save or
// rename won.
struct PresetFolder : testing::Test
{
    PresetFolder() { folder.getFile().createDirectory(); }

    /** A stored state of Plovex with Mix at `mix` (normalised). */
    static juce::MemoryBlock stateWithMix (float mix)
    {
        QLM::Test::RecordingProcessor p;
        p.parameter ("Mix").setValueNotifyingHost (mix);
        juce::MemoryBlock block;
        p.processor->getStateInformation (block);
        return block;
    }

    juce::StringArray names() const
    {
        juce::StringArray result;
        for (const auto& entry : store.list())
            result.add (entry.name + (entry.readable ? "" : " (unreadable)"));
        return result;
    }

    // Must stay declared above store: members are initialised in declaration order, and store's
    // initialiser asks this one for its path.
    const juce::TemporaryFile folder;
    UserPresetStore store { folder.getFile().getChildFile ("Presets") };
    const juce::MemoryBlock stateA = stateWithMix (0.25f), stateB = stateWithMix (0.75f);
};

/** Lets this process write files of at most `bytes` bytes, as a full disk would. */
struct FileSizeLimit
{
    explicit FileSizeLimit (rlim_t bytes)
    {
        // Going over the limit raises SIGXFSZ, whose default action ends the process. With the
        // signal ignored, the write call returns an error instead, which the store can report.
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        getrlimit (RLIMIT_FSIZE, &previous);
        rlimit limited = previous;
        // Only the soft limit is lowered. The hard limit stays as it was, since a process without
        // privileges could not raise it again in the destructor.
        limited.rlim_cur = bytes;
        setrlimit (RLIMIT_FSIZE, &limited);
    }

    ~FileSizeLimit()
    {
        // The limit goes back before the handler, so that no write meets the small limit once the
        // signal can end the process again.
        setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
    }

    rlimit previous {};
    void (*previousHandler) (int) = nullptr;
};
} // namespace

TEST_F (PresetFolder, SaveLoadRenameAndDelete)
{
    EXPECT_TRUE (store.list().empty()) << "no folder yet: no presets";
    ASSERT_EQ (store.save ("Vocal", stateA), Outcome::done);
    EXPECT_EQ (names(), juce::StringArray ("Vocal"));
    EXPECT_EQ (store.load ("Vocal"), std::optional (stateA)) << "the stored state comes back byte for byte";
    EXPECT_EQ (store.load ("vocal"), std::optional (stateA)) << "a name in other capitals is the same preset";

    // The file is itself a stored state a host could restore.
    const auto file = store.list().front().file;
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    EXPECT_TRUE (QLM::StoredState::read (bytes.getData(), (int) bytes.getSize()).isValid());

    ASSERT_EQ (store.save ("Drums", stateB), Outcome::done);
    EXPECT_EQ (names(), juce::StringArray ({ "Drums", "Vocal" }));

    EXPECT_EQ (store.rename ("Vocal", "Lead vocal"), Outcome::done);
    EXPECT_EQ (names(), juce::StringArray ({ "Drums", "Lead vocal" }));
    EXPECT_EQ (store.load ("Lead vocal"), std::optional (stateA));
    EXPECT_EQ (store.load ("Vocal"), std::nullopt);
    EXPECT_EQ (store.rename ("Vocal", "Anything"), Outcome::notFound);

    EXPECT_EQ (store.remove ("drums"), Outcome::done);
    EXPECT_EQ (names(), juce::StringArray ("Lead vocal"));
    EXPECT_EQ (store.remove ("Drums"), Outcome::notFound);
}

TEST_F (PresetFolder, NamesInOtherCapitalsNeverReplaceAPresetUnconfirmed)
{
    ASSERT_EQ (store.save ("Vocal", stateA), Outcome::done);
    ASSERT_EQ (store.save ("Drums", stateA), Outcome::done);

    EXPECT_EQ (store.save ("Vocal", stateB), Outcome::exists);
    EXPECT_EQ (store.save ("VOCAL", stateB), Outcome::exists);
    // A rename is held to the same rule as a save: its target "vocal" matches "Vocal", a different
    // preset from "Drums", so it is refused until confirmed.
    EXPECT_EQ (store.rename ("Drums", "vocal"), Outcome::exists);
    EXPECT_EQ (store.load ("Vocal"), std::optional (stateA)) << "nothing changed without a confirmation";
    EXPECT_EQ (names(), juce::StringArray ({ "Drums", "Vocal" }));

    // Confirmed: one preset, under the new name, whatever the file system's view of case.
    EXPECT_EQ (store.save ("VOCAL", stateB, true), Outcome::done);
    EXPECT_EQ (names(), juce::StringArray ({ "Drums", "VOCAL" }));
    EXPECT_EQ (store.load ("Vocal"), std::optional (stateB));

    // No confirmation is passed here. The only preset that matches the new name is the one being
    // renamed, so nothing else would be lost.
    EXPECT_EQ (store.rename ("VOCAL", "Vocal"), Outcome::done) << "a preset may take its own name in other capitals";
    EXPECT_EQ (names(), juce::StringArray ({ "Drums", "Vocal" }));

    // Drums holds stateA and Vocal stateB. The confirmed rename drops the target and keeps the
    // source, so one preset is left and it loads stateA.
    EXPECT_EQ (store.rename ("Drums", "vocal", true), Outcome::done);
    EXPECT_EQ (names(), juce::StringArray ("vocal"));
    EXPECT_EQ (store.load ("vocal"), std::optional (stateA));
}

TEST_F (PresetFolder, AnyNameIsKeptInAFileOfItsOwnInsideTheFolder)
{
    // The two names built from this differ only in their 301st character, so a file name made by
    // simply cutting the name short would be the same for both.
    const juce::String longName = juce::String::repeatedString ("long ", 60); // 300 characters
    // "%41" stands beside "A" because it is the percent escape of that letter: if the percent sign
    // itself were not escaped in file names, both could read back as one name.
    const juce::String names[] = { "../x", "a/b", ".hidden", "..", "C:\\x", "~", "$(rm -rf)", "%41", "A",
                                   juce::CharPointer_UTF8 ("Grüße \xe2\x80\x94 \xf0\x9f\x8e\xa4"), "tab\there",
                                   longName + "1", longName + "2", "  spaced  " };

    for (const auto& name : names)
        ASSERT_EQ (store.save (name, stateA), Outcome::done) << name;

    const auto entries = store.list();
    ASSERT_EQ (entries.size(), std::size (names)) << "no two names share a file";

    for (const auto& entry : entries)
    {
        const auto fileName = entry.file.getFileName();
        EXPECT_EQ (entry.file.getParentDirectory(), store.getFolder()) << fileName;
        EXPECT_FALSE (fileName.startsWithChar ('.')) << fileName;
        EXPECT_FALSE (fileName.containsAnyOf ("/\\:*?\"<>|$`'\t")) << fileName;
        EXPECT_LE (fileName.getNumBytesAsUTF8(), (size_t) UserPresetStore::maximumFileNameLength) << fileName;
        EXPECT_TRUE (entry.readable) << fileName;
    }

    // This includes "  spaced  ", which is listed as "spaced": load has to find it by the
    // untrimmed name as well.
    for (const auto& name : names)
        EXPECT_EQ (store.load (name), std::optional (stateA)) << name;

    EXPECT_TRUE (std::any_of (entries.begin(), entries.end(), [] (auto& e) { return e.name == "spaced"; }))
        << "a name is kept without the spaces around it";
    EXPECT_TRUE (std::any_of (entries.begin(), entries.end(), [&] (auto& e) { return e.name == longName + "2"; }))
        << "a long name is kept whole inside its file";

    for (const auto* empty : { "", "   " })
        EXPECT_EQ (store.save (empty, stateA), Outcome::badName);
    // badName also covers data that is no stored state, so a caller can't take this outcome to
    // mean that the name alone was at fault.
    EXPECT_EQ (store.save ("no state", juce::MemoryBlock ("junk", 4)), Outcome::badName);
}

TEST_F (PresetFolder, ADamagedFileIsListedAsUnreadableAndLoadsNothing)
{
    ASSERT_EQ (store.save ("Good", stateA), Outcome::done);
    const auto presets = store.getFolder();

    // The listed name comes from the file name here, with %20 read as a space, because the file
    // holds a valid state without a preset name of its own.
    const auto withoutName = presets.getChildFile ("No%20name.preset");
    ASSERT_TRUE (withoutName.replaceWithData (stateB.getData(), stateB.getSize())) << "a state, but not saved as a preset";
    ASSERT_TRUE (presets.getChildFile ("Cut.preset").replaceWithData (stateA.getData(), stateA.getSize() / 2));
    ASSERT_TRUE (presets.getChildFile ("Text.preset").replaceWithText ("not a preset"));
    ASSERT_TRUE (presets.getChildFile ("Folder.preset").createDirectory());
    ASSERT_TRUE (presets.getChildFile (".Good_temp1234.preset").replaceWithText ("half written"));

    EXPECT_EQ (names(), juce::StringArray ({ "Cut (unreadable)", "Good", "No name (unreadable)", "Text (unreadable)" }));

    for (const auto* name : { "Cut", "No name", "Text" })
    {
        EXPECT_EQ (store.load (name), std::nullopt) << name;
        EXPECT_EQ (store.rename (name, "Other"), Outcome::unreadable) << name;
    }

    EXPECT_EQ (store.save ("Text", stateA), Outcome::exists) << "a damaged preset is still one to confirm";
    EXPECT_EQ (store.remove ("Text"), Outcome::done);
    EXPECT_EQ (store.load ("Good"), std::optional (stateA));
}

TEST_F (PresetFolder, AWriteThatFailsLeavesTheOldFileAsItWas)
{
    ASSERT_EQ (store.save ("Vocal", stateA), Outcome::done);
    const auto file = store.list().front().file;
    juce::MemoryBlock before;
    ASSERT_TRUE (file.loadFileAsData (before));

    {
        // The disk takes only part of the new file.
        const FileSizeLimit full ((rlim_t) before.getSize() / 2);
        // The file on disk holds stateA, and stateB was made with only the Mix value changed, so
        // the new file is about as long and can't fit in half the size.
        EXPECT_EQ (store.save ("Vocal", stateB, true), Outcome::failed);
        EXPECT_EQ (store.save ("New", stateB), Outcome::failed);
        // A rename fails under the limit too, because it writes a whole new file with the new name
        // inside it; just moving the old file would not run into the limit.
        EXPECT_EQ (store.rename ("Vocal", "Renamed"), Outcome::failed);
    }

    juce::MemoryBlock after;
    ASSERT_TRUE (file.loadFileAsData (after));
    EXPECT_EQ (after, before);
    EXPECT_EQ (names(), juce::StringArray ("Vocal"));
    // The first count takes in folders but skips hidden entries, the second takes in hidden files
    // as well. Together they find a leftover file whether or not its name starts with a dot.
    EXPECT_EQ (store.getFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1)
        << "no temporary file is left behind";
    EXPECT_EQ (store.getFolder().getNumberOfChildFiles (juce::File::findFiles, "*"), 1)
        << "nor a hidden one";
}

TEST (PresetStoreFolder, IsTheXdgDataHomeOrLocalShare)
{
    const auto previous = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    // Needed beside the value, since an unset variable and one set to an empty string both come
    // back as an empty string above.
    const bool wasSet = std::getenv ("XDG_DATA_HOME") != nullptr;

    setenv ("XDG_DATA_HOME", "/srv/data", 1);
    EXPECT_EQ (UserPresetStore::defaultFolder ("Quillmere", "Plovex").getFullPathName(), "/srv/data/Quillmere/Plovex/Presets");

    setenv ("XDG_DATA_HOME", "relative/ignored", 1);
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    EXPECT_EQ (UserPresetStore::defaultFolder ("Quillmere", "Plovex"), home.getChildFile (".local/share/Quillmere/Plovex/Presets"));

    if (wasSet)
        setenv ("XDG_DATA_HOME", previous.toRawUTF8(), 1);
    else
        unsetenv ("XDG_DATA_HOME");
}
