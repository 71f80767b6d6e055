/*
 * Takes the program from its arguments to its exit status. run answers help, version and the
 * listings directly and passes a render on to renderFiles. That reads the settings, loads the
 * state file, checks the plan and only then starts the jobs; a failure in one of these stages
 * returns before the next begins.
 */
#include "RenderCommand.h"

#include "BatchRunner.h"
#include "CommandLine.h"
#include "HelpText.h"
#include "ParameterCatalogue.h"
#include "ProcessorSettings.h"
#include "RenderPlan.h"

#include "product/PlovexProcessor.h"
#include "product/PlovexUserPresets.h"

namespace QLM::Render
{
namespace
{
constexpr const char* programName = "plovex-render";

void report (juce::OutputStream& err, const juce::String& message)
{
    err << programName << ": " << message << "\n";
    err.flush();
}

int list (RenderOptions::Action action, juce::OutputStream& out)
{
    PlovexProcessor processor;
    // Built from the same two sources as the catalogue in ProcessorSettings::read, so a number
    // printed here is one that --preset understands, as long as the user's presets do not change
    // in between.
    const ParameterCatalogue catalogue (processor, UserPresetStore (Plovex::userPresetFolder()).list());
    out << (action == RenderOptions::Action::listPresets ? catalogue.presetList() : catalogue.parameterList());
    out.flush();
    return success;
}

int renderFiles (const RenderOptions& options, juce::OutputStream& err, bool errIsTerminal)
{
    ProcessorSettings settings;

    // Every failure here counts as a command line problem, status 2, even a user preset whose file
    // is damaged. A bad state file below gives status 1.
    if (const auto result = ProcessorSettings::read (options, settings); result.failed())
    {
        report (err, result.getErrorMessage());
        return commandLineProblem;
    }

    if (options.stateFile != juce::File())
    {
        if (const auto result = settings.loadState (options.stateFile); result.failed())
        {
            report (err, result.getErrorMessage());
            return fileProblem;
        }
    }

    const auto plan = RenderPlan::make (options);

    if (! plan.problems.isEmpty())
    {
        // The plan gathers its problems instead of stopping at the first, so one run can show them
        // all.
        for (const auto& problem : plan.problems)
            report (err, problem);

        report (err, "nothing was rendered");
        return fileProblem;
    }

    // In the order of plan.jobs, since ProgressDisplay knows a file only by its index in this
    // list.
    juce::StringArray names;
    for (const auto& job : plan.jobs)
        names.add (job.input.getFileName());

    ProgressDisplay progress (err, errIsTerminal && ! options.quiet, names);
    const FileRenderer renderer (settings);
    // Zero or less means one thread for each logical CPU. The number of files is not considered
    // here.
    const int threads = options.jobs > 0 ? options.jobs : juce::SystemStats::getNumCpus();
    const auto results = BatchRunner (renderer, progress).run (plan.jobs, threads);
    progress.close();

    int status = success;

    // One failed file is enough for status 1, but the loop goes on so that each failure is
    // reported.
    for (const auto& result : results)
    {
        if (result.failed())
        {
            report (err, result.getErrorMessage());
            status = fileProblem;
        }
    }

    return status;
}
} // namespace

int run (const juce::StringArray& arguments, juce::OutputStream& out, juce::OutputStream& err, bool errIsTerminal,
         const juce::File& workingDirectory)
{
    const auto parsed = parseCommandLine (arguments, workingDirectory);

    if (! parsed.ok())
    {
        report (err, parsed.error);
        return commandLineProblem;
    }

    const auto& options = parsed.options;

    switch (options.action)
    {
        case RenderOptions::Action::help:
            out << helpText();
            out.flush();
            return success;

        case RenderOptions::Action::version:
            out << programName << " " << JucePlugin_VersionString << "\n";
            out.flush();
            return success;

        case RenderOptions::Action::listPresets:
        case RenderOptions::Action::listParameters:
            return list (options.action, out);

        case RenderOptions::Action::render:
            break;
    }

    return renderFiles (options, err, errIsTerminal);
}
} // namespace QLM::Render
