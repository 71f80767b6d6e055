// The engine against the plainly written model: the same output up to the order of
// floating-point sums, for every layout, rate and mode, through parameter changes.

#include "EngineHarness.h"
#include "PlainModel.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace QLM::Harness;
using QLM::Test::PlainModel;

namespace
{
// One test scenario. Both setting lists go to the engine and the model in list order: settings
// before prepareToPlay and reset, laterSettings once, between two blocks of the running signal.
// numInputs may exceed numOutputs; the surplus inputs are processed but not compared.
struct Case
{
    // Becomes part of the generated test name, so it must be unique in the table and hold only
    // letters, digits or underscores, as GoogleTest requires.
    const char* name;
    double rate;
    int numInputs, numOutputs;
    std::vector<Setting> settings;      // before the start
    std::vector<Setting> laterSettings; // delivered after the first second
};

std::vector<Case> cases()
{
    const std::vector<Setting> hot { { Parameter::inputGain, 0.9f }, { Parameter::outputGain, 0.5f }, { Parameter::attack, 0.8f }, { Parameter::release, 0.9f } };
    // Appends the extras to a copy of hot, so they are delivered after the shared settings and hot
    // itself stays unchanged for the next row.
    auto with = [&] (std::vector<Setting> extra)
    {
        auto s = hot;
        s.insert (s.end(), extra.begin(), extra.end());
        return s;
    };

    return {
        { "stereo44k", 44100, 2, 2, hot, { { Parameter::ratio, 4.0f }, { Parameter::autoFast, 1.0f }, { Parameter::sidechainHighpass, 0.6f } } },
        { "stereo48kUnlinked", 48000, 2, 2, with ({ { Parameter::link, 0.0f }, { Parameter::ratio, 5.0f } }), { { Parameter::mix, 0.4f }, { Parameter::meterMode, 2.0f } } },
        { "stereo96k", 96000, 2, 2, with ({ { Parameter::autoFast, 1.0f } }), { { Parameter::ratio, 2.0f }, { Parameter::power, 0.0f } } },
        { "stereo192k", 192000, 2, 2, hot, { { Parameter::ratio, 3.0f }, { Parameter::attack, 0.1f }, { Parameter::meterMode, 0.0f } } },
        { "mono44k", 44100, 1, 1, with ({ { Parameter::ratio, 3.0f } }), { { Parameter::externalSidechain, 1.0f }, { Parameter::autoFast, 1.0f } } },
        { "monoInStereoOut", 44100, 1, 2, hot, { { Parameter::externalSidechain, 1.0f } } },
        { "stereoKeyCopy", 44100, 2, 2, with ({ { Parameter::externalSidechain, 1.0f } }), { { Parameter::sidechainHighpass, 1.0f } } },
        { "stereoSidechain", 44100, 4, 2, with ({ { Parameter::externalSidechain, 1.0f }, { Parameter::ratio, 4.0f } }), { { Parameter::link, 0.0f } } },
        { "stereoSidechainOff", 96000, 4, 2, hot, { { Parameter::externalSidechain, 1.0f } } },
        { "stereoSidechain192k", 192000, 4, 2, with ({ { Parameter::externalSidechain, 1.0f } }), { { Parameter::sidechainHighpass, 0.7f } } },
        { "stereoMonoSidechain", 48000, 3, 2, with ({ { Parameter::externalSidechain, 1.0f } }), { { Parameter::externalSidechain, 0.0f } } },
        { "monoStereoSidechain", 44100, 3, 1, with ({ { Parameter::externalSidechain, 1.0f } }), { { Parameter::ratio, 1.0f } } },
    };
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case; a
// failing test then shows the name instead of raw bytes.
void PrintTo (const Case& c, std::ostream* os) { *os << c.name; }

/** Each case runs on the plain kernels and, where the machine has them, on the wide ones. */
class ModelEquivalence : public testing::TestWithParam<std::tuple<Case, bool>>
{
};
} // namespace

TEST_P (ModelEquivalence, MatchesThePlainModel)
{
    const auto& c = std::get<0> (GetParam());
    const bool wide = std::get<1> (GetParam());
    if (wide && ! QLM::DSP::hasWideVectors())
        GTEST_SKIP() << "this machine has no wide vectors";
    // Two seconds of signal, with the later settings due at the middle: at 44100 Hz, 88200 samples
    // and a split at 44100.
    const int length = (int) (2.0 * c.rate);
    const int split = (int) c.rate;

    Channels input;
    // Inputs beyond the compared channels get 1.5 instead of 0.6. With 4 inputs and 2 outputs
    // those are channels 2 and 3; a mono or plain stereo layout has none.
    for (int i = 0; i < c.numInputs; ++i)
        input.push_back (programme (c.rate, length, (unsigned) i + 1, i >= std::min (c.numInputs, c.numOutputs) ? 1.5 : 0.6));

    auto engine = makeEngine (c.rate, c.numInputs, c.numOutputs);
    engine->setWideKernels (wide);
    // Stops the test if the engine did not take the requested kernels, since a pass would then say
    // nothing about them.
    ASSERT_EQ (engine->usesWideKernels(), wide);
    PlainModel model (c.rate, c.numInputs, c.numOutputs);
    for (const auto& s : c.settings)
    {
        engine->parameterChanged (s.index, s.value);
        model.parameterChanged (s.index, s.value);
    }
    engine->prepareToPlay (c.rate, 512, layoutFor (c.numInputs, c.numOutputs));
    model.reset();

    Channels expected = input;
    Channels actual = input;
    // The frame's buffer has as many channels as the wider side.
    actual.resize ((size_t) std::max (c.numInputs, c.numOutputs), std::vector<double> ((size_t) length, 0.0));
    std::vector<double*> pointers (actual.size());
    double largestDifference = 0.0, largestValue = 0.0, largestNeedleDifference = 0.0, largestReduction = 0.0;

    // Blocks of irregular length, parameters changing between them.
    for (int start = 0, block = 1; start < length; start += block, block = block * 7 % 997 + 1)
    {
        // Block lengths run 1, 8, 57, 400, 807, 665 and so on, staying within 1 to 997, so the
        // loop always advances. Some exceed the 512 given to prepareToPlay. The last block is cut
        // to end at length.
        const int n = std::min (block, length - start);
        // Blocks follow each other without gaps, so exactly one contains split. The settings
        // arrive before that whole block is processed, which can be some samples ahead of split
        // itself.
        if (start <= split && split < start + n)
            for (const auto& s : c.laterSettings)
            {
                engine->parameterChanged (s.index, s.value);
                model.parameterChanged (s.index, s.value);
            }

        Channels piece;
        for (auto& channel : expected)
            piece.emplace_back (channel.begin() + start, channel.begin() + start + n);
        model.process (piece, n);

        for (size_t i = 0; i < actual.size(); ++i)
            pointers[i] = actual[i].data() + start;
        // Input and output pointers are the same, so the engine works in place; the model gets its
        // own copy in piece and cannot be affected.
        engine->processDouble (n, pointers.data(), pointers.data());

        for (size_t i = 0; i < (size_t) std::min (c.numInputs, c.numOutputs); ++i)
            for (int s = 0; s < n; ++s)
            {
                const double e = piece[i][(size_t) s], a = actual[i][(size_t) (start + s)];
                largestDifference = std::max (largestDifference, std::fabs (e - a));
                largestValue = std::max (largestValue, std::fabs (e));
            }

        // A mono input plays on every output.
        for (int o = c.numInputs; o < c.numOutputs && c.numInputs == 1; ++o)
            for (int s = 0; s < n; ++s)
                ASSERT_EQ (actual[(size_t) o][(size_t) (start + s)], actual[0][(size_t) (start + s)]);

        largestNeedleDifference = std::max (largestNeedleDifference, std::fabs (engine->getNeedle() - model.needle));
        // The subtraction is done in float before widening, and a model with power off is expected
        // to read 0. A minGainRatio of 0.75 gives 0.25.
        const double hostMeter = model.powerOn ? (double) (1.0f - (float) model.minGainRatio) : 0.0;
        ASSERT_NEAR (engine->getHostMeterValue (0), hostMeter, 1e-6);
        largestReduction = std::max (largestReduction, hostMeter);
    }

    // These two checks keep silence or an idle detector from passing as agreement: some block must
    // have brought minGainRatio below about 0.8.
    EXPECT_GT (largestValue, 0.1);
    EXPECT_GT (largestReduction, 0.2); // the detector really worked
    // The tolerance scales with the loudest expected sample: a peak of 0.5 allows a difference of
    // 5e-13.
    EXPECT_LE (largestDifference, 1e-12 * largestValue) << "largest difference " << largestDifference;
    EXPECT_LE (largestNeedleDifference, 1e-12);
}

// Combine pairs each of the 12 cases with both kernel choices, giving 24 tests with names such as
// stereo44kPlain and stereo44kWide.
INSTANTIATE_TEST_SUITE_P (Layouts, ModelEquivalence, testing::Combine (testing::ValuesIn (cases()), testing::Bool()),
                          [] (const testing::TestParamInfo<std::tuple<Case, bool>>& param)
                          { return std::string (std::get<0> (param.param).name) + (std::get<1> (param.param) ? "Wide" : "Plain"); });
