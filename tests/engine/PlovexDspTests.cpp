// The engine's behaviour at its edges: latency, gain structure, switches, meters,
// layouts, preparation and bad input.

#include "EngineHarness.h"

#include "dsp/FilterDesign.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <limits>

using namespace QLM;
using namespace QLM::Harness;

namespace
{
// Two rates for each oversampling factor: 4, 2 and 1.
const double rates[] = { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 };

/** Ratio 1:1 and both gains at 0 dB: the gain stages stay linear and neutral. */
const std::vector<Setting> neutral { { Parameter::ratio, 0.0f }, { Parameter::inputGain, 1.0f }, { Parameter::outputGain, 1.0f } };

// Stops at the first NaN or infinity. Channels without samples count as finite, so a caller must
// make sure that there is output to inspect.
bool allFinite (const Channels& c)
{
    for (const auto& channel : c)
        for (const double x : channel)
            if (! std::isfinite (x))
                return false;
    return true;
}
} // namespace

TEST (PlovexDsp, LatencyIsThirtyTwoAtEveryRate)
{
    PlovexDsp engine;
    // Asked before the first preparation too: the latency does not depend on the engine having a
    // rate yet.
    EXPECT_EQ (engine.latency, 32);
    for (const double rate : rates)
    {
        engine.prepareToPlay (rate, 256, { 2, 0, 2 });
        EXPECT_EQ (engine.latency, 32) << rate;
    }
}

TEST (PlovexDsp, OversamplingFactorByRate)
{
    // 50000 and 100000 Hz sit on the edges and already take the lower factor, while 44100 Hz still
    // gets 4.
    const struct
    {
        double rate;
        int factor;
    } cases[] = { { 44100, 4 }, { 50000, 2 }, { 96000, 2 }, { 100000, 1 }, { 192000, 1 } };

    for (const auto& c : cases)
        EXPECT_EQ (makeEngine (c.rate, 2, 2)->getOversampling(), c.factor) << c.rate;
}

TEST (PlovexDsp, ImpulseArrivesThirtyTwoSamplesLater)
{
    for (const double rate : rates)
    {
        const int length = 256;
        Channels silence { std::vector<double> ((size_t) length, 0.0) };
        Channels impulse = silence;
        // Kept small so that the waveshaper stays close to linear and the difference from the
        // silent run is close to a plain impulse response.
        impulse[0][0] = 0.01;

        // Two engines with equal settings, because rendering changes an engine's state. Whatever
        // the model produces without input appears in both outputs and cancels in the subtraction.
        auto a = makeEngine (rate, 1, 1, neutral);
        auto b = makeEngine (rate, 1, 1, neutral);
        const auto withImpulse = render (*a, impulse);
        const auto alone = render (*b, silence); // the waveshaper's DC term starts up on its own

        double peak = 0.0, early = 0.0;
        for (size_t n = 0; n < (size_t) length; ++n)
        {
            const double response = std::fabs (withImpulse[0][n] - alone[0][n]);
            peak = std::max (peak, response);
            if (n < 32)
                early = std::max (early, response);
        }
        const double arrival = std::fabs (withImpulse[0][32] - alone[0][32]);

        // The main lobe arrives at sample 32; before it only the oversampling filters'
        // small linear-phase ringing (none at all without oversampling). At 1x the
        // amplifier filter's 29.5 kHz low-pass lets the peak itself trail by a sample.
        EXPECT_GT (arrival, 0.7 * peak) << rate;
        EXPECT_LT (early, 0.2 * arrival) << rate;
        if (rate >= 100000.0)
        {
            // Without oversampling filters there is nothing to ring ahead of the impulse, so the
            // bound drops from a fifth of the arrival to rounding level.
            EXPECT_LT (early, 1e-12 * arrival) << rate;
        }
        else
        {
            // peak is the maximum over the whole response, so equality means that no sample
            // exceeds the one at 32.
            EXPECT_EQ (arrival, peak) << rate;
        }
    }
}

TEST (PlovexDsp, ChainGainAtDefaults)
{
    // Defaults: both gains -24.03 dB, ratio 4:1 (idle at this level). The chain's gain is
    // 0.974 once the amplifier filter's own response is divided out.
    const struct
    {
        // plainGain is the expected gain with the amplifier filter left in. 0.0 marks a case where
        // that second check is skipped.
        double rate, frequency, plainGain;
    } cases[] = { { 44100, 1000, 0.0 }, { 44100, 5000, 0.964 }, { 48000, 3000, 0.0 }, { 96000, 2000, 0.0 },
                  { 192000, 1500, 0.0 } };

    for (const auto& c : cases)
    {
        auto engine = makeEngine (c.rate, 1, 1);
        const int length = (int) c.rate;
        const auto out = render (*engine, { sine (c.frequency, 0.1, c.rate, length) });
        EXPECT_EQ (engine->getHostMeterValue (0), 0.0); // no gain reduction

        // Measure over whole periods after everything has settled, aligned to the latency.
        const auto start = (size_t) (length / 2);
        // A whole number of periods, so that the sine's amplitude is measured without leakage from
        // a cut period. At 44100 Hz and 1000 Hz this is 400 periods of 44.1 samples, or 17640
        // samples, which fits in the second half of the one-second render.
        const auto span = (size_t) (std::floor (0.4 * c.frequency) * c.rate / c.frequency);
        // Dropping the first 32 samples lines the output up with the input's sample numbers.
        std::vector<double> aligned (out[0].begin() + 32, out[0].end());
        const double gain = amplitudeAt (aligned, start, span, c.frequency, c.rate) / 0.1;

        const double fsOS = c.rate * engine->getOversampling();
        // The amplifier filter runs at the oversampled rate, so its response is evaluated there;
        // dividing by it leaves the frequency-independent part of the gain.
        const double filter = DSP::magnitudeAt (engine->getAmplifierFilter(), c.frequency, fsOS);
        EXPECT_NEAR (gain / filter, 0.974, 0.0015) << c.frequency << " Hz at " << c.rate;
        if (c.plainGain > 0.0)
        {
            EXPECT_NEAR (gain, c.plainGain, 0.0015) << c.frequency << " Hz at " << c.rate;
        }
    }
}

TEST (PlovexDsp, PowerOffAndMixZeroGiveTheInputDelayedByThirtyTwo)
{
    // Two separate ways to the dry signal: the power fade at the very end of the chain and the mix
    // before it. Input gain at full and, in the second case, the highest ratio keep the wet path
    // busy, so a leak from it would show.
    const std::vector<Setting> settings[] = { { { Parameter::power, 0.0f }, { Parameter::inputGain, 1.0f } },
                                                        { { Parameter::mix, 0.0f }, { Parameter::inputGain, 1.0f }, { Parameter::ratio, 5.0f } } };

    for (const double rate : { 44100.0, 96000.0, 192000.0 })
        for (const auto& s : settings)
        {
            auto engine = makeEngine (rate, 2, 2, s);
            const int length = 4096;
            const Channels in { programme (rate, length, 1, 1.0), programme (rate, length, 2, 1.0) };
            const auto out = render (*engine, in, 333);

            // Compared exactly. A crossfade of the form dry + (wet - dry) * 0 returns the dry
            // value itself as long as the wet one is finite, so no tolerance is needed.
            for (size_t c = 0; c < 2; ++c)
                for (size_t n = 0; n < (size_t) length; ++n)
                    ASSERT_EQ (out[c][n], n < 32 ? 0.0 : in[c][n - 32]) << "channel " << c << " sample " << n;
        }

    // With Mix 0 the detector still runs and the meters move.
    auto engine = makeEngine (44100, 2, 2, { { Parameter::mix, 0.0f }, { Parameter::inputGain, 1.0f }, { Parameter::ratio, 5.0f } });
    render (*engine, { sine (1000, 0.5, 44100, 4410), sine (1000, 0.5, 44100, 4410) });
    EXPECT_GT (engine->getHostMeterValue (0), 0.3);
    // The gain-reduction needle rests at 0.7, so a reading below 0.69 means it has left its rest
    // position.
    EXPECT_LT (engine->getMeterValue (0), 0.69);
}

TEST (PlovexDsp, PowerOffGlidesToTheDryPathInFiftyMilliseconds)
{
    auto engine = makeEngine (48000, 1, 1, { { Parameter::inputGain, 1.0f } });
    engine->parameterChanged (Parameter::power, 0.0f);
    render (*engine, { std::vector<double> (2400, 0.0) }); // 50 ms
    // 2400 samples at 48000 Hz are one time constant, so the fade from 1 to 0 has reached about
    // 0.368. A change that took effect at once would read 0 here.
    EXPECT_NEAR (engine->getSmoothed (PlovexDsp::powerFade), std::exp (-1.0), 1e-4);
    EXPECT_EQ (engine->getTarget (PlovexDsp::powerFade), 0.0);
}

TEST (PlovexDsp, NoGainReductionAtRatioOneOrWithLinkedInvertedChannels)
{
    const double rate = 44100.0;
    const int length = 22050;
    const auto loud = sine (200, 1.0, rate, length);
    // With the link on, the detector receives the mean of both channels, and x and -x average to
    // exactly 0 however loud they are.
    auto inverted = loud;
    for (auto& x : inverted)
        x = -x;

    struct Case
    {
        const char* name;
        std::vector<Setting> settings;
        bool reduces;
    };
    // The third case differs from the second in the link setting alone. It shows that the signal
    // is loud enough to compress, so the zeros in the second case come from the cancellation.
    const Case cases[] = {
        { "ratio 1:1", { { Parameter::ratio, 0.0f }, { Parameter::inputGain, 1.0f }, { Parameter::autoFast, 1.0f } }, false },
        { "linked, inverted", { { Parameter::ratio, 5.0f }, { Parameter::inputGain, 1.0f }, { Parameter::link, 1.0f } }, false },
        { "unlinked, inverted", { { Parameter::ratio, 5.0f }, { Parameter::inputGain, 1.0f }, { Parameter::link, 0.0f } }, true },
    };

    for (const auto& c : cases)
    {
        auto engine = makeEngine (rate, 2, 2, c.settings);
        double largest = 0.0;
        Channels in { loud, inverted };
        // 50 pieces of 441 samples, or 10 ms each, through one engine. The meter is read after
        // every piece, so that a reduction which has released again by the end is still caught.
        for (int start = 0; start < length; start += 441)
        {
            Channels piece { { in[0].begin() + start, in[0].begin() + start + 441 },
                             { in[1].begin() + start, in[1].begin() + start + 441 } };
            render (*engine, piece, 441);
            largest = std::max (largest, engine->getHostMeterValue (0));
        }

        if (c.reduces)
        {
            EXPECT_GT (largest, 0.5) << c.name;
        }
        else
        {
            // Exact zeros: negating a sample loses no precision, so the linked sum leaves no
            // rounding residue, and at ratio 1:1 the detector signal is multiplied by a send of 0.
            EXPECT_EQ (largest, 0.0) << c.name;
            EXPECT_EQ (engine->getControlVoltage (0), 0.0) << c.name;
            EXPECT_FLOAT_EQ ((float) engine->getMeterValue (0), 0.7f) << c.name; // needle at rest in GR mode
        }
    }
}

TEST (PlovexDsp, AutoFastVoltageDecaysOverTwoPointTwoSeconds)
{
    const double rate = 48000.0;
    auto engine = makeEngine (rate, 1, 1, { { Parameter::autoFast, 1.0f }, { Parameter::ratio, 5.0f }, { Parameter::inputGain, 1.0f }, { Parameter::release, 1.0f } });
    render (*engine, { sine (500, 1.0, rate, (int) rate) });
    // Without this pause the high-pass would still be ringing from the end of the sine and could
    // charge the voltages during the measured second, which would spoil the pure decay.
    render (*engine, { std::vector<double> ((size_t) (rate / 10), 0.0) }); // the key high-pass settles

    const double autoBefore = engine->getAutoControlVoltage (0);
    const double mainBefore = engine->getControlVoltage (0);
    // Both voltages are divisors below, so they must have been charged first.
    ASSERT_GT (autoBefore, 0.1);
    ASSERT_GT (mainBefore, 0.0);

    render (*engine, { std::vector<double> ((size_t) rate, 0.0) }); // one second of silence

    // The auto voltage keeps exp(-1 / 2.2) of itself; the main one follows the release (94.5 ms).
    EXPECT_NEAR (engine->getAutoControlVoltage (0) / autoBefore, std::exp (-1.0 / 2.2), 1e-6);
    // exp(-1 / 0.0945) is about 2.5e-5, so the tolerance of 2e-5 mostly ensures that the main
    // voltage has nearly gone, while the auto voltage still keeps about 63 percent.
    EXPECT_NEAR (engine->getControlVoltage (0) / mainBefore, std::exp (-1.0 / 0.0945), 2e-5);
    EXPECT_GT (engine->getHostMeterValue (0), 0.05); // still visibly compressing

    // Switching auto-fast off (after its glide) forces the auto voltage to zero.
    engine->parameterChanged (Parameter::autoFast, 0.0f);
    // One second is twenty glide time constants, so the auto release rate has come very close to
    // 1, where the voltage is emptied within a step.
    render (*engine, { std::vector<double> ((size_t) rate, 0.0) });
    EXPECT_LT (engine->getAutoControlVoltage (0), 1e-12);
}

TEST (PlovexDsp, OutputFilterCornerLiesAtItsDesignFrequencyOverTheFactor)
{
    // Designed at 3.53 Hz for the oversampled rate, run once per base-rate sample.
    for (const double rate : rates)
    {
        auto engine = makeEngine (rate, 2, 2);
        const double corner = 3.53 / engine->getOversampling();
        // A digital filter's coefficients depend on the ratio of corner to sample rate, so 3.53 Hz
        // designed at four times the rate is the same filter as 0.8825 Hz at the base rate. The
        // response is therefore evaluated at the base rate and must be 3 dB down there.
        EXPECT_NEAR (DSP::magnitudeAt (engine->getOutputFilter(), corner, rate), 1.0 / std::sqrt (2.0), 1e-9) << rate;
    }
    EXPECT_NEAR (3.53 / makeEngine (48000, 2, 2)->getOversampling(), 0.8825, 1e-12);
}

TEST (PlovexDsp, SidechainHighPassDesignsAtTheOversampledRate)
{
    const struct
    {
        double rate, value, hertz;
    } cases[] = { { 44100, 1.0, 1000 }, { 192000, 1.0, 1000 }, { 48000, 0.0, 7.5 }, { 48000, 0.25, 60 },
                  { 96000, 0.5, 125 } };

    for (const auto& c : cases)
    {
        auto engine = makeEngine (c.rate, 2, 2, { { Parameter::sidechainHighpass, (float) c.value } });
        // The expected filter is designed here with the same function at the oversampled rate. An
        // engine that designed at the base rate would miss these figures wherever the factor is
        // above 1.
        const auto expected = DSP::firstOrderHighPass (c.hertz, c.rate * engine->getOversampling());
        // Read from the smoothed values, without any rendering: settings passed to makeEngine are
        // already in force.
        EXPECT_DOUBLE_EQ (engine->getSmoothed (PlovexDsp::keyHighPassB0), expected.b0);
        EXPECT_DOUBLE_EQ (engine->getSmoothed (PlovexDsp::keyHighPassA1), expected.a1);
        // The filter is first order, so both second-order coefficients stay at exactly 0.
        EXPECT_EQ (engine->getSmoothed (PlovexDsp::keyHighPassB2), 0.0);
        EXPECT_EQ (engine->getSmoothed (PlovexDsp::keyHighPassA2), 0.0);
    }
}

TEST (PlovexDsp, SwitchThresholds)
{
    auto engine = makeEngine (48000, 2, 2);
    // The value 0.5 falls on different sides: link counts it as on, while power and external
    // sidechain count it as off.
    engine->parameterChanged (Parameter::link, 0.5f);
    engine->parameterChanged (Parameter::power, 0.5f);
    engine->parameterChanged (Parameter::externalSidechain, 0.5f);
    EXPECT_EQ (engine->getTarget (PlovexDsp::linkAmount), 1.0);
    EXPECT_EQ (engine->getTarget (PlovexDsp::powerFade), 0.0);
    EXPECT_EQ (engine->getTarget (PlovexDsp::keyAmount), 0.0);

    // Taken before auto-fast is switched, to show below that the switch leaves the main attack and
    // release alone.
    const double attackBefore = engine->getTarget (PlovexDsp::attackRate);
    const double releaseBefore = engine->getTarget (PlovexDsp::releaseRate);
    engine->parameterChanged (Parameter::autoFast, 0.5f); // off
    EXPECT_EQ (engine->getTarget (PlovexDsp::autoAttackRate), 0.0);
    engine->parameterChanged (Parameter::autoFast, 1.0f);
    EXPECT_GT (engine->getTarget (PlovexDsp::autoAttackRate), 0.0);
    // Once auto-fast is on, the 2.2 s release makes the rate at 192000 steps per second about
    // 2.4e-6. While it is off the rate is 1, so the bound tells the two states apart clearly.
    EXPECT_LT (engine->getTarget (PlovexDsp::autoReleaseRate), 1e-5);
    EXPECT_EQ (engine->getTarget (PlovexDsp::attackRate), attackBefore);
    EXPECT_EQ (engine->getTarget (PlovexDsp::releaseRate), releaseBefore);

    engine->parameterChanged (Parameter::inputGain, 0.0f);
    // Knob 0 must mute exactly and not merely give a very small gain.
    EXPECT_EQ (engine->getTarget (PlovexDsp::inputLevel), 0.0);
    engine->parameterChanged (Parameter::ratio, 4.9f); // truncated: 20:1
    EXPECT_NEAR (engine->getTarget (PlovexDsp::ratioSend), 0.25394575143687975, 1e-15);
    engine->parameterChanged (42, 1.0f); // ignored
    engine->parameterChanged (-1, 1.0f);
}

TEST (PlovexDsp, NewRateRestoresDefaultsTakesTheFirstValuesAtOnceThenGlides)
{
    // Three settings away from their defaults, each of which is checked for its default after the
    // new rate.
    auto engine = makeEngine (44100, 2, 2, { { Parameter::inputGain, 1.0f }, { Parameter::ratio, 0.0f }, { Parameter::mix, 0.3f } });
    engine->prepareToPlay (96000, 512, { 2, 0, 2 });
    // The default input gain of -24.03 dB; the next line expects the send of ratio 1, the default.
    // Both are read from the smoothed values, so the defaults must be in force without a glide.
    EXPECT_NEAR (engine->getSmoothed (PlovexDsp::inputLevel), 0.06287818820782809, 1e-15);
    EXPECT_NEAR (engine->getSmoothed (PlovexDsp::ratioSend), 0.09507818663645744, 1e-15);
    EXPECT_EQ (engine->getSmoothed (PlovexDsp::wetAmount), 1.0);

    // What the frame re-sends before the first block is in force from its first sample...
    engine->parameterChanged (Parameter::mix, 0.0f);
    engine->parameterChanged (Parameter::inputGain, 1.0f);
    // A single sample is enough: the values must already be complete when it is processed. One
    // glide step at this rate would have covered only about 0.02 percent of the way.
    render (*engine, { std::vector<double> (1, 0.0), std::vector<double> (1, 0.0) });
    EXPECT_EQ (engine->getSmoothed (PlovexDsp::wetAmount), 0.0);
    EXPECT_EQ (engine->getSmoothed (PlovexDsp::inputLevel), 1.0);

    // ... and later changes glide with the 50 ms time constant.
    engine->parameterChanged (Parameter::mix, 1.0f);
    render (*engine, { std::vector<double> (4800, 0.0), std::vector<double> (4800, 0.0) }); // 50 ms
    EXPECT_NEAR (engine->getSmoothed (PlovexDsp::wetAmount), 1.0 - std::exp (-1.0), 1e-4);
}

TEST (PlovexDsp, RepeatedPreparationStartsFromSilence)
{
    // Including the key copies' amplifier state: external key on without a sidechain bus.
    const std::vector<Setting> settings[] = { { { Parameter::inputGain, 0.9f }, { Parameter::ratio, 4.0f } },
                                                        { { Parameter::inputGain, 0.9f }, { Parameter::externalSidechain, 1.0f } } };

    for (const auto& s : settings)
        for (const int inputs : { 2, 4 })
        {
            const double rate = 48000.0;
            Channels in;
            for (int c = 0; c < inputs; ++c)
                in.push_back (programme (rate, 9600, (unsigned) c + 3));

            auto used = makeEngine (rate, inputs, 2, s);
            render (*used, in);
            // The settings are not sent again. Equal output below therefore also shows that
            // preparing at the same rate keeps the parameter values, whereas a new rate restores
            // the defaults.
            used->prepareToPlay (rate, 512, layoutFor (inputs, 2));

            auto fresh = makeEngine (rate, inputs, 2, s);
            const auto a = render (*used, in);
            const auto b = render (*fresh, in);
            // Whole channels are compared exactly, so any filter state, voltage or delay content
            // left from the first run makes the test fail.
            EXPECT_EQ (a, b) << inputs << " inputs";
            EXPECT_EQ (used->getMeterValue (0), fresh->getMeterValue (0));
        }
}

TEST (PlovexDsp, NeedleRestsAtGainReductionZeroAndMovesLikeAVuMeter)
{
    const double rate = 48000.0;
    EXPECT_FLOAT_EQ ((float) makeEngine (rate, 2, 2)->getMeterValue (0), 0.7f); // GR mode rests at 0.7
    EXPECT_EQ (makeEngine (rate, 2, 2, { { Parameter::meterMode, 0.0f } })->getMeterValue (0), 0.0);

    // A step into the "In" meter: 0.1 constant reads 0.1 * 5.0119 at the end.
    auto engine = makeEngine (rate, 1, 1, { { Parameter::meterMode, 0.0f } });
    const double target = 0.1 * 5.011872336;
    double largest = 0.0;
    // -1 means not reached yet. If a level is never reached, the time works out slightly negative
    // and fails the check below.
    int at63 = -1, at99 = -1;
    std::vector<double> one (1, 0.1);

    for (int n = 0; n < (int) rate * 2; ++n)
    {
        // One sample per call, so that the crossing times are resolved to a single sample.
        render (*engine, { one }, 1);
        const double y = engine->getNeedle();
        largest = std::max (largest, y);
        if (at63 < 0 && y >= 0.63 * target)
            at63 = n;
        if (at99 < 0 && y >= 0.99 * target)
            at99 = n;
    }

    EXPECT_NEAR (at63 / rate, 0.185, 0.005);
    EXPECT_NEAR (at99 / rate, 0.650, 0.010);
    EXPECT_LE (largest, target * (1.0 + 1e-9)); // no overshoot
    // The needle comes to rest on the target itself, since the input is constant and the low-pass
    // has unity gain at DC.
    EXPECT_FLOAT_EQ ((float) engine->getMeterValue (0), (float) target);

    // Full scale in "In" mode: the reading passes 1 and the query clamps it.
    auto loud = makeEngine (rate, 1, 1, { { Parameter::meterMode, 0.0f } });
    // The scaled input is about 5.01, far beyond the end of the dial. getNeedle returns the raw
    // reading, getMeterValue the clamped one.
    render (*loud, { std::vector<double> ((size_t) rate, 1.0) });
    EXPECT_GT (loud->getNeedle(), 1.0);
    EXPECT_EQ (loud->getMeterValue (0), 1.0);
}

TEST (PlovexDsp, MetersReadZeroWithPowerOffOrAnotherIndex)
{
    auto engine = makeEngine (44100, 2, 2, { { Parameter::power, 0.0f }, { Parameter::inputGain, 1.0f }, { Parameter::ratio, 5.0f } });
    render (*engine, { sine (300, 1.0, 44100, 8820), sine (300, 1.0, 44100, 8820) });
    EXPECT_EQ (engine->getMeterValue (0), 0.0);
    EXPECT_EQ (engine->getHostMeterValue (0), 0.0);
    // The zeros above thus come from the power switch in the meter queries and not from an idle
    // detector.
    EXPECT_GT (engine->getControlVoltage (0), 0.1); // the model kept running

    engine->parameterChanged (Parameter::power, 1.0f);
    // Nothing is rendered after the switch, so the reading depends on the current power state and
    // the reduction that the model already holds.
    EXPECT_GT (engine->getHostMeterValue (0), 0.0);
    EXPECT_LE (engine->getHostMeterValue (0), 1.0);
    EXPECT_EQ (engine->getHostMeterValue (1), 0.0);
    EXPECT_EQ (engine->getMeterValue (1), 0.0);
}

TEST (PlovexDsp, FloatAndDoublePathsAgree)
{
    for (const int inputs : { 1, 2, 4 })
    {
        const int outputs = std::min (inputs, 2);
        const double rate = 44100.0;
        const std::vector<Setting> s = { { Parameter::inputGain, 0.8f }, { Parameter::externalSidechain, 1.0f }, { Parameter::ratio, 3.0f } };
        auto a = makeEngine (rate, inputs, outputs, s);
        auto b = makeEngine (rate, inputs, outputs, s);

        const int length = 8192;
        std::vector<std::vector<float>> floats;
        Channels doubles;
        for (int c = 0; c < inputs; ++c)
        {
            const auto x = programme (rate, length, (unsigned) c + 7);
            floats.emplace_back (x.begin(), x.end());
            // The doubles are copied from the floats and not from x. Both paths then start from
            // identical numbers, and a difference in the output must come from the processing.
            doubles.emplace_back (floats.back().begin(), floats.back().end());
        }

        std::vector<float*> fp;
        std::vector<double*> dp;
        for (int c = 0; c < inputs; ++c)
        {
            fp.push_back (floats[(size_t) c].data());
            dp.push_back (doubles[(size_t) c].data());
        }
        // The same pointers serve as input and output, so both paths are also exercised in place.
        a->processFloat (length, fp.data(), fp.data());
        b->processDouble (length, dp.data(), dp.data());

        for (size_t c = 0; c < (size_t) outputs; ++c)
            for (size_t n = 0; n < (size_t) length; ++n)
                ASSERT_EQ (floats[c][n], (float) doubles[c][n]) << inputs << " inputs, channel " << c << " sample " << n;
        EXPECT_EQ (a->getHostMeterValue (0), b->getHostMeterValue (0));
    }
}

TEST (PlovexDsp, StereoSidechainKeysTheMainChannels)
{
    const double rate = 48000.0;
    const int length = 24000;
    const auto quiet = sine (440, 0.01, rate, length);
    const auto loud = sine (100, 1.0, rate, length);
    // With four inputs and two outputs, channels 2 and 3 are the key for channels 0 and 1.
    const Channels in { quiet, quiet, loud, loud };

    auto keyed = makeEngine (rate, 4, 2, { { Parameter::externalSidechain, 1.0f }, { Parameter::inputGain, 1.0f }, { Parameter::ratio, 5.0f } });
    render (*keyed, in);
    // The main signal alone is too quiet to cause any reduction, as the last check of this test
    // shows, so this reading comes from the key.
    EXPECT_GT (keyed->getHostMeterValue (0), 0.5);

    // Key off: the sidechain is ignored entirely.
    auto ignoring = makeEngine (rate, 4, 2, { { Parameter::inputGain, 1.0f }, { Parameter::ratio, 5.0f } });
    auto silentKey = makeEngine (rate, 4, 2, { { Parameter::inputGain, 1.0f }, { Parameter::ratio, 5.0f } });
    const Channels withoutKey { quiet, quiet, std::vector<double> ((size_t) length, 0.0), std::vector<double> ((size_t) length, 0.0) };
    // Exactly equal outputs with a loud and with a silent key: with the switch off, nothing of the
    // key channels may reach the detector.
    EXPECT_EQ (render (*ignoring, in), render (*silentKey, withoutKey));
    EXPECT_EQ (ignoring->getHostMeterValue (0), 0.0);
}

TEST (PlovexDsp, LayoutsWriteOnlyTheirOwnOutputs)
{
    const double rate = 44100.0;
    // Mono in, stereo out: the processed mono plays on both outputs, whatever stale
    // contents the host left in the output-only channel.
    auto engine = makeEngine (rate, 1, 2, { { Parameter::inputGain, 1.0f } });
    // 7.0 stands for stale contents and differs from the input, so an output channel that is left
    // unwritten or is mixed in shows up.
    std::vector<double> in (512, 0.25), second (512, 7.0);
    double* channels[2] = { in.data(), second.data() };
    engine->processDouble (512, channels, channels);
    // in was processed in place, so this compares the two outputs with each other; the next check
    // confirms that the signal really went through the chain.
    EXPECT_EQ (second, in);
    EXPECT_NE (in[100], 0.25);

    // Mono in and out is a complete compressor of its own.
    auto mono = makeEngine (rate, 1, 1, { { Parameter::inputGain, 1.0f }, { Parameter::ratio, 5.0f } });
    const auto out = render (*mono, { sine (200, 1.0, rate, 22050) });
    EXPECT_GT (mono->getHostMeterValue (0), 0.5);
    EXPECT_TRUE (allFinite (out));

    // Nothing to process: nothing happens, the meter reads its idle source.
    auto none = makeEngine (rate, 2, 0);
    std::vector<double> untouched (64, 3.0);
    double* c2[2] = { untouched.data(), untouched.data() };
    none->processDouble (64, c2, c2);
    // A sample count of zero or below must leave the buffer alone.
    none->processDouble (0, c2, c2);
    none->processDouble (-5, c2, c2);
    EXPECT_EQ (untouched[10], 3.0);
    // With no channel the gain-reduction source reads 1: the needle leaves its rest toward it.
    EXPECT_GT (none->getNeedle(), 0.7);
}

TEST (PlovexDsp, BypassSharesTheDryDelay)
{
    const double rate = 48000.0;
    // With power off, the processed path gives the delayed input as well, so both kinds of block
    // should produce one continuous signal.
    auto engine = makeEngine (rate, 2, 2, { { Parameter::power, 0.0f } });
    const int length = 2048;
    Channels in { programme (rate, length, 1), programme (rate, length, 2) };
    Channels io = in;

    // Alternate bypassed and processed blocks: the signal stays continuous.
    for (int start = 0, block = 0; start < length; start += 128, ++block)
    {
        double* p[2] = { io[0].data() + start, io[1].data() + start };
        // If the bypassed path had a delay line of its own, the first 32 samples after each switch
        // would come from an older block.
        if (block % 2 == 0)
            engine->processBypassedDouble (128, p, p);
        else
            engine->processDouble (128, p, p);
    }

    for (size_t c = 0; c < 2; ++c)
        for (size_t n = 0; n < (size_t) length; ++n)
            ASSERT_EQ (io[c][n], n < 32 ? 0.0 : in[c][n - 32]) << n;

    auto bypassed = makeEngine (rate, 1, 1);
    std::vector<float> impulse (64, 0.0f);
    impulse[0] = 1.0f;
    float* f[1] = { impulse.data() };
    // Power is on here, unlike above. The bypassed call must pass the bare delayed impulse all the
    // same.
    bypassed->processBypassedFloat (64, f, f);
    for (size_t n = 0; n < 64; ++n)
        EXPECT_EQ (impulse[n], n == 32 ? 1.0f : 0.0f);
}

TEST (PlovexDsp, NonFiniteInputNeverPoisonsTheModel)
{
    const double rate = 44100.0;
    const double bad[] = { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity() };

    for (const double value : bad)
        for (const int inputs : { 2, 4 })
        {
            // Meter mode 0 follows the input peak, which makes the needle the quickest way for a
            // bad sample to get into lasting filter state.
            const std::vector<Setting> s = { { Parameter::inputGain, 0.9f }, { Parameter::externalSidechain, 1.0f }, { Parameter::meterMode, 0.0f } };
            auto engine = makeEngine (rate, inputs, 2, s);
            auto reference = makeEngine (rate, inputs, 2, s);

            const int length = 8192;
            Channels in, substituted;
            for (int c = 0; c < inputs; ++c)
                in.push_back (programme (rate, length, (unsigned) c + 1));
            substituted = in;
            for (int n = 1000; n < 1100; ++n)
                for (size_t c = 0; c < (size_t) inputs; ++c)
                {
                    // Channel 0 is bad at every third of the 100 samples and the others at each
                    // one, so good and bad values meet both within a channel and across channels
                    // at the same moment.
                    in[c][(size_t) n] = (n % 3 == 0 || c > 0) ? value : in[c][(size_t) n];
                    // Zeros go in at exactly the places where the other input is bad; otherwise
                    // the comparison below would not be a fair one.
                    substituted[c][(size_t) n] = (n % 3 == 0 || c > 0) ? 0.0 : substituted[c][(size_t) n];
                }

            const auto out = render (*engine, in, 256);
            ASSERT_TRUE (allFinite (out));
            EXPECT_TRUE (std::isfinite (engine->getMeterValue (0)));
            EXPECT_TRUE (std::isfinite (engine->getHostMeterValue (0)));

            // A bad sample counts as silence: afterwards the output is exactly what it
            // would have been.
            EXPECT_EQ (out, render (*reference, substituted, 256));
        }
}

TEST (PlovexDsp, ExtremeFiniteInputStaysFinite)
{
    const double rate = 48000.0;
    for (const double level : { (double) FLT_MAX, 1e300, DBL_MAX })
    {
        // Half mix lets the huge dry signal reach the output next to the wet one, and meter mode 2
        // feeds that sum to the needle.
        auto engine = makeEngine (rate, 2, 2, { { Parameter::inputGain, 1.0f }, { Parameter::mix, 0.5f }, { Parameter::meterMode, 2.0f } });
        Channels in { std::vector<double> (4096, level), sine (100, level, rate, 4096) };
        const auto out = render (*engine, in);
        EXPECT_TRUE (allFinite (out)) << level;
        EXPECT_TRUE (std::isfinite (engine->getNeedle())) << level;

        // Afterwards ordinary material comes out finite and compressed.
        const auto after = render (*engine, { sine (100, 0.5, rate, 4096), sine (100, 0.5, rate, 4096) });
        EXPECT_TRUE (allFinite (after)) << level;
    }

    // A float input at the largest float passes through the float path unchanged when dry.
    auto engine = makeEngine (rate, 1, 1, { { Parameter::power, 0.0f } });
    std::vector<float> x (64, FLT_MAX);
    float* p[1] = { x.data() };
    engine->processFloat (64, p, p);
    // Sample 40 lies past the 32 samples of latency and holds input sample 8; the exact match
    // shows that the largest float survives the trip through double and back.
    EXPECT_EQ (x[40], FLT_MAX);
}

TEST (PlovexDsp, LongSilenceLeavesNoSubnormalState)
{
    // Decaying voltages and filter states would otherwise settle on subnormal numbers
    // for good (their decrement rounds to zero there) and slow every later sample.
    const double rate = 44100.0;
    auto engine = makeEngine (rate, 2, 2, { { Parameter::inputGain, 0.9f }, { Parameter::ratio, 5.0f }, { Parameter::release, 1.0f }, { Parameter::autoFast, 1.0f } });
    render (*engine, { sine (300, 1.0, rate, (int) rate), sine (300, 1.0, rate, (int) rate) });
    ASSERT_GT (engine->getControlVoltage (0), 0.1);

    std::vector<double> silence ((size_t) rate, 0.0);
    // The main voltage falls by exp(-1 / 0.0945) a second and would enter the subnormal range
    // after roughly 67 seconds, so 90 seconds take it well past that point. A much shorter silence
    // would prove nothing.
    for (int second = 0; second < 90; ++second)
        render (*engine, { silence, silence }, 4096);

    for (const int c : { 0, 1 })
    {
        EXPECT_NE (std::fpclassify (engine->getControlVoltage (c)), FP_SUBNORMAL);
        EXPECT_NE (std::fpclassify (engine->getAutoControlVoltage (c)), FP_SUBNORMAL);
    }
    // Confirms that the decay went far enough for the check above to mean something.
    EXPECT_LT (engine->getControlVoltage (0), 1e-250);
}

TEST (PlovexDsp, SilenceAfterAnyPreparationStaysSilent)
{
    // The model starts from its rest state: no thump while the DC blocker and the
    // output transformer would otherwise settle from cleared states.
    const std::vector<Setting> settings[] = { {},
                                              { { Parameter::inputGain, 1.0f }, { Parameter::ratio, 5.0f }, { Parameter::autoFast, 1.0f }, { Parameter::release, 1.0f } },
                                              { { Parameter::externalSidechain, 1.0f }, { Parameter::mix, 0.5f }, { Parameter::outputGain, 1.0f } } };
    // -140 dB relative to full scale, which is 1e-7 as a sample value.
    const double limit = std::pow (10.0, -140.0 / 20.0);

    for (const double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
        for (const auto& s : settings)
        {
            // Four inputs, so that the third group of settings has key channels to listen to.
            auto engine = makeEngine (rate, 4, 2, s);
            const auto out = render (*engine, Channels (4, std::vector<double> ((size_t) rate, 0.0)));
            double peak = 0.0;
            for (const auto& channel : out)
                for (const double x : channel)
                    peak = std::max (peak, std::fabs (x));
            EXPECT_LT (peak, limit) << rate << " Hz, " << s.size() << " settings";
        }
}

TEST (PlovexDsp, SignalAfterPreparationPlaysAsAfterLongSilence)
{
    const double rate = 48000.0;
    const std::vector<Setting> settings { { Parameter::inputGain, 0.9f }, { Parameter::ratio, 4.0f }, { Parameter::autoFast, 1.0f } };
    const auto signal = programme (rate, 4800, 7);

    auto rested = makeEngine (rate, 2, 2, settings);
    // Three seconds of real silence let the filters settle by themselves, as a measure for the
    // rest state that the preparation sets directly.
    render (*rested, Channels (2, std::vector<double> ((size_t) (3 * rate), 0.0)));
    const auto expected = render (*rested, { signal, signal });

    auto prepared = makeEngine (rate, 2, 2, settings);
    const auto actual = render (*prepared, { signal, signal });

    for (size_t c = 0; c < 2; ++c)
        for (size_t n = 0; n < signal.size(); ++n)
            ASSERT_NEAR (actual[c][n], expected[c][n], 1e-12) << "channel " << c << " sample " << n;
}

TEST (PlovexDsp, WideAndPlainKernelsGiveTheSameOutputBitForBit)
{
    // The wide kernels only regroup the plain kernels' operations into wider
    // registers: every number must come out identical, at every factor and layout,
    // through a glide and with the key switched on and off.
    if (! DSP::hasWideVectors())
        GTEST_SKIP() << "this machine has no wide vectors";

    // Covers the factors 4, 2 and 1, with and without key inputs. 3 in and 1 out leaves more
    // inputs than there are channels to key, and 1 in and 2 out adds an output without an input.
    const struct
    {
        double rate;
        int numInputs, numOutputs;
    } layouts[] = { { 44100, 2, 2 }, { 44100, 4, 2 }, { 96000, 1, 2 }, { 96000, 3, 1 }, { 192000, 2, 2 }, { 192000, 4, 2 } };

    for (const auto& layout : layouts)
    {
        const int length = (int) (0.3 * layout.rate);
        Channels input;
        for (int c = 0; c < layout.numInputs; ++c)
            input.push_back (programme (layout.rate, length, (unsigned) c + 3, 0.8));
        // Channels are processed in place, so an output without an input still needs a buffer; for
        // 1 in and 2 out the list grows to two channels.
        input.resize ((size_t) std::max (layout.numInputs, layout.numOutputs), std::vector<double> ((size_t) length, 0.0));

        const std::vector<Setting> settings { { Parameter::inputGain, 0.9f }, { Parameter::ratio, 4.0f }, { Parameter::autoFast, 1.0f },
                                              { Parameter::externalSidechain, 1.0f } };
        auto wide = makeEngine (layout.rate, layout.numInputs, layout.numOutputs, settings);
        auto plain = makeEngine (layout.rate, layout.numInputs, layout.numOutputs, settings);
        plain->setWideKernels (false);
        // Makes sure that two different kernels are compared. If both engines ran the same one,
        // the test would pass without showing anything.
        ASSERT_TRUE (wide->usesWideKernels());
        ASSERT_FALSE (plain->usesWideKernels());

        Channels wideOut = input, plainOut = input;
        for (auto* engine : { wide.get(), plain.get() })
        {
            // Sent to both engines before the first half, so it runs with levels on the move and
            // the key switched off.
            engine->parameterChanged (Parameter::outputGain, 0.3f); // a glide
            engine->parameterChanged (Parameter::externalSidechain, 0.0f);
        }
        // The key is switched on again between the halves, while both engines carry their state
        // across.
        const int split = length / 2;
        Channels firstHalf (input.size()), secondHalf (input.size());
        for (size_t c = 0; c < input.size(); ++c)
        {
            firstHalf[c].assign (input[c].begin(), input[c].begin() + split);
            secondHalf[c].assign (input[c].begin() + split, input[c].end());
        }

        auto a = render (*wide, firstHalf, 480), b = render (*plain, firstHalf, 480);
        for (auto* engine : { wide.get(), plain.get() })
            engine->parameterChanged (Parameter::externalSidechain, 1.0f);
        // A different block length from the first half, in case the grouping of samples depends on
        // how a block is divided.
        auto c = render (*wide, secondHalf, 333), d = render (*plain, secondHalf, 333);

        for (size_t ch = 0; ch < a.size(); ++ch)
        {
            ASSERT_EQ (a[ch], b[ch]) << layout.rate << " Hz, " << layout.numInputs << " in, channel " << ch;
            ASSERT_EQ (c[ch], d[ch]) << layout.rate << " Hz, " << layout.numInputs << " in, channel " << ch;
        }
        // Meter state is compared too, since the audio could agree while the needle or the lowest
        // gain had been gathered differently.
        EXPECT_EQ (wide->getNeedle(), plain->getNeedle());
        EXPECT_EQ (wide->getHostMeterValue (0), plain->getHostMeterValue (0));
    }
}
