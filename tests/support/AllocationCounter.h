#pragma once

#include <atomic>
#include <cstddef>

namespace QLM::Test
{
/** Counts heap allocations and mutex locks made on the calling thread while a
    ScopedCount is alive. The test binary replaces the global operator new and
    interposes pthread_mutex_lock, so anything the audio path does (ours or the
    framework's) is seen. */
struct AllocationCounter
{
    /** False in the thread-sanitizer build, whose runtime must see every lock itself:
        there `locks()` stays 0. */
    static const bool countsLocks;

    class ScopedCount
    {
    public:
        ScopedCount();
        ~ScopedCount();

        size_t allocations() const;
        size_t locks() const;

    private:
        size_t startAllocations, startLocks;
    };
};
} // namespace QLM::Test
