#include "StoredState.h"

#include <expat.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <set>
#include <vector>

namespace QLM::StoredState
{
namespace
{
/** Builds the tree from expat's events; any refusal stops the parser for good. */
struct TreeBuilder
{
    XML_Parser parser = nullptr;
    std::vector<juce::ValueTree> open;
    juce::ValueTree root;
    bool refused = false;

    void refuse()
    {
        refused = true;
        XML_StopParser (parser, XML_FALSE);
    }

    void startElement (const XML_Char* name, const XML_Char** attributes)
    {
        if ((int) open.size() >= maxDepth || (open.empty() && root.isValid()))
        {
            refuse();
            return;
        }

        juce::ValueTree element (juce::Identifier (juce::String::fromUTF8 (name)));
        std::set<juce::String> names;

        for (int i = 0; attributes[i] != nullptr; i += 2)
        {
            auto attributeName = juce::String::fromUTF8 (attributes[i]);
            const auto value = juce::String::fromUTF8 (attributes[i + 1]);

            // As the framework reads a tree: "base64:x" is the binary property x, so it
            // repeats an attribute x on the same element (a save could not say which).
            juce::MemoryBlock binary;
            const bool isBinary = attributeName.startsWith ("base64:") && binary.fromBase64Encoding (value);

            if (attributeName.startsWith ("base64:"))
                attributeName = attributeName.substring (7);

            if (attributeName.isEmpty() || ! names.insert (attributeName).second)
            {
                refuse();
                return;
            }

            if (isBinary)
                element.setProperty (attributeName, juce::var (binary), nullptr);
            else
                element.setProperty (juce::String::fromUTF8 (attributes[i]), value, nullptr);
        }

        if (open.empty())
            root = element;
        else
            open.back().appendChild (element, nullptr);

        open.push_back (element);
    }

    void endElement() { open.pop_back(); }
};

extern "C" void onStartElement (void* user, const XML_Char* name, const XML_Char** attributes)
{
    static_cast<TreeBuilder*> (user)->startElement (name, attributes);
}

extern "C" void onEndElement (void* user, const XML_Char*)
{
    static_cast<TreeBuilder*> (user)->endElement();
}

// A stored state never declares a document type or entities: refuse any that does.
extern "C" void onDoctype (void* user, const XML_Char*, const XML_Char*, const XML_Char*, int)
{
    static_cast<TreeBuilder*> (user)->refuse();
}

// Nor does it ever write a processing instruction (the XML declaration is none).
extern "C" void onProcessingInstruction (void* user, const XML_Char*, const XML_Char*)
{
    static_cast<TreeBuilder*> (user)->refuse();
}

extern "C" void onEntityDeclaration (void* user, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                                     const XML_Char*, const XML_Char*, const XML_Char*)
{
    static_cast<TreeBuilder*> (user)->refuse();
}

juce::ValueTree parse (const char* text, size_t length)
{
    TreeBuilder builder;
    builder.parser = XML_ParserCreate ("UTF-8");

    if (builder.parser == nullptr)
        return {};

    XML_SetUserData (builder.parser, &builder);
    XML_SetElementHandler (builder.parser, onStartElement, onEndElement);
    XML_SetStartDoctypeDeclHandler (builder.parser, onDoctype);
    XML_SetEntityDeclHandler (builder.parser, onEntityDeclaration);
    XML_SetProcessingInstructionHandler (builder.parser, onProcessingInstruction);
    XML_SetParamEntityParsing (builder.parser, XML_PARAM_ENTITY_PARSING_NEVER);

    const auto status = XML_Parse (builder.parser, text, (int) length, XML_TRUE);
    XML_ParserFree (builder.parser);

    if (status != XML_STATUS_OK || builder.refused || ! builder.open.empty())
        return {};

    return builder.root;
}
} // namespace

juce::ValueTree read (const void* data, int sizeInBytes)
{
    // The envelope, as the framework writes it: "VC2!", then the text's length.
    constexpr std::uint32_t magic = 0x21324356;

    if (data == nullptr || sizeInBytes <= 8)
        return {};

    const auto* bytes = static_cast<const char*> (data);

    if (juce::ByteOrder::littleEndianInt (bytes) != magic)
        return {};

    const auto length = (int) juce::ByteOrder::littleEndianInt (bytes + 4);

    if (length <= 0)
        return {};

    const auto available = (size_t) juce::jmin (length, sizeInBytes - 8);
    return parse (bytes + 8, ::strnlen (bytes + 8, available));
}

std::optional<double> readNumber (const juce::String& text)
{
    const std::string s = text.toStdString();
    size_t i = 0;

    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n'))
        ++i;

    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';

    // The number's extent: digits, a point, digits, then an exponent only when it
    // has digits of its own. from_chars reads exactly that, in the "C" locale.
    const size_t start = i;
    auto digits = [&] { while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i; };
    digits();
    const size_t integerEnd = i;
    if (i < s.size() && s[i] == '.')
    {
        ++i;
        digits();
    }
    const bool mantissa = integerEnd > start || i > integerEnd + 1;

    if (! mantissa)
    {
        // Only the words for an infinity and not-a-number remain.
        auto word = juce::String (s.substr (start, 3)).toLowerCase();
        if (word == "inf")
            return negative ? -HUGE_VAL : HUGE_VAL;
        if (word == "nan")
            return std::nan ("");
        return std::nullopt;
    }

    if (i < s.size() && (s[i] == 'e' || s[i] == 'E'))
    {
        size_t e = i + 1;
        if (e < s.size() && (s[e] == '+' || s[e] == '-'))
            ++e;
        if (e < s.size() && s[e] >= '0' && s[e] <= '9')
        {
            i = e;
            digits();
        }
    }

    double value = 0.0;
    const auto result = std::from_chars (s.data() + start, s.data() + i, value, std::chars_format::general);

    if (result.ec == std::errc::result_out_of_range)
    {
        // Too large or too small for a double: which one the exponent's sign says.
        const auto exponent = s.find_first_of ("eE", start);
        const bool tiny = exponent < i && exponent + 1 < i && s[exponent + 1] == '-';
        value = tiny ? 0.0 : HUGE_VAL;
    }
    else if (result.ec != std::errc())
    {
        return std::nullopt;
    }

    return negative ? -value : value;
}
} // namespace QLM::StoredState
