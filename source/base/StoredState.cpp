#include "StoredState.h"

#include <expat.h>

#include <algorithm>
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
    const char* p = s.data();
    const char* const end = p + s.size();

    while (p < end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n'))
        ++p;

    // from_chars takes no '+' and leaves the sign to its caller; a second sign is no
    // number. It reads the rest in the "C" locale: digits with an optional point and
    // an exponent that has digits of its own, or "inf" / "nan" in any case.
    const bool negative = p < end && *p == '-';
    if (p < end && (*p == '+' || *p == '-'))
        ++p;
    if (p < end && (*p == '+' || *p == '-'))
        return std::nullopt;

    double value = 0.0;
    const auto [last, error] = std::from_chars (p, end, value, std::chars_format::general);

    if (error == std::errc::result_out_of_range)
    {
        // Too large or too small for a double: which one the exponent's sign says.
        const char* exponent = std::find_if (p, last, [] (char c) { return c == 'e' || c == 'E'; });
        value = last - exponent > 1 && exponent[1] == '-' ? 0.0 : HUGE_VAL;
    }
    else if (error != std::errc())
    {
        return std::nullopt;
    }

    return negative ? -value : value;
}
} // namespace QLM::StoredState
