// The allocation-free tests can only fail if the counter sees what the audio path
// would do. It must keep seeing it in every build, including the sanitizer build,
// where AddressSanitizer brings replacements of its own for operator new.

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <mutex>
#include <new>
#include <pthread.h>
#include <vector>

using QLM::Test::AllocationCounter;

namespace
{
constexpr std::align_val_t wide { 64 };

// Direct calls of the allocation functions, which the compiler may not elide.
void plainNew() { ::operator delete (::operator new (24)); }
void arrayNew() { ::operator delete[] (::operator new[] (24)); }
void nothrowNew() { ::operator delete (::operator new (24, std::nothrow)); }
void alignedNew() { ::operator delete (::operator new (256, wide), wide); }
void alignedArrayNew() { ::operator delete[] (::operator new[] (256, wide), wide); }
void alignedNothrowNew() { ::operator delete (::operator new (256, wide, std::nothrow), wide); }
void alignedNothrowArrayNew() { ::operator delete[] (::operator new[] (256, wide, std::nothrow), wide); }
void growVector()
{
    std::vector<double> v;
    v.resize (1000);
}
void lockStdMutex()
{
    std::mutex m;
    const std::lock_guard<std::mutex> lock (m);
}
void lockPthreadMutex()
{
    pthread_mutex_t m = PTHREAD_MUTEX_INITIALIZER;
    pthread_mutex_lock (&m);
    pthread_mutex_unlock (&m);
}
void nothing() {}
} // namespace

TEST (AllocationCounter, SeesEachFormOfAllocationAndLockOnItsThread)
{
    const struct
    {
        const char* what;
        void (*act)();
        size_t allocations, locks;
    } cases[] = { { "operator new", plainNew, 1, 0 },
                  { "operator new[]", arrayNew, 1, 0 },
                  { "nothrow operator new", nothrowNew, 1, 0 },
                  { "aligned operator new", alignedNew, 1, 0 },
                  { "aligned operator new[]", alignedArrayNew, 1, 0 },
                  { "aligned nothrow operator new", alignedNothrowNew, 1, 0 },
                  { "aligned nothrow operator new[]", alignedNothrowArrayNew, 1, 0 },
                  { "a growing vector", growVector, 1, 0 },
                  { "a std::mutex", lockStdMutex, 0, 1 },
                  { "a pthread mutex", lockPthreadMutex, 0, 1 },
                  { "nothing", nothing, 0, 0 } };

    for (const auto& c : cases)
    {
        AllocationCounter::ScopedCount count;
        c.act();
        EXPECT_EQ (count.allocations(), c.allocations) << c.what;
        EXPECT_EQ (count.locks(), AllocationCounter::countsLocks ? c.locks : 0u) << c.what;
    }
}
