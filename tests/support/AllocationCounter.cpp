/*
 * Replaces the C allocation functions with versions that call the __libc_ ones while counting the
 * usable bytes held, recording the peak and refusing requests above an optional ceiling. Under
 * AddressSanitizer the replacements are compiled out, available() returns false, and the counters
 * stay at zero. Scope records the bytes held at its creation and resets the peak to that amount.
 * Given a nonzero margin, it caps allocations at start plus margin until it is destroyed, which
 * sets the ceiling back to 0.
 */
#include "tests/support/AllocationCounter.h"

#include <atomic>
#include <cerrno>
#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__)
#define ORVA_COUNT_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVA_COUNT_ALLOCATIONS 0
#endif
#endif
#ifndef ORVA_COUNT_ALLOCATIONS
#define ORVA_COUNT_ALLOCATIONS 1
#endif

namespace {

std::atomic<std::size_t> held{0};
std::atomic<std::size_t> highest{0};
std::atomic<std::size_t> ceiling{0};

#if ORVA_COUNT_ALLOCATIONS
// A ceiling of 0 means no limit; the requested size, not the usable size, is checked.
bool admit(std::size_t size)
{
    const std::size_t limit = ceiling.load(std::memory_order_relaxed);
    return limit == 0 || held.load(std::memory_order_relaxed) + size <= limit;
}

void* counted(void* p)
{
    if (p) {
        // Counts malloc_usable_size, which can exceed the request; the loop raises the peak only
        // while no thread has stored a higher one.
        const std::size_t now = held.fetch_add(malloc_usable_size(p)) + malloc_usable_size(p);
        std::size_t top = highest.load(std::memory_order_relaxed);
        while (now > top && !highest.compare_exchange_weak(top, now)) {
        }
    }
    return p;
}

void uncount(void* p)
{
    if (p)
        held.fetch_sub(malloc_usable_size(p));
}
#endif

} // namespace

#if ORVA_COUNT_ALLOCATIONS
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);

void* malloc(std::size_t size)
{
    if (!admit(size)) {
        errno = ENOMEM;
        return nullptr;
    }
    return counted(__libc_malloc(size));
}

void* calloc(std::size_t count, std::size_t size)
{
    // Rejects a product count * size that would overflow before it is checked against the ceiling.
    if (size && count > std::size_t(-1) / size)
        return nullptr;
    if (!admit(count * size)) {
        errno = ENOMEM;
        return nullptr;
    }
    return counted(__libc_calloc(count, size));
}

void* realloc(void* p, std::size_t size)
{
    if (!p)
        return malloc(size);
    if (size == 0) {
        free(p);
        return nullptr;
    }
    if (!admit(size)) {
        errno = ENOMEM;
        return nullptr;
    }
    const std::size_t before = malloc_usable_size(p);
    void* q = __libc_realloc(p, size);
    if (!q)
        return nullptr; // p stays, and stays counted
    // The size was measured before the call because p cannot be queried once realloc has moved the
    // block.
    held.fetch_sub(before);
    return counted(q);
}

void free(void* p)
{
    uncount(p);
    __libc_free(p);
}

void* memalign(std::size_t alignment, std::size_t size)
{
    if (!admit(size))
        return nullptr;
    return counted(__libc_memalign(alignment, size));
}

void* aligned_alloc(std::size_t alignment, std::size_t size)
{
    return memalign(alignment, size);
}

int posix_memalign(void** out, std::size_t alignment, std::size_t size)
{
    void* p = memalign(alignment, size);
    if (!p)
        return ENOMEM;
    *out = p;
    return 0;
}
}
#endif

namespace AllocationCounter {

bool available()
{
    return ORVA_COUNT_ALLOCATIONS;
}

std::size_t current()
{
    return held.load();
}

std::size_t peak()
{
    return highest.load();
}

void resetPeak()
{
    // Restarts the peak from the current holding rather than from zero.
    highest.store(held.load());
}

void setCeiling(std::size_t bytes)
{
    ceiling.store(bytes);
}

Scope::Scope(std::size_t ceilingAboveNow)
    : m_start(current())
{
    resetPeak();
    if (ceilingAboveNow)
        setCeiling(m_start + ceilingAboveNow);
}

Scope::~Scope()
{
    setCeiling(0);
}

std::size_t Scope::peakAboveStart() const
{
    const std::size_t top = peak();
    // Clamps to 0 when the peak stayed at or below the starting amount.
    return top > m_start ? top - m_start : 0;
}

} // namespace AllocationCounter
