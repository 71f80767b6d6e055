/*
 * Extracts the plug-in's saved bytes from Turtle text by streaming it through serd. The callbacks
 * share one Search: base and prefix events update its environment, which onStatement needs to turn
 * a shortened predicate into the full key it compares.
 */
#include "Lv2StateFile.h"

#include "lv2/Lv2StateKeys.h"

#include <serd/serd.h>

namespace QLM::Render
{
namespace
{
struct Search
{
    SerdEnv* env = nullptr;
    juce::String storedKey = Lv2::storedStateKey();
    juce::String legacyKey = Lv2::legacyStateKey();
    std::optional<juce::MemoryBlock> stored, legacy;
};

juce::String textOf (const SerdNode& node)
{
    return juce::String::fromUTF8 (reinterpret_cast<const char*> (node.buf), (int) node.n_bytes);
}

SerdStatus onBase (void* handle, const SerdNode* uri)
{
    return serd_env_set_base_uri (static_cast<Search*> (handle)->env, uri);
}

SerdStatus onPrefix (void* handle, const SerdNode* name, const SerdNode* uri)
{
    return serd_env_set_prefix (static_cast<Search*> (handle)->env, name, uri);
}

SerdStatus onStatement (void* handle, SerdStatementFlags, const SerdNode*, const SerdNode*, const SerdNode* predicate,
                        const SerdNode* object, const SerdNode*, const SerdNode*)
{
    auto& search = *static_cast<Search*> (handle);

    if (object->type != SERD_LITERAL)
        return SERD_SUCCESS;

    // Hosts may write the predicate with a prefix, so it is expanded first; if that yields
    // nothing, the text is compared as it stands.
    SerdNode expanded = serd_env_expand_node (search.env, predicate);
    const auto key = expanded.buf != nullptr ? textOf (expanded) : textOf (*predicate);
    serd_node_free (&expanded);

    if (key == search.storedKey)
    {
        // The two keys need different decoders: this one holds standard base64, the legacy one
        // JUCE's own encoding, which is not compatible with it. MemoryBlock copies the bytes, so
        // serd's buffer is freed here.
        size_t size = 0;

        if (void* bytes = serd_base64_decode (object->buf, object->n_bytes, &size))
        {
            search.stored = juce::MemoryBlock (bytes, size);
            serd_free (bytes);
        }
    }
    else if (key == search.legacyKey)
    {
        juce::MemoryBlock bytes;

        if (bytes.fromBase64Encoding (textOf (*object)))
            search.legacy = std::move (bytes);
    }

    return SERD_SUCCESS;
}
} // namespace

std::optional<juce::MemoryBlock> storedStateInLv2State (const juce::String& turtle)
{
    Search search;
    search.env = serd_env_new (nullptr);
    auto* reader = serd_reader_new (SERD_TURTLE, &search, nullptr, onBase, onPrefix, onStatement, nullptr);

    // Parse errors go to the reader's error sink, not to the terminal.
    serd_reader_set_error_sink (reader, [] (void*, const SerdError*) { return SERD_SUCCESS; }, nullptr);
    const auto status = serd_reader_read_string (reader, reinterpret_cast<const uint8_t*> (turtle.toRawUTF8()));

    serd_reader_free (reader);
    serd_env_free (search.env);

    // A parse error discards even a state that was already found.
    if (status != SERD_SUCCESS)
        return std::nullopt;

    // The current key wins wherever the two stand in the text.
    return search.stored ? search.stored : search.legacy;
}
} // namespace QLM::Render
