/*
 * Exercises what a user sees when a render is refused, and the messages, progress and listings of
 * runs that succeed. A fixture fills a scratch folder with usable and unusable files and records
 * its contents; the refusal test runs a table of commands and compares the folder with that record
 * after each. The last two tests use folders of their own: one follows an output file from its
 * temporary form to its final name, the other puts user presets in a scratch data folder.
 */
#include "RenderFolder.h"
#include "PendingFile.h"
#include "RenderCommand.h"

#include <gtest/gtest.h>

using QLM::Test::RenderFolder;
using QLM::Test::toneBurst;

namespace
{
/** A folder with good inputs and a few bad ones, and an output already there. */
struct RenderErrors : testing::Test
{
    // Runs before each test on a new fixture, so files written by one test are not there in the
    // next.
    void SetUp() override
    {
        folder.write ("stereo.wav", toneBurst (2, 4800, 220.0f, 0.5f));
        folder.write ("mono.wav", toneBurst (1, 4800, 220.0f, 0.5f));
        folder.write ("six.wav", toneBurst (6, 4800, 220.0f, 0.5f));
        folder.write ("rate44.wav", toneBurst (2, 4800, 220.0f, 0.5f), 44100.0);
        // Only 100 samples long, so that a replaced file of 4800 samples can be told from the old
        // one.
        folder.write ("taken.wav", toneBurst (2, 100, 220.0f, 0.5f));
        folder.file ("text.wav").replaceWithText ("not audio at all");
        folder.file ("state.bin").replaceWithText ("VC2!garbage");
        // An LV2 host's saved state of another plug-in, and one that is not Turtle.
        folder.file ("other.ttl").replaceWithText ("<urn:x> <http://lv2plug.in/ns/ext/state#state> "
                                                   "[ <urn:other#key> \"AAAA\" ] .\n");
        folder.file ("broken.ttl").replaceWithText ("<https://quillmere.example/plugins/plovex#storedState> \"unterminated");
        // A folder with an audio extension: the refusal has to come from what it is, not from its
        // name.
        folder.file ("folder.wav").createDirectory();
        folder.file ("plain").replaceWithText ("a file where a folder should be");
        // The record must come last; a file added after this line would count as left behind in
        // the refusal test.
        before = folder.contents();
    }

    RenderFolder folder;
    juce::StringArray before;
};

// The status tells a problem with a file from one with the command line. The message is a fragment
// of the expected error.
struct BadRender
{
    const char* arguments;
    int status;
    const char* message;
};

constexpr int fileProblem = QLM::Render::fileProblem;
constexpr int commandLineProblem = QLM::Render::commandLineProblem;

// A few rows depend on how checks combine. In "stereo.wav six.wav -d outs" the first input is
// fine, yet nothing may be written, so all inputs are checked before any output starts. Preset 7
// is one past the six factory presets, which holds while no user preset is found. With "-d ." the
// outputs take the names of the inputs, so --overwrite must not let them through.
const BadRender badRenders[] = {
    // Inputs.
    { "missing.wav -o out.wav", fileProblem, "missing.wav: no such file" },
    { "text.wav -o out.wav", fileProblem, "text.wav: not a readable WAV, AIFF, FLAC or Ogg Vorbis file" },
    { "folder.wav -o out.wav", fileProblem, "folder.wav: is a folder" },
    { "six.wav -o out.wav", fileProblem, "six.wav: has 6 channels; Plovex processes mono or stereo" },
    { "stereo.wav six.wav -d outs", fileProblem, "six.wav: has 6 channels" },
    // Settings.
    { "stereo.wav -o out.wav --preset Shiny", commandLineProblem, "unknown preset \"Shiny\"" },
    { "stereo.wav -o out.wav --preset 7", commandLineProblem, "unknown preset \"7\"" },
    { "stereo.wav -o out.wav --set Volume=3", commandLineProblem, "unknown parameter ID \"Volume\"" },
    { "stereo.wav -o out.wav --set \"Gain Reduction=0.5\"", commandLineProblem, "unknown parameter ID \"Gain Reduction\"" },
    { "stereo.wav -o out.wav --set Attack=fast", commandLineProblem, "Attack reads a number (1 to 7), not \"fast\"" },
    { "stereo.wav -o out.wav --set Attack=9", commandLineProblem, "Attack goes from 1 to 7: \"9\" is out of range" },
    { "stereo.wav -o out.wav --set Mix=-5", commandLineProblem, "Mix goes from 0.0 to 100: \"-5\" is out of range" },
    { "stereo.wav -o out.wav --set \"Input gain=+6\"", commandLineProblem, "Input gain goes from -144 to 0.0" },
    { "stereo.wav -o out.wav --set Ratio=7:1", commandLineProblem, "Ratio takes one of 1:1, 4:1, 8:1, 12:1, 20:1, All, not \"7:1\"" },
    { "stereo.wav -o out.wav --set Power=maybe", commandLineProblem, "Power takes one of Off, On" },
    { "stereo.wav -o out.wav --state state.bin", fileProblem, "state.bin: not a Plovex state" },
    { "stereo.wav -o out.wav --state nostate.bin", fileProblem, "nostate.bin: no such state file" },
    { "stereo.wav -o out.wav --state other.ttl", fileProblem, "other.ttl: not a Plovex state" },
    { "stereo.wav -o out.wav --state broken.ttl", fileProblem, "broken.ttl: not a Plovex state" },
    // Sidechain.
    { "stereo.wav -o out.wav --sidechain rate44.wav", fileProblem, "rate44.wav: the sidechain runs at 44100 Hz but stereo.wav at 48000 Hz; they must match" },
    { "mono.wav -o out.wav --sidechain rate44.wav", fileProblem, "rate44.wav: the sidechain runs at 44100 Hz but mono.wav at 48000 Hz" },
    { "stereo.wav -o out.wav --sidechain six.wav", fileProblem, "six.wav: has 6 channels; the sidechain is mono or stereo" },
    { "stereo.wav -o out.wav --sidechain missing.wav", fileProblem, "missing.wav: no such file" },
    // Outputs.
    { "stereo.wav -o taken.wav", fileProblem, "taken.wav: already exists (--overwrite replaces it)" },
    { "stereo.wav -o stereo.wav --overwrite", fileProblem, "stereo.wav: the output would replace a file this render reads" },
    { "stereo.wav mono.wav -d . --overwrite", fileProblem, "the output would replace a file this render reads" },
    { "stereo.wav -o out.mp3", fileProblem, "out.mp3: unknown output format \".mp3\"" },
    { "stereo.wav -o out.flac --bits 32", fileProblem, "FLAC file is written with 16 or 24 bits, not 32" },
    { "stereo.wav -o out.aiff --bits 32", fileProblem, "AIFF file is written with 16 or 24 bits, not 32" },
    { "stereo.wav -o out.ogg --bits 16", fileProblem, "Ogg Vorbis has no bit depth" },
    { "stereo.wav -o plain/out.wav", fileProblem, "plain: is a file, not a folder" },
    { "stereo.wav -o nowhere/out.wav", fileProblem, "nowhere: no such folder" },
    { "stereo.wav -d plain/outs", fileProblem, "plain: is a file, not a folder" },
    { "stereo.wav -d outs --format mp3", fileProblem, "stereo.mp3: unknown output format" },
    { "stereo.wav stereo.flac -d outs --format wav", fileProblem, "no such file" },
    { "stereo.wav -o out.wav --meter-csv taken.wav", fileProblem, "taken.wav: already exists" },
};

} // namespace

TEST_F (RenderErrors, EveryProblemIsNamedAndNothingIsWritten)
{
    // All rows run in the same folder. That works because a refused render leaves it unchanged; a
    // stray out.wav would disturb the rows after it.
    for (const auto& c : badRenders)
    {
        const auto run = folder.render (QLM::Test::arguments (c.arguments));
        EXPECT_EQ (run.status, c.status) << c.arguments << "\n" << run.err;
        EXPECT_TRUE (run.err.contains (c.message)) << c.arguments << " gave:\n" << run.err;
        // Messages start with the program's name, so they can be recognised among the output of
        // other programs.
        EXPECT_TRUE (run.err.startsWith ("plovex-render: ")) << c.arguments;
        // The record lists what the folder contains, so new or vanished entries are noticed,
        // including half-written temporaries and output folders created too early.
        EXPECT_EQ (folder.contents(), before) << c.arguments << " left files behind";
    }
}

TEST_F (RenderErrors, OverwriteReplacesAnExistingOutput)
{
    const auto run = folder.render ({ "stereo.wav", "-o", "taken.wav", "--overwrite" });
    ASSERT_EQ (run.status, 0) << run.err;
    // 4800 is the length of stereo.wav; the old file had 100 samples.
    EXPECT_EQ (folder.read ("taken.wav").samples.getNumSamples(), 4800);
    EXPECT_TRUE (run.err.isEmpty()) << run.err;
}

TEST_F (RenderErrors, ProgressShowsOnATerminalOnlyAndNotWhenQuiet)
{
    struct Case
    {
        const char* arguments;
        bool onTerminal;
        const char* shown; // empty: nothing at all
    };
    // The outputs have different names because none of the commands passes --overwrite. A single
    // file's bar carries the file's name, while a batch has one bar labelled "files".
    const Case cases[] = {
        { "stereo.wav -o a.wav", false, "" },
        { "stereo.wav -o b.wav --quiet", true, "" },
        { "stereo.wav -o c.wav", true, "stereo.wav  [##############################] 100%" },
        { "stereo.wav mono.wav -d outs", true, "files  [##############################] 100%" },
    };

    for (const auto& c : cases)
    {
        // The flag tells the render whether to act as on a terminal, so the test itself needs
        // none.
        const auto run = folder.render (QLM::Test::arguments (c.arguments), c.onTerminal);
        ASSERT_EQ (run.status, 0) << c.arguments << "\n" << run.err;
        // Progress goes to standard error, which leaves standard output free even when the bar is
        // shown.
        EXPECT_TRUE (run.out.isEmpty());

        if (juce::String (c.shown).isEmpty())
        {
            EXPECT_TRUE (run.err.isEmpty()) << c.arguments << " showed:\n" << run.err;
        }
        else
        {
            // Only the finished bar is looked for, since the steps before it depend on how the
            // render proceeds.
            EXPECT_TRUE (run.err.contains (c.shown)) << c.arguments << " showed:\n" << run.err;
            EXPECT_TRUE (run.err.contains ("done    stereo.wav\n")) << c.arguments << " showed:\n" << run.err;
        }
    }
}

TEST_F (RenderErrors, ListingsAndHelpGoToStandardOutput)
{
    const auto presets = folder.render ({ "--list-presets" });
    EXPECT_EQ (presets.status, 0);
    // The blanks belong to the check: numbers are set in a column, two spaces away from the name.
    EXPECT_TRUE (presets.out.contains ("  1  Smooth\n")) << presets.out;

    const auto parameters = folder.render ({ "--list-parameters" });
    EXPECT_EQ (parameters.status, 0);
    EXPECT_EQ (juce::StringArray::fromLines (parameters.out.trimEnd()).size(), 13) << parameters.out;
    EXPECT_TRUE (parameters.out.contains ("Attack              1 to 7")) << parameters.out;
    // The line break before "Ratio " ties the search to the start of a line, so the word inside
    // another row cannot match. What remains is the rest of that row, up to its end.
    const auto ratio = parameters.out.fromFirstOccurrenceOf ("\nRatio ", false, false).upToFirstOccurrenceOf ("\n", false, false);
    EXPECT_TRUE (ratio.trim().startsWith ("1:1, 4:1, 8:1, 12:1, 20:1, All ")) << ratio;
    // The choices come first and a single 4:1 closes the row, so the two checks look at different
    // columns.
    EXPECT_TRUE (ratio.endsWith (" 4:1")) << ratio;

    const auto help = folder.render ({ "--help" });
    EXPECT_EQ (help.status, 0);
    EXPECT_TRUE (help.out.startsWith ("plovex-render - ")) << help.out;
    // Help that was asked for is a result, not an error, so standard error stays empty.
    EXPECT_TRUE (help.err.isEmpty());
}

TEST (RenderPendingFile, OnlyAFinishedFileAppearsAndUnderItsOwnName)
{
    RenderFolder folder;
    const auto target = folder.file ("result.wav");

    {
        // This inner block ends without a commit. The stream is declared later and so is destroyed
        // first, which closes the file before the PendingFile itself goes.
        QLM::Render::PendingFile abandoned (target);
        auto stream = abandoned.createStream();
        ASSERT_NE (stream, nullptr);
        *stream << "half a file";
        // One entry while the target does not exist means that the data lies under another name in
        // the same folder.
        EXPECT_EQ (folder.contents().size(), 1) << "written under a temporary name beside the target";
        EXPECT_FALSE (target.exists());
    }

    // Destroying a PendingFile that was not committed removes its temporary file, so an abandoned
    // render leaves nothing.
    EXPECT_TRUE (folder.contents().isEmpty()) << folder.contents().joinIntoString (", ");

    // The stream below is a temporary object that is destroyed at the end of its statement. The
    // text is therefore flushed and the file closed before commit gives it its final name.
    QLM::Render::PendingFile finished (target);
    *finished.createStream() << "a whole file";
    EXPECT_TRUE (finished.commit().wasOk());
    EXPECT_EQ (target.loadFileAsString(), "a whole file");
    // The temporary name is gone as well; the target is the only entry.
    EXPECT_EQ (folder.contents(), juce::StringArray { "result.wav" });
}

TEST (RenderUserPresets, AreFoundAfterTheFactoryOnesAndADamagedOneSaysSo)
{
    // The user's data folder is a scratch one for this test.
    RenderFolder folder;
    const auto previous = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    // Asked separately because the call above gives an empty text both for a variable that is
    // unset and for one that is set but empty. The two are restored differently at the end.
    const bool wasSet = std::getenv ("XDG_DATA_HOME") != nullptr;
    // Must come before the first render, so that the presets are looked up below the scratch
    // folder and not in the real user's data.
    setenv ("XDG_DATA_HOME", folder.file ("data").getFullPathName().toRawUTF8(), 1);

    folder.write ("stereo.wav", toneBurst (2, 4800, 220.0f, 0.5f));
    const auto presets = folder.file ("data/Quillmere/Plovex/Presets");
    ASSERT_TRUE (presets.createDirectory());
    const juce::String xml = "<OK presetName=\"Smooth\"><PARAM id=\"Mix\" value=\"0.5\"/></OK>";
    juce::MemoryOutputStream state;
    // The state is written by hand: a marker, the text's length in bytes, then the text.
    // writeString adds a closing zero byte that the length does not count.
    state.writeInt (0x21324356);
    state.writeInt ((int) xml.getNumBytesAsUTF8());
    state.writeString (xml);
    ASSERT_TRUE (presets.getChildFile ("Smooth.preset").replaceWithData (state.getData(), state.getDataSize()));
    // Seven bytes are fewer than the marker and the length take together, so this cannot be read
    // as a state.
    ASSERT_TRUE (presets.getChildFile ("Broken.preset").replaceWithText ("damaged"));

    const auto listing = folder.render ({ "--list-presets" });
    EXPECT_EQ (listing.status, 0);
    // The unreadable preset keeps its place and number, which makes Smooth number 8. Leaving it
    // out would shift the numbers that follow.
    EXPECT_TRUE (listing.out.endsWith ("  6  Distorted\n  7  Broken  (user, unreadable)\n  8  Smooth  (user)\n")) << listing.out;

    // A user's preset named as a factory one is reached by its number only.
    const auto factory = folder.render ({ "stereo.wav", "-o", "factory.wav", "--preset", "smooth" });
    const auto user = folder.render ({ "stereo.wav", "-o", "user.wav", "--preset", "8" });
    ASSERT_EQ (factory.status, 0) << factory.err;
    ASSERT_EQ (user.status, 0) << user.err;
    // Were both commands to reach the same preset, the two files would be identical.
    EXPECT_FALSE (QLM::Test::identical (folder.read ("factory.wav").samples, folder.read ("user.wav").samples));

    const auto broken = folder.render ({ "stereo.wav", "-o", "broken.wav", "--preset", "BROKEN" });
    EXPECT_EQ (broken.status, 2);
    // The message spells the name as it is stored, not as it was typed.
    EXPECT_TRUE (broken.err.contains ("the preset \"Broken\" cannot be read")) << broken.err;
    // The preset is found unreadable before an output appears under its name.
    EXPECT_FALSE (folder.file ("broken.wav").exists());

    // The variable belongs to the whole process, so it is put back for the tests that run later.
    if (wasSet)
        setenv ("XDG_DATA_HOME", previous.toRawUTF8(), 1);
    else
        unsetenv ("XDG_DATA_HOME");
}
