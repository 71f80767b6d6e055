// The two settings slots a user compares (A and B): switching, copying, and how
// both travel in the stored state, including states saved before there were two.

#include "product/PlovexParameters.h"
#include "support/ProcessorFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <set>

using QLM::SettingsSlots;
using QLM::Test::RecordingProcessor;
namespace Parameter = QLM::Plovex::Parameter;

namespace
{
/** Counts what the host hears: gestures and value changes, by parameter index. */
struct HostRecorder : juce::AudioProcessorListener
{
    explicit HostRecorder (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~HostRecorder() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        changes.push_back (index);
        if (! open.count (index))
            changesOutsideGestures++;
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        begins.push_back (index);
        open.insert (index);
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { open.erase (index); }

    juce::AudioProcessor& processor;
    std::vector<int> begins, changes;
    std::set<int> open;
    int changesOutsideGestures = 0;
};

using Values = std::array<float, Parameter::count>;

// Two settings that differ in every parameter (choices at exact steps).
constexpr Values settingsA { 1, 1, 0, 0, 0.2f, 0.5f, 0.555f, 0.555f, 0.5f, 0.5f, 0.0f, 1.0f };
constexpr Values settingsB { 0, 0, 1, 1, 1.0f, 0.0f, 0.9f, 0.2f, 0.1f, 0.95f, 0.625f, 0.3f };

Values live (RecordingProcessor& p)
{
    Values values {};
    for (int i = 0; i < Parameter::count; ++i)
        values[(size_t) i] = p.parameter (Parameter::IDS[i]).getValue();
    return values;
}

void setLive (RecordingProcessor& p, const Values& values)
{
    for (int i = 0; i < Parameter::count; ++i)
        p.parameter (Parameter::IDS[i]).setValueNotifyingHost (values[(size_t) i]);
}

juce::MemoryBlock save (juce::AudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

void restore (juce::AudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

juce::MemoryBlock envelope (const juce::String& xml)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) xml.getNumBytesAsUTF8());
    out.write (xml.toRawUTF8(), xml.getNumBytesAsUTF8());
    out.writeByte (0);
    return out.getMemoryBlock();
}

/** A user with A set to settingsA, then B set to settingsB, B active. */
void setUpBothSlots (RecordingProcessor& p)
{
    setLive (p, settingsA);
    p.processor->selectSlot (SettingsSlots::b);
    setLive (p, settingsB);
}

/** The stored-state bytes Plovex 3.0.0 saved (its LV2, through a host; see the fixture's README). */
juce::MemoryBlock stateSavedBy300()
{
    const auto ttl = juce::File (PLOVEX_LV2_FIXTURES).getChildFile ("plovex-3.0.0-state.ttl").loadFileAsString();
    const auto text = ttl.fromFirstOccurrenceOf ("plovex:StateString> \"", false, false).upToFirstOccurrenceOf ("\"", false, false);
    juce::MemoryBlock block;
    block.fromBase64Encoding (text);
    return block;
}
} // namespace

TEST (SettingsSlots, SwitchingRestoresEveryValueOfTheOtherSlotWithOneGesturePerChange)
{
    RecordingProcessor p;
    setLive (p, settingsA);
    EXPECT_EQ (p.processor->getActiveSlot(), SettingsSlots::a);

    // B starts as a copy of A: the first switch changes nothing and tells the host nothing.
    {
        HostRecorder host (*p.processor);
        p.processor->selectSlot (SettingsSlots::b);
        EXPECT_EQ (p.processor->getActiveSlot(), SettingsSlots::b);
        EXPECT_EQ (live (p), settingsA);
        EXPECT_TRUE (host.begins.empty());
    }

    setLive (p, settingsB);

    // Back to A and forth to B: every parameter takes the slot's value, each change
    // inside a gesture of its own, and the engine hears them at the next block.
    for (const auto& [slot, expected] : { std::pair { (int) SettingsSlots::a, settingsA }, std::pair { (int) SettingsSlots::b, settingsB } })
    {
        HostRecorder host (*p.processor);
        p.processor->selectSlot (slot);
        EXPECT_EQ (p.processor->getActiveSlot(), slot);
        EXPECT_EQ (live (p), expected);
        EXPECT_EQ (host.begins.size(), (size_t) Parameter::count);
        EXPECT_EQ (std::set<int> (host.begins.begin(), host.begins.end()).size(), (size_t) Parameter::count);
        EXPECT_EQ (host.changesOutsideGestures, 0);
        EXPECT_TRUE (host.open.empty());
    }

    // Automation (or the window) writes into the active slot: B remembers it.
    p.parameter ("Mix").setValueNotifyingHost (0.75f);
    p.processor->selectSlot (SettingsSlots::a);
    HostRecorder host (*p.processor);
    p.processor->selectSlot (SettingsSlots::b);
    EXPECT_FLOAT_EQ (p.parameter ("Mix").getValue(), 0.75f);
}

TEST (SettingsSlots, SwitchingSetsBothGainsExactlyWhileTheGainLinkIsHeld)
{
    RecordingProcessor p;
    setUpBothSlots (p);
    p.processor->gainLink->enabled = true;
    p.processor->selectSlot (SettingsSlots::a);
    EXPECT_EQ (live (p), settingsA);
}

TEST (SettingsSlots, CopyMakesTheOtherSlotTheActiveOne)
{
    RecordingProcessor p;
    setUpBothSlots (p);
    p.processor->copyActiveSlotToOther();

    HostRecorder host (*p.processor);
    p.processor->selectSlot (SettingsSlots::a);
    EXPECT_EQ (live (p), settingsB);
    EXPECT_TRUE (host.begins.empty());
}

TEST (SettingsSlots, BothSlotsAndTheActiveOneSurviveSavingAndRestoring)
{
    for (const int active : { (int) SettingsSlots::a, (int) SettingsSlots::b })
    {
        RecordingProcessor first;
        setUpBothSlots (first);
        first.processor->selectSlot (active);
        const auto block = save (*first.processor);

        // The parameter entries are the active slot (what an older reader loads).
        const auto xml = juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
        const auto entries = xml.upToFirstOccurrenceOf ("<COMPARE", false, false);
        EXPECT_EQ (entries.contains ("<PARAM id=\"Mix\" value=\"0.300000011920929\"/>"), active == SettingsSlots::b) << xml;

        RecordingProcessor second;
        restore (*second.processor, block);
        EXPECT_EQ (second.processor->getActiveSlot(), active);
        EXPECT_EQ (live (second), active == SettingsSlots::b ? settingsB : settingsA);

        second.processor->selectSlot (active == SettingsSlots::b ? SettingsSlots::a : SettingsSlots::b);
        EXPECT_EQ (live (second), active == SettingsSlots::b ? settingsA : settingsB);

        // Saved again, it is the same state as the first instance's after the same switch.
        first.processor->selectSlot (second.processor->getActiveSlot());
        EXPECT_EQ (save (*second.processor), save (*first.processor));
    }
}

TEST (SettingsSlots, AStateSavedBy300LoadsWithBothSlotsItsValues)
{
    const auto old = stateSavedBy300();
    ASSERT_GT (old.getSize(), 9u);

    RecordingProcessor p;
    setUpBothSlots (p); // whatever the instance held before is gone
    restore (*p.processor, old);

    const auto loaded = live (p);
    EXPECT_EQ (p.processor->getActiveSlot(), SettingsSlots::a);
    EXPECT_FLOAT_EQ (p.parameter ("Attack").convertFrom0to1 (loaded[Parameter::attack]), 0.125f);
    EXPECT_FLOAT_EQ (p.parameter ("Ratio").convertFrom0to1 (loaded[Parameter::ratio]), 5.0f);

    HostRecorder host (*p.processor);
    p.processor->selectSlot (SettingsSlots::b);
    EXPECT_EQ (live (p), loaded);
    EXPECT_TRUE (host.begins.empty());
}

TEST (SettingsSlots, DamagedOrMissingSlotDataFallsBackToTheLiveValues)
{
    // Live values: Mix 0.5 (plain), Attack 0.25. The other slot's entries vary.
    const juce::String head = "<OK><PARAM id=\"Mix\" value=\"0.5\"/><PARAM id=\"Attack\" value=\"0.25\"/>";
    struct Case
    {
        const char* what;
        const char* compare;
        int active;
        float otherMix, otherAttack;
    };
    const Case cases[] = {
        { "no slot element", "<COMPARE active=\"B\"/>", SettingsSlots::b, 0.5f, 0.25f },
        { "slot named as the active one", "<COMPARE active=\"B\"><SLOT name=\"B\"><PARAM id=\"Mix\" value=\"0.1\"/></SLOT></COMPARE>",
          SettingsSlots::b, 0.5f, 0.25f },
        { "unknown active slot reads as A", "<COMPARE active=\"c\"><SLOT name=\"B\"><PARAM id=\"Mix\" value=\"0.1\"/></SLOT></COMPARE>",
          SettingsSlots::a, 0.1f, 0.25f },
        { "not numbers and NaN", "<COMPARE active=\"A\"><SLOT name=\"B\"><PARAM id=\"Mix\" value=\"nan\"/>"
                                 "<PARAM id=\"Attack\" value=\"soft\"/></SLOT></COMPARE>", SettingsSlots::a, 0.5f, 0.25f },
        { "no value, unknown IDs", "<COMPARE active=\"A\"><SLOT name=\"B\"><PARAM id=\"Mix\"/><PARAM id=\"Future\" value=\"2\"/>"
                                   "<PARAM value=\"0.9\"/></SLOT></COMPARE>", SettingsSlots::a, 0.5f, 0.25f },
        { "out of range is held at the ends", "<COMPARE active=\"A\"><SLOT name=\"B\"><PARAM id=\"Mix\" value=\"1e300\"/>"
                                              "<PARAM id=\"Attack\" value=\"-inf\"/></SLOT></COMPARE>", SettingsSlots::a, 1.0f, 0.0f },
        { "a second slot element is dropped", "<COMPARE active=\"A\"><SLOT name=\"B\"><PARAM id=\"Mix\" value=\"0.1\"/>"
                                              "</SLOT></COMPARE><COMPARE active=\"B\"/><COMPARE/>", SettingsSlots::a, 0.1f, 0.25f },
        { "slot nested elsewhere is not the slot", "<x><COMPARE active=\"A\"><SLOT name=\"B\"><PARAM id=\"Mix\" value=\"0.1\"/>"
                                                   "</SLOT></COMPARE></x>", SettingsSlots::a, 0.5f, 0.25f },
    };

    for (const auto& c : cases)
    {
        RecordingProcessor p;
        setUpBothSlots (p);
        restore (*p.processor, envelope (head + c.compare + "</OK>"));

        EXPECT_EQ (p.processor->getActiveSlot(), c.active) << c.what;
        EXPECT_FLOAT_EQ (p.parameter ("Mix").getValue(), 0.5f) << c.what;
        EXPECT_FLOAT_EQ (p.parameter ("Attack").getValue(), 0.25f) << c.what;
        EXPECT_FLOAT_EQ (p.processor->getStoredSlotValue (Parameter::mix), c.otherMix) << c.what;
        EXPECT_FLOAT_EQ (p.processor->getStoredSlotValue (Parameter::attack), c.otherAttack) << c.what;

        // A parameter the state does not mention keeps its value in both slots.
        EXPECT_FLOAT_EQ (p.processor->getStoredSlotValue (Parameter::release), settingsB[Parameter::release]) << c.what;

        // The slot element never leaks into the parameters' own tree: a save writes one.
        const auto saved = save (*p.processor);
        const auto xml = juce::parseXML (juce::String::fromUTF8 (static_cast<const char*> (saved.getData()) + 8, (int) saved.getSize() - 9));
        ASSERT_NE (xml, nullptr);
        int compares = 0;
        for (auto* child : xml->getChildIterator())
            compares += child->hasTagName ("COMPARE") ? 1 : 0;
        EXPECT_EQ (compares, 1) << c.what;

        // And that save restores to itself.
        restore (*p.processor, saved);
        EXPECT_EQ (save (*p.processor), saved) << c.what;
    }
}
