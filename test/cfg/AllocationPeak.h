// The most bytes live at once through operator new, for tests that show a memory bound holds.
#ifndef ALLOCATIONPEAK_H
#define ALLOCATIONPEAK_H

#include <cstddef>

namespace cfgtest {

// Measures from its construction: peak() is the most bytes that were live at once since then,
// beyond those live at the start. Counts every thread's allocations through operator new.
class AllocationPeak {
public:
    AllocationPeak();

    std::size_t peak() const;

    AllocationPeak(const AllocationPeak&) = delete;
    AllocationPeak& operator=(const AllocationPeak&) = delete;

private:
    std::size_t start;
};

}  // namespace cfgtest

#endif  // ALLOCATIONPEAK_H
