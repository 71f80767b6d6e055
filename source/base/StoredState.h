#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <optional>

namespace QLM::StoredState
{
/** Deepest element nesting a stored state may have; a save nests two levels. */
constexpr int maxDepth = 64;

/** Reads the text of a stored state envelope ("VC2!", a 32-bit little-endian length,
    the XML text, a zero byte), as the framework's copyXmlToBinary writes it, into a
    value tree with the framework's own mapping of elements and attributes (text
    content is ignored, "base64:" attributes become binary properties).

    The text is read by expat as strict XML 1.0: anything that is not well-formed
    (bad UTF-8, repeated attributes, bad character references, junk after the root),
    any DTD, entity declaration or processing instruction (a save writes none), and
    nesting deeper than maxDepth give an invalid
    tree, as does an envelope with the wrong magic or a length that is not positive.
    A length larger than the data is cut to the data; the text ends at its first
    zero byte. */
juce::ValueTree read (const void* data, int sizeInBytes);

/** Reads a stored number the same way wherever the host's locale says otherwise:
    optional leading spaces and sign, decimal digits with an optional point and
    exponent, or "inf" / "nan"; anything after the number is ignored. A magnitude
    beyond double range reads as an infinity, one below it as zero. Nothing else
    (an empty or non-numeric text) reads as no number at all. */
std::optional<double> readNumber (const juce::String& text);
} // namespace QLM::StoredState
