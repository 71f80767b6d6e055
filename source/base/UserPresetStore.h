#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace QLM
{
/** The user's own presets: one small file each in a folder of the user's data
    (UserPresetStore::defaultFolder), holding a stored state whose root carries the
    preset's name. Names are any text; two names that differ only in case are the
    same preset (so they can never collide on a file system that ignores case),
    and saving over one is only done when the caller says so.

    Every write goes to a temporary file beside the target that then replaces it
    whole, so a failed write (a full disk) leaves the old file as it was. */
class UserPresetStore
{
public:
    /** The folder the product's presets live in: $XDG_DATA_HOME (when it is an
        absolute path) or ~/.local/share, then maker/product/Presets. */
    static juce::File defaultFolder (const juce::String& maker, const juce::String& product);

    explicit UserPresetStore (juce::File folder);

    struct Entry
    {
        juce::String name;
        juce::File file;
        bool readable = false; // false: the file is damaged; loading it changes nothing
    };

    /** Every preset file in the folder, sorted by name (any case). */
    std::vector<Entry> list() const;

    enum class Outcome
    {
        done,
        exists,    // another preset has this name (in any case): confirm to replace it
        notFound,  // no preset has that name
        unreadable, // its file is damaged
        badName,   // empty once trimmed, or the state is no stored state
        failed     // the file system refused (nothing was lost)
    };

    /** Writes `state` (a stored state's bytes) as the preset `name`. */
    Outcome save (const juce::String& name, const juce::MemoryBlock& state, bool overwrite = false);

    /** The stored state of preset `name`, without the name; nothing if there is no
        such preset or its file is damaged. */
    std::optional<juce::MemoryBlock> load (const juce::String& name) const;

    Outcome rename (const juce::String& from, const juce::String& to, bool overwrite = false);
    Outcome remove (const juce::String& name);

    /** The file name (without folder) a preset's name is kept under: characters
        that could mean a path, a hidden file or trouble in a shell are written as
        %XX, and a long name is cut, with a hash of the whole name added. */
    static juce::String fileNameFor (const juce::String& name);

    static constexpr const char* extension = ".preset";
    static constexpr int maximumFileNameLength = 160;
    static constexpr juce::int64 maximumFileSize = 1 << 20;

    juce::File getFolder() const { return folder; }

private:
    std::optional<Entry> find (const juce::String& name) const;
    Outcome write (const juce::String& name, const juce::MemoryBlock& state, const std::optional<Entry>& replacing);

    juce::File folder;
};
} // namespace QLM
