/*
 * Checks a per-channel delay line whose recent values can be read as one contiguous window, and
 * the way a buffer is replaced when its size changes. push writes a value at the position and
 * again length entries later, so each channel spans 2 * length doubles and a window does not have
 * to wrap. realloc returns a new buffer that keeps the replaced one reachable through previous, so
 * the old data stays valid until the next realloc.
 */
#include "dsp/CircularBuffer.h"

#include <gtest/gtest.h>

using QLM::DSP::CircularBuffer;

namespace
{
/** Owns a buffer chain the way the engine does: one pointer, replaced by realloc. */
struct OwnedBuffer
{
    CircularBuffer* buffer = new CircularBuffer();
    ~OwnedBuffer() { delete buffer; }
    // The old buffer must not be deleted here: the new one holds it as previous, and the pointer
    // has to follow the returned object.
    void realloc (int channels, int length) { buffer = buffer->realloc (channels, length); }
};

// Counts b itself, so a result of 2 means the current buffer and one replaced one.
int generations (const CircularBuffer* b)
{
    int n = 0;
    for (; b != nullptr; b = b->previous)
        ++n;
    return n;
}
} // namespace

TEST (CircularBuffer, DefaultIsEmpty)
{
    CircularBuffer b;
    EXPECT_EQ (b.numChannels, 0);
    EXPECT_EQ (b.length, 0);
    EXPECT_EQ (b.data, nullptr);
    EXPECT_EQ (b.positions, nullptr);
    EXPECT_EQ (b.previous, nullptr);
}

TEST (CircularBuffer, ClearingAnEmptyBufferLeavesItEmptyAndUsable)
{
    // The engine clears its delay before the first preparation has given it any
    // channels, and after a preparation for a layout without any.
    for (const int channels : { -1, 0 })
    {
        // -1 leaves the buffer as constructed, 0 reallocates it without channels. Its length is
        // compared with what it was before clear, not with a fixed number.
        OwnedBuffer owned;
        if (channels >= 0)
            owned.realloc (channels, 6);

        const CircularBuffer& empty = *owned.buffer;
        const auto* data = empty.data;
        const auto* positions = empty.positions;
        const int length = empty.length;

        owned.buffer->clear();
        owned.buffer->clear();
        EXPECT_EQ (empty.numChannels, 0) << channels;
        EXPECT_EQ (empty.length, length) << channels;
        EXPECT_EQ (empty.data, data) << channels;
        EXPECT_EQ (empty.positions, positions) << channels;

        // The buffer that replaces it is a plain delay with contiguous windows.
        owned.realloc (2, 3);
        auto& b = *owned.buffer;
        EXPECT_EQ (b.previous, &empty);
        for (int n = 1; n <= 10; ++n)
        {
            EXPECT_EQ (b.delay (0, n), n > 3 ? n - 3.0 : 0.0) << channels;
            EXPECT_EQ (b.delay (1, -n), n > 3 ? 3.0 - n : 0.0) << channels;

            // The position has already moved past the last push, hence the - 1. After the third
            // push it is back at 0 and the newest value is at data[0][2].
            const double* newest = b.data[0] + b.positions[0] + b.length - 1;
            for (int t = 0; t < 3 && t < n; ++t)
                EXPECT_EQ (*(newest - t), (double) (n - t)) << channels;
        }
    }
}

TEST (CircularBuffer, ReadBeforePushIsAnExactDelay)
{
    OwnedBuffer owned;
    owned.realloc (2, 32);
    auto& b = *owned.buffer;

    for (int n = 0; n < 100; ++n)
    {
        const double out0 = b.delay (0, n + 1.0);
        const double out1 = b.delay (1, -(n + 1.0));
        // The value pushed at n = 0 is 1 and comes out at n = 32, exactly 32 calls later.
        EXPECT_EQ (out0, n < 32 ? 0.0 : n + 1.0 - 32.0);
        EXPECT_EQ (out1, n < 32 ? 0.0 : -(n + 1.0 - 32.0));
    }
}

TEST (CircularBuffer, WindowsAreContiguousAfterAndBeforePush)
{
    constexpr int length = 8;
    OwnedBuffer owned;
    owned.realloc (1, length);
    auto& b = *owned.buffer;

    // 21 pushes go round a buffer of 8 more than twice, so windows that cross the wrap are checked
    // too.
    for (int n = 1; n <= 21; ++n)
    {
        // Before a push at p: data[p + length] is the oldest value, then t = 1 .. length-1.
        const int p = b.positions[0];
        const double* before = b.data[0] + p + length;
        if (n > length)
        {
            EXPECT_EQ (*before, (double) (n - length));
        }
        for (int t = 1; t < length && t < n; ++t)
            EXPECT_EQ (*(before - t), (double) (n - t));

        b.push (0, (double) n);

        // After a push at p: data[p + length - t] is the value pushed t pushes ago.
        const double* after = b.data[0] + p + length;
        for (int t = 0; t < length && t < n; ++t)
            EXPECT_EQ (*(after - t), (double) (n - t));
    }
}

TEST (CircularBuffer, ClearZeroesAndRewinds)
{
    OwnedBuffer owned;
    owned.realloc (3, 5);
    // Seven pushes into a length of 5 leave the position at 2, so the rewind to 0 can be seen.
    for (int c = 0; c < 3; ++c)
        for (int n = 0; n < 7; ++n)
            owned.buffer->push (c, 1.0 + n);

    owned.buffer->clear();

    for (int c = 0; c < 3; ++c)
    {
        EXPECT_EQ (owned.buffer->positions[c], 0);
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ (owned.buffer->data[c][i], 0.0);
    }
}

TEST (CircularBuffer, ReallocKeepsExactlyOneReplacedGeneration)
{
    OwnedBuffer owned;
    CircularBuffer* first = owned.buffer;

    owned.realloc (2, 4);
    EXPECT_EQ (owned.buffer->previous, first);
    EXPECT_EQ (generations (owned.buffer), 2);

    CircularBuffer* second = owned.buffer;
    second->push (0, 42.0);
    // From here on first must not be used: this call releases it and keeps only second.
    owned.realloc (2, 16);
    EXPECT_EQ (owned.buffer->previous, second);
    EXPECT_EQ (second->previous, nullptr) << "the generation before the replaced one is released";
    EXPECT_EQ (second->data[0][0], 42.0) << "the replaced buffer stays valid and unchanged";

    owned.realloc (1, 8);
    EXPECT_EQ (generations (owned.buffer), 2);
    EXPECT_EQ (owned.buffer->numChannels, 1);
    EXPECT_EQ (owned.buffer->length, 8);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (owned.buffer->data[0][i], 0.0);
}
