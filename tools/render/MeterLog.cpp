/*
 * Writes meter readings as CSV rows to a pending file that takes its final place only on commit().
 */
#include "MeterLog.h"

#include <cmath>

namespace QLM::Render
{
namespace
{
constexpr double floorDb = -144.0;

juce::String number (double value, int decimals)
{
    return juce::String (value, decimals);
}
} // namespace

MeterLog::MeterLog (const juce::File& target) : file (target), stream (file.createStream())
{
    if (stream != nullptr)
        *stream << "block,seconds,gain_reduction,gain_reduction_db,needle\n";
}

juce::String MeterLog::getError() const
{
    return file.getTarget().getFullPathName() + ": cannot be written (folder not writable?)";
}

void MeterLog::addBlock (int block, double seconds, double gainReduction, double needle)
{
    // The host meter shows 1 - g for the smallest gain g of the block.
    const double gain = 1.0 - gainReduction;
    // A reduction of 0.5 leaves a gain of 0.5, logged as -6.021 dB; a full reduction leaves 0,
    // which has no logarithm, so the floor stands in.
    const double db = gain > 0.0 ? juce::jmax (floorDb, 20.0 * std::log10 (gain)) : floorDb;
    *stream << block << "," << number (seconds, 6) << "," << number (gainReduction, 6) << "," << number (db, 3)
            << "," << number (needle, 6) << "\n";
}

juce::Result MeterLog::commit()
{
    stream->flush();
    // The status has to be read before the stream is closed, and the stream closed before the file
    // is moved.
    const bool written = stream->getStatus().wasOk();
    stream.reset();

    if (! written)
        return juce::Result::fail (getError());

    return file.commit();
}
} // namespace QLM::Render
