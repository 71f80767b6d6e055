/*
 * Checks how parameter values in 0..1 become display text and how typed text becomes values again.
 * Most tests pass rows of input and expected result to two helpers, which take the conversion rule
 * as a function pointer, so the same loops serve gain, time, cutoff and mix. The last test asks a
 * real processor's parameters instead, which adds the framework's own handling to the rule.
 */
#include "product/PlovexParameterText.h"
#include "product/PlovexParameters.h"
#include "product/PlovexProcessor.h"
#include "engine/PlovexTables.h"

#include <gtest/gtest.h>

using namespace QLM::Plovex;

namespace
{
struct ValueText
{
    float value;
    const char* text;
};

struct TextValue
{
    const char* text;
    float value;
};

using ToText = juce::String (*) (float, int);
using ToValue = float (*) (const juce::String&);

// The length argument of 1024 is far above the length of the expected texts, so a cut such as
// "-24." comes from the rule itself.
void expectTexts (ToText toText, std::initializer_list<ValueText> cases)
{
    for (const auto& c : cases)
        EXPECT_EQ (toText (c.value, 1024), juce::String (c.text)) << "value " << c.value;
}

void expectValues (ToValue toValue, std::initializer_list<TextValue> cases)
{
    for (const auto& c : cases)
        EXPECT_NEAR (toValue (c.text), c.value, 1.0e-6) << "text \"" << c.text << "\"";
}
} // namespace

TEST (ParameterText, FixedPointForm)
{
    // The first argument counts units of the last decimal place: -240.3 rounds to -240, reads
    // "-24.0" and is cut to four characters.
    EXPECT_EQ (fixedPointText (-240.3, 1, 4), "-24.");
    EXPECT_EQ (fixedPointText (5.0, 1, 4), "0.5");
    EXPECT_EQ (fixedPointText (-5.0, 2, 8), "-0.05");
    EXPECT_EQ (fixedPointText (2.5, 0, 8), "3") << "halves round away from zero";
    EXPECT_EQ (fixedPointText (-2.5, 0, 8), "-3");
    EXPECT_EQ (fixedPointText (400.0, 2, 2), "4.");
}

TEST (ParameterText, GainShowsTheTaperInDecibels)
{
    // The taper has nine straight segments: 0.9 lies at 8.1, a tenth of the way from -6 to 0 dB,
    // so -5.4.
    expectTexts (gainToText, { { 1.0f, "0.0" }, { 0.9f, "-5.4" }, { 0.555f, "-24." }, { 0.5f, "-27." },
                               { 0.1f, "-57." }, { 0.0f, "-144" }, { -3.0f, "-144" }, { 7.0f, "0.0" },
                               { 1.0f / 9.0f, "-48." } });
}

TEST (ParameterText, TypedGainFollowsTheInverseTaper)
{
    // -96 is halfway along the first segment, from -144 to -48, hence 0.5 / 9.
    expectValues (textToGain, { { "-200", 0.0f }, { "-144", 0.0f }, { "-96", 0.0555556f }, { "-48", 1.0f / 9.0f },
                                { "-27", 0.5f }, { "-24.03", 0.555f }, { "-6", 0.888889f }, { "-3 dB", 0.944444f },
                                { "0", 1.0f }, { "12", 1.0f }, { "garbage", 1.0f } });
}

TEST (ParameterText, TimeShowsOneDigitAndAPoint)
{
    // The scale is 1 + 6 * value, rounded before the cut: 0.333333 gives 2.999998 and still shows
    // "3.".
    expectTexts (timeToText, { { 0.0f, "1." }, { 0.5f, "4." }, { 0.555f, "4." }, { 1.0f, "7." }, { 0.333333f, "3." } });

    for (int i = 0; i <= 100; ++i)
        EXPECT_EQ (timeToText ((float) i / 100.0f, 0).length(), 2);
}

TEST (ParameterText, TypedTime)
{
    expectValues (textToTime, { { "4", 0.5f }, { "1", 0.0f }, { "7", 1.0f }, { "2.5", 0.25f } });
}

TEST (ParameterText, CutoffShowsHertz)
{
    // Six segments here: 0.625 lies at 3.75, three quarters of the way from 125 to 250 Hz, and
    // 218.75 is cut to "218.".
    expectTexts (cutoffToText, { { 0.0f, "7.5" }, { 1.0f / 6.0f, "40.0" }, { 0.5f, "125." },
                                 { 0.9f, "700." }, { 1.0f, "1000" }, { 0.625f, "218." } });
}

TEST (ParameterText, TypedCutoffFollowsTheInverseTaper)
{
    expectValues (textToCutoff, { { "5", 0.0f }, { "7.5", 0.0f }, { "40", 1.0f / 6.0f }, { "125", 0.5f },
                                  { "218.75", 0.625f }, { "700", 0.9f }, { "1000", 1.0f }, { "20000", 1.0f } });
}

TEST (ParameterText, MixShowsPercent)
{
    expectTexts (mixToText, { { 1.0f, "100." }, { 0.5f, "50.0" }, { 0.15f, "15.0" }, { 0.05f, "5.0" }, { 0.0f, "0.0" } });
    expectValues (textToMix, { { "50", 0.5f }, { "100", 1.0f }, { "15", 0.15f } });
}

TEST (ParameterText, TypedDecibelsGiveBackTheKnobValue)
{
    // The four-character display cuts decimals, so round-trip the full decibel value.
    for (int i = 0; i <= 90; ++i)
    {
        const float value = (float) i / 90.0f;
        const double x = 9.0 * value;
        const int k = (int) x;
        // At value 1, k is 9: the min keeps the upper index at 9 instead of 10, and x - k is 0, so
        // the last entry comes out unchanged.
        const double dB = LOGTAPER[k] + (LOGTAPER[std::min (k, 8) + 1] - LOGTAPER[k]) * (x - k);
        EXPECT_NEAR (textToGain (juce::String (dB, 6)), value, 2.0e-6) << dB << " dB";
    }
}

TEST (ParameterText, TypedNonNumbersNeverGiveANonFiniteValue)
{
    // What a host's value field does with the text: the parameter's own rule, then the
    // framework's clamp, which lets NaN through. "nan" falls to the top of each scale,
    // as the gain and cutoff rules' "anything else" row has it; infinities end at the
    // end they point to.
    QLM::PlovexProcessor processor;
    const TextValue cases[] = { { "nan", 1.0f }, { "inf", 1.0f }, { "-inf", 0.0f }, { "1e999", 1.0f }, { "-1e999", 0.0f } };

    namespace Parameter = QLM::Plovex::Parameter;

    for (int index = Parameter::inputGain; index <= Parameter::mix; ++index) // the continuous ones
    {
        const char* id = Parameter::IDS[index];
        auto* parameter = processor.parameterState.getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;

        for (const auto& c : cases)
        {
            const float value = parameter->getValueForText (c.text);
            EXPECT_TRUE (std::isfinite (value)) << id << " \"" << c.text << "\"";
            EXPECT_EQ (value, c.value) << id << " \"" << c.text << "\"";
        }
    }

    // Called directly, without the parameter and its clamp, to show that these rules themselves
    // turn NaN into 1.
    for (const auto rule : { textToGain, textToCutoff })
        EXPECT_EQ (rule ("nan"), 1.0f);
}
