/*
 * Checks the step that turns argument text into render options, without rendering any audio. A
 * test splits a line of text into arguments, parses it against a fixed working folder and looks at
 * the result, which is either a refusal with an error text or a filled-in set of options. The
 * tests share only that folder and the helpers they call, so none depends on another having run.
 */
#include "CommandLine.h"
#include "RenderFolder.h"

#include <gtest/gtest.h>

using QLM::Render::parseCommandLine;
using QLM::Render::RenderOptions;

namespace
{
// Relative names on the command line resolve against this folder. Nothing here creates it; the
// expected paths are built from it with getChildFile.
const juce::File cwd ("/tmp/plovex-render-cwd");

// The message is a fragment that the error must contain, so the wording around it can change
// without breaking a row.
struct BadCommandLine
{
    const char* arguments;
    const char* message;
};

// An empty command line lacks both input and output, and the first row fixes that the input is the
// one complained about.
const BadCommandLine badCommandLines[] = {
    { "", "no input file given" },
    { "-o out.wav", "no input file given" },
    { "in.wav", "say where the result goes" },
    { "in.wav -o out.wav -d outs", "not both" },
    { "a.wav b.wav -o out.wav", "-o takes one input file" },
    { "in.wav -o out.wav --format flac", "--format is for -d" },
    { "in.wav -o out.wav --preset Smooth --state s.bin", "give one of them" },
    { "in.wav -o out.wav --bits 20", "--bits takes 16, 24 or 32" },
    { "in.wav -o out.wav --bits", "needs a value" },
    { "in.wav -d outs --jobs 0", "--jobs takes a whole number from 1" },
    { "in.wav -d outs --jobs two", "--jobs takes a whole number" },
    { "in.wav -o out.wav --block-size 8", "--block-size takes a whole number from 16 to 8192" },
    { "in.wav -o out.wav --set Mix", "--set takes ID=TEXT" },
    { "in.wav -o out.wav --set =50", "--set takes ID=TEXT" },
    { "in.wav -o out.wav --loud", "unknown option --loud" },
    { "in.wav -o out.wav -o other.wav", "option -o is given twice" },
    { "in.wav -o out.wav --keep-latency=yes", "option --keep-latency takes no value" },
};
} // namespace

TEST (RenderCommandLine, RefusesWhatCannotBeRendered)
{
    for (const auto& c : badCommandLines)
    {
        const auto result = parseCommandLine (QLM::Test::arguments (c.arguments), cwd);
        EXPECT_FALSE (result.ok()) << c.arguments;
        EXPECT_TRUE (result.error.contains (c.message)) << c.arguments << " gave: " << result.error;
    }
}

TEST (RenderCommandLine, ReadsEveryOptionInEitherSpelling)
{
    // Short and long names are mixed, with values after a space or an equals sign. The lone --
    // ends the options, so -odd.wav is read as an input despite its dash.
    const auto result = parseCommandLine (
        QLM::Test::arguments ("a.wav /abs/b.wav -d outs --format=.flac -b 24 -p Smooth --set \"Input gain=-12\" -s Mix=50 "
               "--sidechain kick.wav --keep-latency --meter-csv=meters -q --overwrite -j 3 --block-size 256 -- -odd.wav"),
        cwd);
    ASSERT_TRUE (result.ok()) << result.error;
    const auto& o = result.options;

    EXPECT_EQ (o.action, RenderOptions::Action::render);
    ASSERT_EQ (o.inputs.size(), 3);
    EXPECT_EQ (o.inputs[0], cwd.getChildFile ("a.wav"));
    EXPECT_EQ (o.inputs[1], juce::File ("/abs/b.wav"));
    EXPECT_EQ (o.inputs[2], cwd.getChildFile ("-odd.wav"));
    EXPECT_TRUE (o.isBatch());
    EXPECT_EQ (o.outputFolder, cwd.getChildFile ("outs"));
    // The dot typed in .flac is dropped.
    EXPECT_EQ (o.outputFormat, "flac");
    EXPECT_EQ (o.bitDepth, 24);
    EXPECT_EQ (o.preset, "Smooth");
    // Repeated --set options add up in the order given. Each splits at its equals sign: "Input
    // gain=-12" gives the ID "Input gain" and the text "-12", not yet a number.
    ASSERT_EQ (o.parameterTexts.size(), 2u);
    EXPECT_EQ (o.parameterTexts[0].id, "Input gain");
    EXPECT_EQ (o.parameterTexts[0].text, "-12");
    EXPECT_EQ (o.parameterTexts[1].id, "Mix");
    EXPECT_EQ (o.parameterTexts[1].text, "50");
    EXPECT_EQ (o.sidechain, cwd.getChildFile ("kick.wav"));
    EXPECT_TRUE (o.keepLatency);
    EXPECT_EQ (o.meterCsv, cwd.getChildFile ("meters"));
    EXPECT_TRUE (o.quiet);
    EXPECT_TRUE (o.overwrite);
    EXPECT_EQ (o.jobs, 3);
    EXPECT_EQ (o.blockSize, 256);
}

TEST (RenderCommandLine, ListingsAndHelpNeedNoFiles)
{
    struct Case
    {
        const char* arguments;
        RenderOptions::Action action;
    };
    // "-h --bogus" must succeed: help wins over an unknown option that is otherwise refused.
    const Case cases[] = { { "--help", RenderOptions::Action::help },
                           { "-h --bogus", RenderOptions::Action::help },
                           { "--version", RenderOptions::Action::version },
                           { "--list-presets", RenderOptions::Action::listPresets },
                           { "--list-parameters", RenderOptions::Action::listParameters } };

    for (const auto& c : cases)
    {
        const auto result = parseCommandLine (QLM::Test::arguments (c.arguments), cwd);
        EXPECT_TRUE (result.ok()) << c.arguments << ": " << result.error;
        EXPECT_EQ (result.options.action, c.action) << c.arguments;
    }
}
