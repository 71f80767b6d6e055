#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace QLM::Render
{
/** One `--set ID=TEXT`: a parameter by its ID and the text its own rule reads. */
struct ParameterText
{
    juce::String id;
    juce::String text;
};

/** What the command line asks for, read but not yet checked against the files or
    the processor. */
struct RenderOptions
{
    enum class Action
    {
        render,
        help,
        version,
        listPresets,
        listParameters
    };

    Action action = Action::render;

    juce::Array<juce::File> inputs;
    juce::File output;           // -o: one input to one file
    juce::File outputFolder;     // -d: every input into a folder
    juce::String outputFormat;   // --format, batch only: the extension, without its dot
    int bitDepth = 0;            // 16, 24 or 32 (float); 0 picks it from the input

    juce::String preset;
    juce::File stateFile;
    std::vector<ParameterText> parameterTexts;
    juce::File sidechain;

    bool keepLatency = false;
    juce::File meterCsv;
    bool quiet = false;
    bool overwrite = false;
    int jobs = 0; // 0: one per core
    int blockSize = 512;

    bool isBatch() const { return outputFolder != juce::File(); }
};

/** Reads the arguments (without the program's name). Fails with a message that
    names the argument at fault; checks only what needs no file and no processor. */
struct CommandLineResult
{
    RenderOptions options;
    juce::String error;

    bool ok() const { return error.isEmpty(); }
};

CommandLineResult parseCommandLine (const juce::StringArray& arguments, const juce::File& workingDirectory);
} // namespace QLM::Render
