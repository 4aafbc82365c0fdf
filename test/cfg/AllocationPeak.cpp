// Replaces the global operator new and delete of the test executable to count live bytes.
#include "AllocationPeak.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Each block carries its size in a header that keeps the caller's part aligned as malloc's is.
constexpr std::size_t headerSize = alignof(std::max_align_t);

// Constant-initialised, so both counters are ready for allocations made while other statics are
// still being constructed.
std::atomic<std::size_t> liveBytes{0};
std::atomic<std::size_t> peakBytes{0};

void* allocate(std::size_t size) {
    // The request grows by the header, but only the caller's size is counted.
    void* const block = std::malloc(headerSize + size);
    if (!block) {
        return nullptr;
    }
    *static_cast<std::size_t*>(block) = size;
    // fetch_add returns the value before the addition: with 100 bytes live, a request for 50
    // returns 100, and live becomes 150. Relaxed order is enough, since the counters guard no
    // other data.
    const std::size_t live = liveBytes.fetch_add(size, std::memory_order_relaxed) + size;
    std::size_t peak = peakBytes.load(std::memory_order_relaxed);
    // A failed exchange reloads peak, so the loop ends once this thread has stored its value or
    // another has stored one at least as high.
    while (live > peak && !peakBytes.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
    }
    return static_cast<char*>(block) + headerSize;
}

void release(void* p) {
    if (!p) {
        return;
    }
    // Steps back to the start of the malloc block, where allocate left the size. Every form of
    // delete below can therefore share this function, and the size passed to the sized forms is
    // not needed.
    void* const block = static_cast<char*>(p) - headerSize;
    liveBytes.fetch_sub(*static_cast<std::size_t*>(block), std::memory_order_relaxed);
    std::free(block);
}

}  // namespace

void* operator new(std::size_t size) {
    void* const p = allocate(size);
    // The throwing form turns null into bad_alloc; the nothrow forms hand the null on.
    if (!p) {
        throw std::bad_alloc();
    }
    return p;
}

void* operator new[](std::size_t size) {
    return operator new(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}

void operator delete(void* p) noexcept {
    release(p);
}

void operator delete[](void* p) noexcept {
    release(p);
}

void operator delete(void* p, std::size_t) noexcept {
    release(p);
}

void operator delete[](void* p, std::size_t) noexcept {
    release(p);
}

void operator delete(void* p, const std::nothrow_t&) noexcept {
    release(p);
}

void operator delete[](void* p, const std::nothrow_t&) noexcept {
    release(p);
}

namespace cfgtest {

// The high-water mark is shared by the whole process and is lowered to the current level here.
// Constructing a second object therefore restarts the measurement of the first, so measure with
// one at a time.
AllocationPeak::AllocationPeak() : start(liveBytes.load()) {
    peakBytes.store(start);
}

std::size_t AllocationPeak::peak() const {
    const std::size_t top = peakBytes.load();
    // With 1000 bytes live at the start and a mark of 1500 the result is 500. The comparison keeps
    // the unsigned difference from wrapping if a later object has lowered the mark below this
    // start.
    return top > start ? top - start : 0;
}

}  // namespace cfgtest
