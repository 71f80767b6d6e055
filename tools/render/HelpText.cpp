/*
 * Supplies the complete usage text as one fixed string. Nothing in it is computed or looked up, so
 * it does not follow the code by itself when an option, a default or a limit changes.
 */
#include "HelpText.h"

namespace QLM::Render
{
// Several statements here repeat facts held elsewhere and have to be changed together with them:
// the block size of 512 is the default in RenderOptions and RenderJob, and the preset numbering,
// factory first and then the user's, is the one ParameterCatalogue uses. The delay of 32 samples
// is written out here, whereas FileRenderer asks the processor for its latency at run time.
juce::String helpText()
{
    // A raw string literal, so line breaks, indentation and quotes are printed just as they stand.
    // The text starts directly after the opening parenthesis to avoid an empty first line, and a
    // closing parenthesis followed at once by a double quote would end it early. Keep it to plain
    // ASCII, which is what juce::String expects from a char pointer. Descriptions start after 26
    // characters, and options without a short form are indented by six so that the long names line
    // up.
    return R"(plovex-render - render audio files through the Plovex compressor

Usage:
  plovex-render IN -o OUT [options]          one file
  plovex-render IN... -d OUTDIR [options]    any number of files into a folder
  plovex-render --list-presets | --list-parameters | --help | --version

Plovex runs here exactly as in a host: the same processor, the same preset and
parameter handling, audio in equal blocks. Files are WAV, AIFF, FLAC or Ogg
Vorbis, mono or stereo; the output's extension picks its format.

Sound:
  -p, --preset NAME|N     start from a preset, by name (any case) or by its
                          number in --list-presets: the factory presets first,
                          then your own (saved in the plug-in's window, kept in
                          ~/.local/share/Quillmere/Plovex/Presets)
      --state FILE        start from a state saved by a host (instead of --preset):
                          the plug-in's stored bytes, or an LV2 host's saved
                          state (Turtle, such as a state.ttl)
  -s, --set ID=TEXT       set a parameter as its control reads a typed value,
                          after the preset or state; repeatable. For example:
                            --set "Input gain=-12" --set Ratio=8:1 --set Mix=50
                          --list-parameters shows every ID, its range and default
      --sidechain FILE    key the compressor from FILE, mono or stereo at the
                          input's sample rate (a mono key keys both channels;
                          a shorter one is padded with silence). Turns
                          "External Sidechain" on unless --set says otherwise

Output:
  -o, --output FILE       where the one input goes
  -d, --output-dir DIR    folder for every input's result, under the input's
                          name (created if missing)
      --format EXT        with -d: write this format (wav, aiff, flac, ogg)
                          instead of each input's own
  -b, --bits 16|24|32     bit depth for WAV, AIFF and FLAC; 32 is floating point
                          (WAV only). Default: the input's, where the format
                          has it, else 24
      --keep-latency      keep the processor's 32-sample delay at the start (the
                          output is then 32 samples longer). By default the
                          output lines up with the input and has its length
      --meter-csv PATH    write the gain reduction and the meter needle for
                          every block as CSV: a file with -o, a folder with -d
                          (one NAME.csv per file)
      --overwrite         replace outputs that already exist
      --block-size N      samples per processing block (default 512)

Running:
  -j, --jobs N            files rendered at once with -d (default: one per core);
                          the result of a file never depends on it
  -q, --quiet             no progress display (it shows only on a terminal)

Every file is checked before anything is rendered, and every result is
written under a temporary name and renamed when complete.

Exit status: 0 done; 1 a file could not be read, written or rendered;
2 the command line is wrong (unknown option, preset, parameter or value).

Examples:
  plovex-render vocal.wav --preset Smooth -o vocal-smooth.wav
  plovex-render drums.wav --sidechain kick.wav --set Attack=2 --set Ratio=8:1 -o drums-pumped.flac
  plovex-render takes/*.wav -d rendered --preset Loudness --set "Output Gain=-18" --jobs 2
)";
}
} // namespace QLM::Render
