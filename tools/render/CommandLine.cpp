/*
 * Turns the argument list into render options or one error text. The reader walks the list with a
 * shared index: read handles file names and splits "--name=value", readOption acts on the name,
 * and takeValue fetches the value from the inline part or the next argument. The first error ends
 * the walk. Rules that involve several options wait until the end, so the order of options on the
 * command line does not matter to them.
 */
#include "CommandLine.h"

namespace QLM::Render
{
namespace
{
constexpr int minBlockSize = 16;
constexpr int maxBlockSize = 8192;

/** Walks the arguments one by one; a long option may carry its value after '='. */
class ArgumentReader
{
public:
    // The list is held by reference and must outlive the reader, while the folder is copied.
    ArgumentReader (const juce::StringArray& arguments, const juce::File& workingDirectory)
        : args (arguments), cwd (workingDirectory)
    {
    }

    CommandLineResult read()
    {
        CommandLineResult result;
        auto& o = result.options;
        bool onlyFilesFollow = false;

        while (index < args.size() && result.error.isEmpty())
        {
            const auto arg = args[index++];

            // A lone "-" counts as a file name. After "--" so does everything else, which lets a
            // file be called "-take.wav".
            if (onlyFilesFollow || ! arg.startsWith ("-") || arg == "-")
            {
                o.inputs.add (file (arg));
                continue;
            }

            if (arg == "--")
            {
                onlyFilesFollow = true;
                continue;
            }

            // "--name=value" for long options; the value may itself hold '=' (--set=Mix=50).
            auto name = arg;
            // Cleared for each argument, or the value of an earlier option would be used again by
            // the next one.
            inlineValue = {};
            hasInlineValue = false;

            if (arg.startsWith ("--") && arg.containsChar ('='))
            {
                name = arg.upToFirstOccurrenceOf ("=", false, false);
                inlineValue = arg.fromFirstOccurrenceOf ("=", false, false);
                hasInlineValue = true;
            }

            result.error = readOption (name, o);

            // valueTaken shows whether readOption asked for a value. "--quiet=1" is refused here,
            // because its branch never calls takeValue.
            if (result.error.isEmpty() && hasInlineValue && ! valueTaken)
                result.error = "option " + name + " takes no value";
        }

        // Skipped for help, version and the lists, which need no input or output file.
        if (result.error.isEmpty() && o.action == RenderOptions::Action::render)
            result.error = checkRender (o);

        return result;
    }

private:
    juce::String readOption (const juce::String& name, RenderOptions& o)
    {
        valueTaken = false;
        using Action = RenderOptions::Action;

        // Moving index to the end stops the walk, so mistakes after --help go unread. The list
        // actions further down read on, and a later action replaces them.
        if (name == "-h" || name == "--help")        { o.action = Action::help; index = args.size(); return {}; }
        if (name == "--version")                     { o.action = Action::version; index = args.size(); return {}; }
        if (name == "--list-presets")                { o.action = Action::listPresets; return {}; }
        if (name == "--list-parameters")             { o.action = Action::listParameters; return {}; }
        if (name == "--keep-latency")                { o.keepLatency = true; return {}; }
        if (name == "--overwrite")                   { o.overwrite = true; return {}; }
        if (name == "-q" || name == "--quiet")       { o.quiet = true; return {}; }

        // Known names are separated from unknown ones before a value is fetched, so a mistyped
        // option is reported as unknown and not as lacking a value. A new option with a value
        // needs both an entry here and a branch below.
        static const juce::StringArray optionsWithValues { "-o", "--output", "-d", "--output-dir", "--format", "-b",
                                                           "--bits", "-p", "--preset", "--state", "-s", "--set",
                                                           "--sidechain", "--meter-csv", "-j", "--jobs", "--block-size" };

        if (! optionsWithValues.contains (name))
            return "unknown option " + name + " (see --help)";

        juce::String value;

        if (! takeValue (value))
            return "option " + name + " needs a value";

        // A default File means "not given yet", so the options need no separate flags to detect a
        // repeat.
        if (name == "-o" || name == "--output")
            return once (o.output != juce::File(), name, [&] { o.output = file (value); });

        if (name == "-d" || name == "--output-dir")
            return once (o.outputFolder != juce::File(), name, [&] { o.outputFolder = file (value); });

        // Leading dots are dropped, so ".flac" and "flac" are stored alike.
        if (name == "--format")
            return once (o.outputFormat.isNotEmpty(), name, [&] { o.outputFormat = value.trimCharactersAtStart ("."); });

        if (name == "-b" || name == "--bits")
        {
            // Compared as text, so "024" or "16bit" is refused although getIntValue would read a
            // number from it. This option may be repeated, and the last value counts.
            if (value != "16" && value != "24" && value != "32")
                return "--bits takes 16, 24 or 32 (32 is floating point), not \"" + value + "\"";

            o.bitDepth = value.getIntValue();
            return {};
        }

        if (name == "-p" || name == "--preset")
            return once (o.preset.isNotEmpty(), name, [&] { o.preset = value; });

        if (name == "--state")
            return once (o.stateFile != juce::File(), name, [&] { o.stateFile = file (value); });

        if (name == "-s" || name == "--set")
        {
            // Splits at the first '=': "Ratio=8:1" gives the ID "Ratio" and the text "8:1". The ID
            // must not be blank, but the text may be. Repeats are collected in the order given.
            if (! value.containsChar ('=') || value.upToFirstOccurrenceOf ("=", false, false).trim().isEmpty())
                return "--set takes ID=TEXT, such as \"Ratio=8:1\", not \"" + value + "\"";

            o.parameterTexts.push_back ({ value.upToFirstOccurrenceOf ("=", false, false).trim(),
                                          value.fromFirstOccurrenceOf ("=", false, false).trim() });
            return {};
        }

        if (name == "--sidechain")
            return once (o.sidechain != juce::File(), name, [&] { o.sidechain = file (value); });

        if (name == "--meter-csv")
            return once (o.meterCsv != juce::File(), name, [&] { o.meterCsv = file (value); });

        if (name == "-j" || name == "--jobs")
            return wholeNumber (value, name, 1, 256, o.jobs);

        if (name == "--block-size")
            return wholeNumber (value, name, minBlockSize, maxBlockSize, o.blockSize);

        jassertfalse; // every name in optionsWithValues is read above
        return "unknown option " + name;
    }

    bool takeValue (juce::String& value)
    {
        // Set before the value is known to exist, as it records that the option wants one.
        valueTaken = true;

        if (hasInlineValue)
        {
            value = inlineValue;
            return true;
        }

        if (index >= args.size())
            return false;

        // The next argument is taken whatever it looks like, so in "-o --quiet" the output file is
        // named "--quiet".
        value = args[index++];
        return true;
    }

    // The assignment comes as a callable, so it runs just when the option is new and a repeat
    // leaves the first value in place.
    template <typename Assign>
    static juce::String once (bool alreadyGiven, const juce::String& name, Assign assign)
    {
        if (alreadyGiven)
            return "option " + name + " is given twice";

        assign();
        return {};
    }

    static juce::String wholeNumber (const juce::String& value, const juce::String& name, int low, int high, int& target)
    {
        const auto trimmed = value.trim();

        // Allowing digits alone rules out signs and fractions. The limit of six digits keeps the
        // number within an int before the range is compared. On failure the target keeps its old
        // value.
        if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789") || trimmed.length() > 6
            || trimmed.getIntValue() < low || trimmed.getIntValue() > high)
            return name + " takes a whole number from " + juce::String (low) + " to " + juce::String (high)
                   + ", not \"" + value + "\"";

        target = trimmed.getIntValue();
        return {};
    }

    static juce::String checkRender (const RenderOptions& o)
    {
        if (o.inputs.isEmpty())
            return "no input file given (see --help)";

        const bool toFile = o.output != juce::File();

        // The two are equal when both ways of output are given or neither is, so one test catches
        // both mistakes and toFile picks the message.
        if (toFile == o.isBatch())
            return toFile ? "give either -o FILE or -d FOLDER, not both"
                          : "say where the result goes: -o FILE for one input, -d FOLDER for any number";

        if (toFile && o.inputs.size() > 1)
            return "-o takes one input file; use -d FOLDER for " + juce::String (o.inputs.size()) + " inputs";

        if (toFile && o.outputFormat.isNotEmpty())
            return "--format is for -d; with -o the output's extension gives the format";

        // The order of the two would decide the outcome, so the pair is refused.
        if (o.preset.isNotEmpty() && o.stateFile != juce::File())
            return "--preset and --state each set every parameter: give one of them";

        return {};
    }

    // Relative paths start at the given working directory, and an absolute path is used as it is.
    juce::File file (const juce::String& path) const { return cwd.getChildFile (path); }

    const juce::StringArray& args;
    const juce::File cwd;
    int index = 0;
    juce::String inlineValue;
    bool hasInlineValue = false;
    bool valueTaken = false;
};
} // namespace

CommandLineResult parseCommandLine (const juce::StringArray& arguments, const juce::File& workingDirectory)
{
    return ArgumentReader (arguments, workingDirectory).read();
}
} // namespace QLM::Render
