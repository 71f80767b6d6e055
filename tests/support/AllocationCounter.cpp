#include "AllocationCounter.h"

// Every form of the global operator new and delete is replaced, so that none is left
// to a sanitizer's own replacement: under AddressSanitizer these still allocate
// through its malloc, which keeps its bounds, use-after-free and leak checks, and
// are still counted.
//
// ThreadSanitizer's runtime defines operator new and delete itself and must see every
// mutex: there, allocations are counted through the sanitizer's allocation hook and
// locks are not counted (the ordinary build counts them; this build checks races).

#include <cstdlib>
#include <dlfcn.h>
#include <new>
#include <pthread.h>

#if defined(__has_feature)
 #if __has_feature(thread_sanitizer)
  #define PLOVEX_UNDER_THREAD_SANITIZER 1
  #include <sanitizer/allocator_interface.h>
 #endif
#endif

namespace
{
thread_local bool counting = false;
thread_local size_t allocationCount = 0;
thread_local size_t lockCount = 0;

#ifndef PLOVEX_UNDER_THREAD_SANITIZER
void* countedAllocation (size_t size)
{
    if (counting)
        ++allocationCount;

    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

void* countedAlignedAllocation (size_t size, std::align_val_t alignment)
{
    if (counting)
        ++allocationCount;

    const auto align = static_cast<size_t> (alignment);
    const size_t rounded = (size + align - 1) / align * align;

    if (void* p = std::aligned_alloc (align, rounded == 0 ? align : rounded))
        return p;

    throw std::bad_alloc();
}
#else
void countAllocation (const volatile void*, size_t)
{
    if (counting)
        ++allocationCount;
}

void ignoreFree (const volatile void*) {}

[[maybe_unused]] const bool hooksInstalled = __sanitizer_install_malloc_and_free_hooks (countAllocation, ignoreFree) != 0;
#endif
} // namespace

#ifndef PLOVEX_UNDER_THREAD_SANITIZER
void* operator new (size_t size) { return countedAllocation (size); }
void* operator new[] (size_t size) { return countedAllocation (size); }
void* operator new (size_t size, const std::nothrow_t&) noexcept
{
    try { return countedAllocation (size); } catch (...) { return nullptr; }
}
void* operator new[] (size_t size, const std::nothrow_t&) noexcept
{
    try { return countedAllocation (size); } catch (...) { return nullptr; }
}
void* operator new (size_t size, std::align_val_t a) { return countedAlignedAllocation (size, a); }
void* operator new[] (size_t size, std::align_val_t a) { return countedAlignedAllocation (size, a); }
void* operator new (size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    try { return countedAlignedAllocation (size, a); } catch (...) { return nullptr; }
}
void* operator new[] (size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    try { return countedAlignedAllocation (size, a); } catch (...) { return nullptr; }
}
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, size_t) noexcept { std::free (p); }
void operator delete[] (void* p, size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free (p); }

// Interposed so that a lock taken anywhere on the counting thread is seen.
extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    using LockFunction = int (*) (pthread_mutex_t*);
    static const auto realLock = reinterpret_cast<LockFunction> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));

    if (counting)
        ++lockCount;

    return realLock (mutex);
}
#endif

namespace QLM::Test
{
#ifdef PLOVEX_UNDER_THREAD_SANITIZER
const bool AllocationCounter::countsLocks = false;
#else
const bool AllocationCounter::countsLocks = true;
#endif

AllocationCounter::ScopedCount::ScopedCount()
    : startAllocations (allocationCount), startLocks (lockCount)
{
    counting = true;
}

AllocationCounter::ScopedCount::~ScopedCount()
{
    counting = false;
}

size_t AllocationCounter::ScopedCount::allocations() const { return allocationCount - startAllocations; }
size_t AllocationCounter::ScopedCount::locks() const { return lockCount - startLocks; }
} // namespace QLM::Test
