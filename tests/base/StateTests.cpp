#include "product/PlovexParameters.h"
#include "support/ProcessorFixture.h"

#include <gtest/gtest.h>

using QLM::Test::RecordingProcessor;

namespace
{
/** The framework keeps its parameter entries sorted by ID. */
juce::StringArray idsInTreeOrder()
{
    juce::StringArray ids (QLM::Plovex::Parameter::IDS, QLM::Plovex::Parameter::count);
    ids.add (QLM::Plovex::Parameter::gainReductionId);
    ids.sort (false);
    return ids;
}

juce::MemoryBlock save (juce::AudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

/** Wraps XML text in the stored envelope: "VC2!", length, text, zero byte. */
juce::MemoryBlock envelope (const juce::String& xml, int lengthField)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt (lengthField);
    out.write (xml.toRawUTF8(), xml.getNumBytesAsUTF8());
    out.writeByte (0);
    return out.getMemoryBlock();
}

juce::MemoryBlock envelope (const juce::String& xml)
{
    return envelope (xml, (int) xml.getNumBytesAsUTF8());
}

/** The envelope around text given as raw bytes, which need not be valid UTF-8. */
juce::MemoryBlock envelopeOfBytes (const std::string& bytes)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) bytes.size());
    out.write (bytes.data(), bytes.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

/** `depth` elements nested inside the root, each one closed: well-formed XML. */
juce::String nestedText (int depth)
{
    return "<OK><PARAM id=\"Mix\" value=\"0.25\"/>" + juce::String::repeatedString ("<a>", depth)
           + juce::String::repeatedString ("</a>", depth) + "</OK>";
}

juce::String text (const juce::MemoryBlock& block)
{
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
}

std::vector<float> allValues (juce::AudioProcessor& processor)
{
    std::vector<float> values;
    for (auto* parameter : processor.getParameters())
        values.push_back (parameter->getValue());
    return values;
}
} // namespace

TEST (StoredState, DefaultInstanceWritesTheEnvelopeAndOneLineOfXml)
{
    RecordingProcessor p;
    const auto block = save (*p.processor);
    const auto* bytes = static_cast<const uint8_t*> (block.getData());

    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (juce::String::fromUTF8 (static_cast<const char*> (block.getData()), 4), "VC2!");
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (uint32_t) block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const auto xml = text (block);
    EXPECT_TRUE (xml.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <OK>"));
    EXPECT_TRUE (xml.endsWith ("</OK>"));
    EXPECT_FALSE (xml.containsAnyOf ("\r\n"));
    EXPECT_TRUE (xml.contains ("<PARAM id=\"Input gain\" value=\"0.5550000071525574\"/>"));

    auto parsed = juce::parseXML (xml);
    ASSERT_NE (parsed, nullptr);
    // The parameter entries, then the other settings slot (a copy of these values
    // in a fresh instance) in an element that a reader without slots passes over.
    ASSERT_EQ (parsed->getNumChildElements(), 14);
    const auto* compare = parsed->getChildElement (13);
    EXPECT_EQ (compare->getTagName(), "COMPARE");
    EXPECT_EQ (compare->getStringAttribute ("active"), "A");
    ASSERT_NE (compare->getChildByName ("SLOT"), nullptr);
    EXPECT_EQ (compare->getChildByName ("SLOT")->getStringAttribute ("name"), "B");
    EXPECT_EQ (compare->getChildByName ("SLOT")->getNumChildElements(), 12);

    const auto ids = idsInTreeOrder();
    for (int i = 0; i < 13; ++i)
    {
        const auto* child = parsed->getChildElement (i);
        EXPECT_EQ (child->getTagName(), "PARAM");
        EXPECT_EQ (child->getAttributeName (0), "id");
        EXPECT_EQ (child->getAttributeName (1), "value");
        EXPECT_EQ (child->getStringAttribute ("id"), ids[i]);
    }
}

TEST (StoredState, RestoresEveryValueIntoAFreshInstanceAndTheEngineHearsIt)
{
    RecordingProcessor first;
    struct Change { const char* id; float normalised; };
    const Change changes[] = { { "Power", 0.0f }, { "Link", 0.0f }, { "External Sidechain", 1.0f }, { "Auto Fast", 1.0f },
                               { "Ratio", 1.0f }, { "Meter Mode", 0.0f }, { "Input gain", 0.9f }, { "Output Gain", 0.2f },
                               { "Attack", 0.1f }, { "Release", 0.95f }, { "Sidechain Highpass", 0.625f }, { "Mix", 0.3f } };
    for (const auto& c : changes)
        first.parameter (c.id).setValueNotifyingHost (c.normalised);

    const auto block = save (*first.processor);

    RecordingProcessor second;
    second.processor->prepareToPlay (48000.0, 64);
    second.processor->setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (allValues (*second.processor), allValues (*first.processor));

    second.processBlocks (1);
    EXPECT_EQ (second.engine->changes.size(), 12u) << "every changed value reaches the engine at the next block";
    EXPECT_EQ (second.processor->getCurrentProgram(), 0) << "a restore leaves the program alone";
}

TEST (StoredState, RootNameIsMatchedIgnoringCase)
{
    RecordingProcessor p;
    const auto state = envelope ("<ok><PARAM id=\"Mix\" value=\"0.25\"/></ok>");
    p.processor->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_FLOAT_EQ (p.parameter ("Mix").getValue(), 0.25f);
}

TEST (StoredState, UnknownEntriesSurviveAndMissingEntriesLeaveParametersAlone)
{
    RecordingProcessor p;
    p.parameter ("Attack").setValueNotifyingHost (0.8f);

    const auto state = envelope ("<OK><PARAM id=\"Mix\" value=\"0.5\"/><PARAM id=\"Future Knob\" value=\"3\"/>"
                                 "<PARAM id=\"Input Gain\" value=\"0.1\"/></OK>");
    p.processor->setStateInformation (state.getData(), (int) state.getSize());

    EXPECT_FLOAT_EQ (p.parameter ("Mix").getValue(), 0.5f);
    EXPECT_FLOAT_EQ (p.parameter ("Attack").getValue(), 0.8f) << "no entry: keeps its value";
    EXPECT_FLOAT_EQ (p.parameter ("Input gain").getValue(), 0.555f) << "IDs are matched with their exact capitals";

    const auto xml = text (save (*p.processor));
    EXPECT_TRUE (xml.contains ("<PARAM id=\"Future Knob\" value=\"3\"/>")) << xml;
    EXPECT_TRUE (xml.contains ("<PARAM id=\"Attack\" value=\"0.800000011920929\"/>")) << xml;
}

TEST (StoredState, DamagedOrForeignDataChangesNothing)
{
    const auto good = envelope ("<OK><PARAM id=\"Mix\" value=\"0.25\"/></OK>");

    std::vector<std::pair<const char*, juce::MemoryBlock>> cases;
    cases.emplace_back ("empty", juce::MemoryBlock());
    cases.emplace_back ("eight bytes", juce::MemoryBlock (good.getData(), 8));
    cases.emplace_back ("zero length", envelope ("<OK><PARAM id=\"Mix\" value=\"0.25\"/></OK>", 0));
    cases.emplace_back ("negative length", envelope ("<OK><PARAM id=\"Mix\" value=\"0.25\"/></OK>", -20));
    cases.emplace_back ("truncated", juce::MemoryBlock (good.getData(), good.getSize() - 12));
    cases.emplace_back ("not XML", envelope ("VST3 chunk, not ours"));
    cases.emplace_back ("another root", envelope ("<STATE><PARAM id=\"Mix\" value=\"0.25\"/></STATE>"));
    auto wrongMagic = good;
    static_cast<char*> (wrongMagic.getData())[3] = '?';
    cases.emplace_back ("wrong magic", wrongMagic);
    cases.emplace_back ("plain text", juce::MemoryBlock ("hello world, hello", 18));

    // Each fault the stored-state fuzzer found (tests/fuzz/corpus keeps them as seeds).
    // Every one of these texts but the first carries a change to Mix that a reader
    // which let the text through would make. Ones that read past the end of the
    // text show as such under the sanitizers.
    const std::string declaration ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> ");
    const std::string mix ("<OK><PARAM id=\"Mix\" value=\"0.25\"/>");
    cases.emplace_back ("a lead byte without its continuation at the end", envelopeOfBytes ("<P>\xe2"));
    cases.emplace_back ("a four-byte sequence cut off at the end", envelopeOfBytes (declaration + mix + "</OK\xf0\x9f"));
    cases.emplace_back ("a four-byte sequence cut off inside a value",
                        envelopeOfBytes (mix + "<P a=\"\xf0\x9f\"/></OK>"));
    cases.emplace_back ("a continuation byte without its lead", envelopeOfBytes (mix + "\x80</OK>"));
    cases.emplace_back ("an overlong form in an element's name",
                        envelopeOfBytes (declaration + mix + "<P\xc1\xad" "A/></OK>"));
    cases.emplace_back ("an encoded surrogate", envelopeOfBytes (mix + "<P a=\"\xed\xa0\x80\"/></OK>"));
    cases.emplace_back ("a hexadecimal reference cut off at the end", envelopeOfBytes (declaration + mix + "&#x"));
    cases.emplace_back ("a decimal reference cut off at the end", envelopeOfBytes (mix + "&#12"));
    cases.emplace_back ("a reference to no character", envelopeOfBytes (mix + "&#x110000;</OK>"));
    cases.emplace_back ("a processing instruction then text inside an element",
                        envelopeOfBytes (declaration + mix + "<?x?>y</OK>"));
    cases.emplace_back ("a second declaration then text inside an element",
                        envelopeOfBytes (mix + "<?xml version=\"1.0\"?>y</OK>"));
    cases.emplace_back ("a repeated value", envelopeOfBytes ("<OK><PARAM id=\"Mix\" value=\"0.25\" value=\"0.75\"/></OK>"));
    cases.emplace_back ("a repeated id", envelopeOfBytes ("<OK><PARAM id=\"Input gain\" id=\"Mix\" value=\"0.25\"/></OK>"));
    cases.emplace_back ("a repeated value, once in base64",
                        envelopeOfBytes ("<OK><PARAM id=\"Mix\" value=\"0.25\" base64:value=\"MC43NQ==\"/></OK>"));

    for (const auto& [what, block] : cases)
    {
        RecordingProcessor p;
        p.parameter ("Attack").setValueNotifyingHost (0.7f);
        const auto before = allValues (*p.processor);
        const auto savedBefore = save (*p.processor);

        p.processor->setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (allValues (*p.processor), before) << what;
        EXPECT_EQ (save (*p.processor), savedBefore) << what;
    }

    RecordingProcessor p;
    p.processor->setStateInformation (nullptr, 100);
    EXPECT_FLOAT_EQ (p.parameter ("Mix").getValue(), 1.0f);
}

TEST (StoredState, LengthFieldLongerThanTheDataIsCutToTheData)
{
    RecordingProcessor p;
    const auto state = envelope ("<OK><PARAM id=\"Mix\" value=\"0.25\"/></OK>", 1 << 30);
    p.processor->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_FLOAT_EQ (p.parameter ("Mix").getValue(), 0.25f);
}

TEST (StoredState, DeeplyNestedTextIsRefusedWithoutOverflowingTheStack)
{
    // Well-formed text, so that only its depth can keep it out: the root and 63
    // levels below it are still read; one more, or the depth that overflowed the
    // XML reader's stack, and the whole text is refused.
    const struct
    {
        int levelsBelowTheRoot;
        bool read;
    } cases[] = { { 63, true }, { 64, false }, { 20000, false } };

    for (const auto& c : cases)
    {
        RecordingProcessor p;
        const auto state = envelope (nestedText (c.levelsBelowTheRoot));
        p.processor->setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_FLOAT_EQ (p.parameter ("Mix").getValue(), c.read ? 0.25f : 1.0f) << c.levelsBelowTheRoot << " levels";
    }

    // Modest nesting in an entry the plug-in does not know is still read.
    RecordingProcessor p;
    const auto modest = envelope ("<OK><PARAM id=\"Mix\" value=\"0.5\"/><extra><a><b c=\"x>y\"/></a></extra></OK>");
    p.processor->setStateInformation (modest.getData(), (int) modest.getSize());
    EXPECT_FLOAT_EQ (p.parameter ("Mix").getValue(), 0.5f);
}

TEST (StoredState, NumbersBeyondReachAreReadAsTheirLimitsAndNotANumberAsNothing)
{
    // An exponent too long for JUCE's number reader (a fuzzer finding) reads as the
    // infinity or the zero it stands for, clamped into the parameter's range as any
    // other out-of-range value. A value that reads as not-a-number (another finding)
    // leaves its parameter as it was, while the entries beside it are read.
    const struct
    {
        const char* id;
        float before;
        const char* stored;
        float after;
    } cases[] = { { "Input gain", 0.3f, "1e3080000000", 1.0f },
                  { "Mix", 0.6f, "-1e3080000000", 0.0f },
                  { "Attack", 0.8f, "5e-40000000000", 0.0f },
                  { "Ratio", 0.4f, "1E+9999999999", 1.0f },
                  { "Release", 0.1f, "1e0000000000000000002", 1.0f },
                  { "Sidechain Highpass", 0.9f, "2e-0000000000001", 0.2f },
                  { "Output Gain", 0.4f, "nan", 0.4f },
                  { "Auto Fast", 1.0f, "NaN", 1.0f },
                  { "Meter Mode", 0.0f, "-nan", 0.0f } };

    RecordingProcessor p;
    juce::String xml ("<OK>");
    for (const auto& c : cases)
    {
        p.parameter (c.id).setValueNotifyingHost (c.before);
        xml << "<PARAM id=\"" << c.id << "\" value=\"" << c.stored << "\"/>";
    }
    xml << "</OK>";

    const auto state = envelope (xml);
    p.processor->setStateInformation (state.getData(), (int) state.getSize());

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (p.parameter (c.id).getValue(), c.after) << c.id << " = " << c.stored;

    // What was read is what the next save describes: restoring that save elsewhere
    // gives the same values, and saving there gives the same bytes.
    const auto saved = save (*p.processor);
    RecordingProcessor second;
    second.processor->setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (allValues (*second.processor), allValues (*p.processor));
    EXPECT_EQ (save (*second.processor), saved);
}
