#pragma once

namespace QLM::DSP
{
/** A multi-channel delay line of doubles that stores every value twice, so that
    any window of the last `length` values is contiguous in memory.

    Value pushed at position p lives at data[c][p] and data[c][p + length].
    Before a push at p, data[c][p] is the value pushed `length` pushes ago (an
    exact delay); after a push at p, data[c][p + length - t] is the value pushed
    t pushes ago.

    Buffers are replaced, never resized: `realloc` returns a new buffer that keeps
    the one it replaced alive for one more generation, so a reader that still holds
    the old storage stays valid until the next rebuild. */
class CircularBuffer
{
public:
    CircularBuffer() = default;
    ~CircularBuffer();

    CircularBuffer (const CircularBuffer&) = delete;
    CircularBuffer& operator= (const CircularBuffer&) = delete;

    /** Returns a new zeroed buffer with `previous` pointing at this one; drops the
        generation before this one. The caller replaces its pointer with the result. */
    [[nodiscard]] CircularBuffer* realloc (int newNumChannels, int newLength);

    /** Zeroes every stored value and rewinds every channel. */
    void clear() noexcept;

    /** Stores x as channel c's newest value. */
    inline void push (int c, double x) noexcept
    {
        const int p = positions[c];
        data[c][p] = x;
        data[c][p + length] = x;
        positions[c] = (p + 1 == length) ? 0 : p + 1;
    }

    /** Returns the value pushed `length` pushes ago and replaces it by x. */
    inline double delay (int c, double x) noexcept
    {
        const double out = data[c][positions[c]];
        push (c, x);
        return out;
    }

    /** delay() for a buffer whose length the caller fixes at compile time (it must equal
        `length`): the same values, with fewer loads on a per-sample path. */
    template <int Length>
    inline double delay (int c, double x) noexcept
    {
        double* d = data[c];
        const int p = positions[c];
        const double out = d[p];
        d[p] = x;
        d[p + Length] = x;
        positions[c] = (p + 1 == Length) ? 0 : p + 1;
        return out;
    }

    int numChannels = 0;
    int length = 0;
    double** data = nullptr;
    int* positions = nullptr;
    CircularBuffer* previous = nullptr;
};
} // namespace QLM::DSP
