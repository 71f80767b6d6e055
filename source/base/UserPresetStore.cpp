/*
 * Keeps presets as single files in one folder, with the preset's name stored as a property on the
 * root of the saved state. Nothing is cached: find() goes through list(), which reads and parses
 * the files anew, so a lookup reflects the folder at that moment. save() and rename() settle
 * clashes with find() and then share write(), which puts the new file in place before the one it
 * replaces is deleted. load() strips the name again before handing the state back.
 */
#include "UserPresetStore.h"

#include "StoredState.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cctype>
#include <cstring>
#include <filesystem>

namespace QLM
{
namespace
{
const juce::Identifier nameProperty ("presetName");

// Judges one UTF-8 byte at a time, so the bytes of a multi-byte character are escaped one by one.
// '%' and '~' must stay out of this set: fileNameFor() uses them to mark an escaped byte and a cut
// name.
bool isKeptAsIs (juce::juce_wchar c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
           || juce::String (" -_()+,=@").containsChar (c);
}

// Undoes the %XX escapes of fileNameFor(). Raw bytes are gathered first and read as UTF-8 at the
// end, because one character may span several escapes, as in "%C3%A9". A cut name cannot be
// restored and keeps its "~" and hash.
juce::String decode (const juce::String& stem)
{
    juce::MemoryOutputStream bytes;
    const auto utf8 = stem.toStdString();

    for (size_t i = 0; i < utf8.size(); ++i)
    {
        // A '%' without two hex digits after it is copied as it stands; the length test comes
        // first so that neither digit is read past the end.
        if (utf8[i] == '%' && i + 2 < utf8.size() && std::isxdigit ((unsigned char) utf8[i + 1])
            && std::isxdigit ((unsigned char) utf8[i + 2]))
        {
            bytes.writeByte ((char) juce::String (utf8.substr (i + 1, 2)).getHexValue32());
            i += 2;
        }
        else
        {
            bytes.writeByte (utf8[i]);
        }
    }

    return bytes.toUTF8();
}

// Two different paths may lead to one file, as "Warm.preset" and "warm.preset" do where case is
// ignored. If the file system cannot compare them, they count as different files.
bool isSameFile (const juce::File& a, const juce::File& b)
{
    std::error_code error;
    return a == b
           || std::filesystem::equivalent (a.getFullPathName().toStdString(), b.getFullPathName().toStdString(), error);
}

bool isRegularFile (const juce::File& file)
{
    std::error_code error;
    return std::filesystem::is_regular_file (file.getFullPathName().toStdString(), error);
}

/** The preset's name and stored state in a file, or nothing if it is damaged. */
std::optional<std::pair<juce::String, juce::ValueTree>> readFile (const juce::File& file)
{
    // The size is tested before loading, which bounds the memory used and keeps the int cast below
    // in range; exactly 1048576 bytes still passes.
    if (! isRegularFile (file) || file.getSize() > UserPresetStore::maximumFileSize)
        return std::nullopt;

    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
        return std::nullopt;

    auto tree = StoredState::read (bytes.getData(), (int) bytes.getSize());
    const auto name = tree[nameProperty].toString().trim();

    if (! tree.isValid() || name.isEmpty())
        return std::nullopt;

    return std::pair { name, tree };
}

juce::MemoryBlock toBytes (const juce::ValueTree& tree)
{
    juce::MemoryBlock bytes;

    if (auto xml = tree.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, bytes);

    return bytes;
}

/** Writes all the bytes, or says it could not (a full disk, a file too large). */
bool writeBytes (const juce::File& file, const juce::MemoryBlock& bytes)
{
    {
        // The stream appends to a file that already has content, so the size comparison at the end
        // holds only for a file that starts out empty. The inner scope closes the stream before
        // that size is taken.
        juce::FileOutputStream stream (file);

        if (! stream.openedOk() || ! stream.write (bytes.getData(), bytes.getSize()))
            return false;

        stream.flush();

        if (! stream.getStatus().wasOk())
            return false;
    }

    // A write cut short by the file system need not report itself: count what arrived.
    return file.getSize() == (juce::int64) bytes.getSize();
}
} // namespace

juce::File UserPresetStore::defaultFolder (const juce::String& maker, const juce::String& product)
{
    const auto dataHome = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    const auto base = juce::File::isAbsolutePath (dataHome)
                          ? juce::File (dataHome)
                          : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share");

    return base.getChildFile (maker).getChildFile (product).getChildFile ("Presets");
}

UserPresetStore::UserPresetStore (juce::File presetFolder) : folder (std::move (presetFolder)) {}

// Escapes the trimmed name byte by byte: "A/B" becomes "A%2FB.preset". The stem may reach 160 - 17
// - 7 = 136 characters; a longer one is cut and gets "~" and 16 hash digits, at most 153, and the
// extension makes 160. Names in different capitals give different file names, so find() has to
// settle case.
juce::String UserPresetStore::fileNameFor (const juce::String& name)
{
    const auto utf8 = name.trim().toStdString();
    juce::String stem;

    for (const char c : utf8)
    {
        const juce::String piece = isKeptAsIs ((juce::juce_wchar) (unsigned char) c)
                                       ? juce::String::charToString ((juce::juce_wchar) (unsigned char) c)
                                       : "%" + juce::String::toHexString ((int) (unsigned char) c).paddedLeft ('0', 2).toUpperCase();

        // Cut before a piece that would not fit, so no %XX is ever split; the hash
        // keeps two long names with the same beginning apart.
        if (stem.length() + piece.length() > maximumFileNameLength - 17 - (int) std::strlen (extension))
        {
            stem << "~" << juce::String::toHexString (name.trim().hashCode64()).paddedLeft ('0', 16);
            break;
        }

        stem << piece;
    }

    return stem + extension;
}

std::vector<UserPresetStore::Entry> UserPresetStore::list() const
{
    std::vector<Entry> entries;

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, juce::String ("*") + extension))
    {
        // Hidden files are the store's own temporary files, half written.
        if (file.getFileName().startsWithChar ('.'))
            continue;

        Entry entry;
        entry.file = file;

        if (const auto contents = readFile (file))
        {
            entry.name = contents->first;
            entry.readable = true;
        }
        else
        {
            // A damaged file still gets a name, taken from its file name, so that it can be
            // listed, found and removed.
            entry.name = decode (file.getFileNameWithoutExtension());
        }

        entries.push_back (entry);
    }

    // Equal names fall back to the file name, which keeps the order, and so the entry find() meets
    // first, the same from call to call.
    std::sort (entries.begin(), entries.end(), [] (const Entry& a, const Entry& b) {
        const int order = a.name.compareIgnoreCase (b.name);
        return order != 0 ? order < 0 : a.file.getFileName() < b.file.getFileName();
    });

    return entries;
}

std::optional<UserPresetStore::Entry> UserPresetStore::find (const juce::String& name) const
{
    const auto wanted = name.trim();
    const auto fileName = fileNameFor (wanted);

    // The stored name finds a file that was given another file name by hand; the file name finds a
    // damaged file whose long name was cut and no longer decodes to the wanted one.
    for (const auto& entry : list())
        if (entry.name.equalsIgnoreCase (wanted) || entry.file.getFileName().equalsIgnoreCase (fileName))
            return entry;

    return std::nullopt;
}

UserPresetStore::Outcome UserPresetStore::save (const juce::String& name, const juce::MemoryBlock& state, bool overwrite)
{
    if (name.trim().isEmpty() || ! StoredState::read (state.getData(), (int) state.getSize()).isValid())
        return Outcome::badName;

    const auto existing = find (name);

    if (existing.has_value() && ! overwrite)
        return Outcome::exists;

    return write (name, state, existing);
}

// Makes no checks on name or state: callers pass a non-empty name, a state that parses, and in
// `replacing` the preset they have agreed to lose.
UserPresetStore::Outcome UserPresetStore::write (const juce::String& name, const juce::MemoryBlock& state,
                                                 const std::optional<Entry>& replacing)
{
    auto tree = StoredState::read (state.getData(), (int) state.getSize());
    tree.setProperty (nameProperty, name.trim(), nullptr);

    if (! folder.isDirectory() && ! folder.createDirectory())
        return Outcome::failed;

    const auto target = folder.getChildFile (fileNameFor (name));

    {
        // The temporary lives only in this scope and is cleaned up with it. Returning from here on
        // failure leaves the replaced preset's file undeleted.
        const juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);

        if (! writeBytes (temporary.getFile(), toBytes (tree)) || ! temporary.overwriteTargetFileWithTemporary())
            return Outcome::failed;
    }

    // The preset replaced may have been kept under another file name (its name in
    // other capitals): it is gone now, unless the file system saw one file.
    if (replacing.has_value() && ! isSameFile (replacing->file, target))
        replacing->file.deleteFile();

    return Outcome::done;
}

std::optional<juce::MemoryBlock> UserPresetStore::load (const juce::String& name) const
{
    const auto entry = find (name);

    if (! entry.has_value() || ! entry->readable)
        return std::nullopt;

    // An Entry carries no state, so the file is read a second time; it may have changed or gone
    // since find(), hence the second check.
    auto contents = readFile (entry->file);

    if (! contents.has_value())
        return std::nullopt;

    contents->second.removeProperty (nameProperty, nullptr);
    return toBytes (contents->second);
}

UserPresetStore::Outcome UserPresetStore::rename (const juce::String& from, const juce::String& to, bool overwrite)
{
    const auto source = find (from);

    if (! source.has_value())
        return Outcome::notFound;

    if (to.trim().isEmpty())
        return Outcome::badName;

    if (! source->readable)
        return Outcome::unreadable;

    const auto state = load (source->name);
    if (! state.has_value())
        return Outcome::unreadable;

    // Renaming a preset to its own name in other capitals replaces only itself.
    auto clash = find (to);
    // For "Warm" to "warm", find() ignores case and returns the source itself, which must not be
    // reported as a clash.
    if (clash.has_value() && isSameFile (clash->file, source->file))
        clash.reset();

    if (clash.has_value() && ! overwrite)
        return Outcome::exists;

    const auto written = write (to, *state, clash);

    if (written != Outcome::done)
        return written;

    // The source goes last, once its state is safely written under the new name. If both paths are
    // one file, deleting it would destroy the preset just written.
    if (! isSameFile (source->file, folder.getChildFile (fileNameFor (to))))
        source->file.deleteFile();

    return Outcome::done;
}

UserPresetStore::Outcome UserPresetStore::remove (const juce::String& name)
{
    const auto entry = find (name);

    if (! entry.has_value())
        return Outcome::notFound;

    return entry->file.deleteFile() ? Outcome::done : Outcome::failed;
}
} // namespace QLM
