/*
 * Manages the storage of the delay line across rebuilds: the newest buffer owns the one it
 * replaced, so deleting the newest frees both.
 */
#include "CircularBuffer.h"

#include <algorithm>

namespace QLM::DSP
{
CircularBuffer::~CircularBuffer()
{
    for (int c = 0; c < numChannels; ++c)
        delete[] data[c];

    delete[] data;
    delete[] positions;
    delete previous;
}

CircularBuffer* CircularBuffer::realloc (int newNumChannels, int newLength)
{
    // Must be cleared after the delete, since this buffer is itself deleted later by its
    // replacement and would free the same memory twice.
    delete previous;
    previous = nullptr;

    newNumChannels = std::max (0, newNumChannels);
    // A length of at least 1 keeps position 0 valid in push().
    newLength = std::max (1, newLength);

    auto* replacement = new CircularBuffer();
    replacement->previous = this;
    replacement->numChannels = newNumChannels;
    replacement->length = newLength;
    replacement->positions = new int[(size_t) newNumChannels]();
    replacement->data = new double*[(size_t) newNumChannels];

    for (int c = 0; c < newNumChannels; ++c)
        replacement->data[c] = new double[2 * (size_t) newLength]();

    return replacement;
}

void CircularBuffer::clear() noexcept
{
    if (data == nullptr || numChannels <= 0)
        return;

    for (int c = 0; c < numChannels; ++c)
    {
        std::fill (data[c], data[c] + 2 * length, 0.0);
        positions[c] = 0;
    }
}
} // namespace QLM::DSP
