// plovex_artwork: renders the Plovex pictures, checks committed ones against
// the renderer, and draws preview sheets of the whole window.

#include "Artwork.h"
#include "DesktopIcon.h"

#include <iostream>

namespace
{
using namespace QLM::Artwork;

constexpr const char* usage =
    "usage: plovex_artwork --fonts DIR [--out DIR] [--check DIR] [--preview DIR]\n"
    "  --fonts DIR    folder holding the Source Sans Pro fonts (filled by scripts/fetch-fonts.sh)\n"
    "  --out DIR      write every picture: product pictures to DIR/plugin, bottom-bar ones to DIR/common,\n"
    "                 the Standalone's desktop icons to DIR/desktop/icons (hicolor theme)\n"
    "  --check DIR    compare with the pictures in DIR/plugin, DIR/common and DIR/desktop/icons;\n"
    "                 exit 1 when any differs\n"
    "  --preview DIR  write preview sheets of the window at 1x and 2x\n";

// Returns the code so that main can report and leave in one statement. The default of 2 keeps a
// run that could not finish apart from the 1 that --check gives for differing pictures.
int fail (const juce::String& message, int code = 2)
{
    std::cerr << "plovex_artwork: " << message << "\n";
    return code;
}

// Serves writing and checking alike, so --check compares encoded PNG bytes, not pixels: the same
// image packed differently by the encoder also counts as a difference.
juce::MemoryBlock encode (const juce::Image& image)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

// Creates missing parent folders first, since pictures and icons lie several levels below the
// root. False means that either the folder or the file could not be written.
bool writeFile (const juce::File& file, const juce::MemoryBlock& bytes)
{
    if (! file.getParentDirectory().createDirectory())
        return false;
    return file.replaceWithData (bytes.getData(), bytes.getSize());
}

// Shared by --out and --check, so a folder written by the first can be handed to the second.
juce::File pictureFile (const juce::File& root, const Picture& p)
{
    return root.getChildFile (p.set).getChildFile (p.fileName);
}

juce::File iconFile (const juce::File& root, const IconFile& icon)
{
    return root.getChildFile ("desktop/icons").getChildFile (icon.path);
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    juce::String fontsDir, outDir, checkDir, previewDir;
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& a = args[i];
        if (a == "--help" || a == "-h")
        {
            // Help that was asked for goes to standard output with exit code 0, before --fonts is
            // required. Argument errors print the same text to standard error through fail().
            std::cout << usage;
            return 0;
        }
        // Points at the variable that takes this option's folder, so one pair of checks and one
        // assignment serve all four options. An option given twice keeps its last folder.
        juce::String* target = a == "--fonts" ? &fontsDir : a == "--out" ? &outDir
                             : a == "--check" ? &checkDir : a == "--preview" ? &previewDir : nullptr;
        if (target == nullptr)
            return fail ("unknown argument '" + a + "'\n" + usage);
        // A following word that starts with "--" counts as the next option: "--out --check pics"
        // stops here instead of writing to a folder named "--check".
        if (i + 1 >= args.size() || args[i + 1].startsWith ("--"))
            return fail (a + " needs a folder\n" + usage);
        *target = args[++i];
    }
    if (fontsDir.isEmpty())
        return fail (juce::String ("--fonts is required\n") + usage);
    if (outDir.isEmpty() && checkDir.isEmpty() && previewDir.isEmpty())
        return fail (juce::String ("nothing to do: give --out, --check or --preview\n") + usage);

    // getChildFile returns an absolute path as it is, so each folder may be given as absolute or
    // relative to the working directory.
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    Fonts fonts;
    if (const auto error = fonts.load (cwd.getChildFile (fontsDir)); error.isNotEmpty())
        return fail (error);

    // Rendered once, after the fonts are loaded, and shared by the modes below, which can be
    // combined in one run.
    const auto pictures = renderAll (fonts, [] (const juce::String& step) { std::cout << "  " << step << std::endl; });
    const auto icons = desktopIconFiles();

    int status = 0;
    if (outDir.isNotEmpty())
    {
        const auto root = cwd.getChildFile (outDir);
        for (const auto& p : pictures)
        {
            const auto bytes = encode (p.image);
            const auto file = pictureFile (root, p);
            if (! writeFile (file, bytes))
                return fail ("cannot write " + file.getFullPathName());
            std::cout << "wrote " << file.getFullPathName() << " (" << bytes.getSize() << " bytes)" << std::endl;
        }
        for (const auto& icon : icons)
        {
            const auto file = iconFile (root, icon);
            if (! writeFile (file, icon.bytes))
                return fail ("cannot write " + file.getFullPathName());
            std::cout << "wrote " << file.getFullPathName() << " (" << icon.bytes.getSize() << " bytes)" << std::endl;
        }
    }

    if (checkDir.isNotEmpty())
    {
        const auto root = cwd.getChildFile (checkDir);
        int differing = 0;
        for (const auto& p : pictures)
        {
            const auto file = pictureFile (root, p);
            juce::MemoryBlock existing;
            // A file that is missing or unreadable counts as differing. The loop goes on after a
            // mismatch, so one run names every file that needs regenerating.
            if (! file.loadFileAsData (existing) || existing != encode (p.image))
            {
                std::cerr << "differs from the renderer: " << file.getFullPathName() << "\n";
                ++differing;
            }
        }
        for (const auto& icon : icons)
        {
            const auto file = iconFile (root, icon);
            juce::MemoryBlock existing;
            // Icons already hold their final file bytes, so they are compared without encoding.
            if (! file.loadFileAsData (existing) || existing != icon.bytes)
            {
                std::cerr << "differs from the renderer: " << file.getFullPathName() << "\n";
                ++differing;
            }
        }
        if (differing > 0)
        {
            std::cerr << differing << " picture(s) differ; run tools/artwork/regenerate.sh\n";
            // Sets the exit code without returning, so preview sheets asked for in the same run
            // are still drawn.
            status = 1;
        }
        else
            std::cout << "all " << pictures.size() << " pictures and " << icons.size() << " desktop icons match the renderer" << std::endl;
    }

    if (previewDir.isNotEmpty())
    {
        const auto root = cwd.getChildFile (previewDir);
        auto about = PreviewState::defaults();
        about.showAbout = true;
        // Each entry is a file name with the window state to show and the scale to draw it at.
        const std::pair<const char*, std::pair<PreviewState, int>> sheets[] {
            { "preview_1x.png", { PreviewState::defaults(), 1 } },
            { "preview_2x.png", { PreviewState::defaults(), 2 } },
            { "preview_alt_1x.png", { PreviewState::alternate(), 1 } },
            { "preview_about_1x.png", { about, 1 } },
        };
        for (const auto& [name, sheet] : sheets)
        {
            const auto file = root.getChildFile (name);
            if (! writeFile (file, encode (renderPreview (pictures, sheet.first, fonts, sheet.second))))
                return fail ("cannot write " + file.getFullPathName());
            std::cout << "wrote " << file.getFullPathName() << std::endl;
        }
    }
    return status;
}
