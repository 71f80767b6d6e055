/*
 * Checks a whole render in advance and turns its inputs into jobs, collecting problems as text.
 * Planner::make looks at the sidechain and the folders first, then at each input, comparing it
 * with the open sidechain and with the targets claimed so far. Missing folders are created last,
 * once no problem is left. The plan may hold jobs as well as problems, so a caller must look at
 * the problems before running anything.
 */
#include "RenderPlan.h"

#include "AudioFiles.h"

namespace QLM::Render
{
namespace
{
/** The folder nearest to `folder` that exists (itself, or a parent). */
juce::File existingAncestor (juce::File folder)
{
    // A root folder is its own parent, which ends the loop. If only /a exists, /a/b/c gives /a. A
    // plain file on the way also counts as existing and is returned, which checkFolder relies on
    // to report it.
    while (! folder.exists() && folder.getParentDirectory() != folder)
        folder = folder.getParentDirectory();

    return folder;
}

class Planner
{
public:
    explicit Planner (const RenderOptions& o) : options (o) {}

    RenderPlan make()
    {
        checkSidechain();
        checkFolders();

        // With a bad sidechain or folder no input is opened, so the inputs' own problems show only
        // after these are solved.
        if (! plan.problems.isEmpty())
            return plan;

        for (const auto& input : options.inputs)
            addJob (input);

        // Folders are made only for a render that is going to happen.
        if (plan.problems.isEmpty())
            for (const auto& folder : foldersToCreate)
                if (folder.createDirectory().failed())
                    plan.problems.add (folder.getFullPathName() + ": the folder cannot be created");

        return plan;
    }

private:
    void checkSidechain()
    {
        if (options.sidechain == juce::File())
            return;

        // Kept open in a member because addJob compares every input's sample rate with it.
        sidechain = files.open (options.sidechain);

        if (sidechain.reader == nullptr)
            plan.problems.add (sidechain.error);
        else if (sidechain.reader->numChannels > 2)
            plan.problems.add (options.sidechain.getFullPathName() + ": has " + juce::String (sidechain.reader->numChannels)
                               + " channels; the sidechain is mono or stereo");
    }

    void checkFolders()
    {
        const auto outputFolder = options.isBatch() ? options.outputFolder : options.output.getParentDirectory();

        checkFolder (outputFolder, options.isBatch());

        // In a batch meterCsv names a folder that may be created; for a single file it names the
        // CSV itself, whose folder must already exist.
        if (options.meterCsv != juce::File())
            checkFolder (options.isBatch() ? options.meterCsv : options.meterCsv.getParentDirectory(), options.isBatch());
    }

    /** A folder that results go into: it must be writable, or (with -d) creatable. */
    void checkFolder (const juce::File& folder, bool mayCreate)
    {
        const auto name = folder.getFullPathName();
        const auto existing = existingAncestor (folder);

        // Take out/new where only out exists. Without leave to create, the first test reports it;
        // with leave, out must be a writable folder, and out/new is then queued. The output and
        // the meter files may share a folder, hence the check for duplicates when queueing.
        if (existing != folder && ! mayCreate)
            plan.problems.add (name + ": no such folder");
        else if (existing.existsAsFile())
            plan.problems.add (existing.getFullPathName() + ": is a file, not a folder");
        else if (! existing.hasWriteAccess())
            plan.problems.add (name + (existing == folder ? ": the folder cannot be written" : ": the folder cannot be created"));
        else if (existing != folder)
            foldersToCreate.addIfNotAlreadyThere (folder);
    }

    void addJob (const juce::File& input)
    {
        const auto opened = files.open (input);

        if (opened.reader == nullptr)
        {
            plan.problems.add (opened.error);
            return;
        }

        const auto& reader = *opened.reader;

        if (reader.numChannels > 2)
        {
            plan.problems.add (input.getFullPathName() + ": has " + juce::String (reader.numChannels)
                               + " channels; Plovex processes mono or stereo");
            return;
        }

        // The sidechain bus takes a mono or a stereo key whatever the input's channels
        // (a mono key keys both channels), as in a host; only the rates must agree.
        if (sidechain.reader != nullptr && sidechain.reader->sampleRate != reader.sampleRate)
            plan.problems.add (options.sidechain.getFullPathName() + ": the sidechain runs at "
                               + juce::String (sidechain.reader->sampleRate) + " Hz but " + input.getFileName() + " at "
                               + juce::String (reader.sampleRate) + " Hz; they must match");

        // A rate mismatch does not return early, unlike the two checks before it: the job is still
        // built so that problems with its format and targets come up in the same run.
        RenderJob job;
        job.input = input;
        job.output = outputFor (input);
        job.sidechain = options.sidechain;
        job.bitDepth = options.bitDepth;
        job.blockSize = options.blockSize;
        job.keepLatency = options.keepLatency;

        if (const auto format = files.outputFormatFor (job.output, options.bitDepth, reader); format.error.isNotEmpty())
            plan.problems.add (format.error);

        checkTarget (job.output, "the output");

        if (options.meterCsv != juce::File())
        {
            // Named after the output without its extension, so a.wav and a.aiff can have separate
            // outputs and still both claim a.csv, which checkTarget then reports.
            job.meterCsv = options.isBatch() ? options.meterCsv.getChildFile (job.output.getFileNameWithoutExtension() + ".csv")
                                             : options.meterCsv;
            checkTarget (job.meterCsv, "the meter file");
        }

        plan.jobs.push_back (job);
    }

    juce::File outputFor (const juce::File& input) const
    {
        if (! options.isBatch())
            return options.output;

        // The format carries no dot, while getFileExtension includes one. With the format flac,
        // song.wav becomes song.flac; with none it stays song.wav. The input's folder is dropped,
        // so x/song.wav and y/song.wav end up at the same target.
        const auto extension = options.outputFormat.isNotEmpty() ? "." + options.outputFormat : input.getFileExtension();
        return options.outputFolder.getChildFile (input.getFileNameWithoutExtension() + extension);
    }

    /** A file about to be written: not an input, not written twice, not replaced unasked. */
    void checkTarget (const juce::File& target, const juce::String& role)
    {
        const auto name = target.getFullPathName();

        // The first test that matches decides, so a target adds at most one problem. Overwriting
        // never extends to files the render reads, because that test comes before the one for
        // --overwrite.
        if (options.inputs.contains (target) || target == options.sidechain || target == options.stateFile)
            plan.problems.add (name + ": " + role + " would replace a file this render reads");
        else if (targets.contains (target))
            plan.problems.add (name + ": two inputs would both write this file (their names differ only by folder or extension)");
        else if (target.isDirectory())
            plan.problems.add (name + ": " + role + " is a folder");
        else if (target.exists() && ! options.overwrite)
            plan.problems.add (name + ": already exists (--overwrite replaces it)");

        // Recorded even when refused, so that a later claim on the same file is still noticed.
        targets.add (target);
    }

    // Held by reference, so the options must outlive the planner.
    const RenderOptions& options;
    const AudioFiles files;
    AudioFiles::Opened sidechain;
    juce::Array<juce::File> targets;
    juce::Array<juce::File> foldersToCreate;
    RenderPlan plan;
};
} // namespace

RenderPlan RenderPlan::make (const RenderOptions& options)
{
    // A new planner for each call, because its targets, folders and problems only ever accumulate.
    return Planner (options).make();
}
} // namespace QLM::Render
