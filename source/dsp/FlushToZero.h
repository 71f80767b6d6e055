#pragma once

#if defined(__SSE2__)
  #include <immintrin.h>
#endif

namespace QLM::DSP
{
/** Treats subnormal numbers as zero while it lives and restores the caller's
    floating-point mode afterwards. Decaying filter and control-voltage states
    otherwise sink into the subnormal range after long silence, where every
    operation on them costs about a hundred times more. */
class ScopedFlushToZero
{
public:
#if defined(__SSE2__)
    ScopedFlushToZero() noexcept : saved (_mm_getcsr()) { _mm_setcsr (saved | 0x8040u); } // FTZ | DAZ
    ~ScopedFlushToZero() { _mm_setcsr (saved); }

private:
    unsigned int saved;
#elif defined(__aarch64__)
    ScopedFlushToZero() noexcept
    {
        asm volatile ("mrs %0, fpcr" : "=r"(saved));
        const unsigned long long flushed = saved | (1ull << 24); // FZ
        asm volatile ("msr fpcr, %0" : : "r"(flushed));
    }
    ~ScopedFlushToZero() { asm volatile ("msr fpcr, %0" : : "r"(saved)); }

private:
    unsigned long long saved;
#else
    ScopedFlushToZero() noexcept = default;
#endif

public:
    ScopedFlushToZero (const ScopedFlushToZero&) = delete;
    ScopedFlushToZero& operator= (const ScopedFlushToZero&) = delete;
};
} // namespace QLM::DSP
