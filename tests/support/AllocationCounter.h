#pragma once

#include <cstddef>

// Counts the heap memory the process holds, by standing in for malloc and
// its kin, so that tests and benchmarks can bound what an operation takes
// and make allocations fail past a ceiling. Linked only into test and
// benchmark programs; under AddressSanitizer, which owns malloc, it stays
// inactive (available() is false).
namespace AllocationCounter {

bool available();

// Bytes held now (usable sizes, so a little more than asked for).
std::size_t current();

// The most held since the last resetPeak().
std::size_t peak();
void resetPeak();

// While set (non-zero), an allocation that would take the bytes held past
// the ceiling fails as if memory ran out.
void setCeiling(std::size_t bytes);

// Peak and ceiling for one stretch of code, measured from what is held at its start.
class Scope {
public:
    explicit Scope(std::size_t ceilingAboveNow = 0);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

    // The most held above the start.
    std::size_t peakAboveStart() const;

private:
    std::size_t m_start;
};

} // namespace AllocationCounter
