// Replacement allocation operators for a test copy of the program, which fail one chosen
// allocation of a run the way an exhausted heap does: ZOIP_FAIL_ALLOCATION=k makes the k-th
// call of any operator new of the run, or of the solver's zeroed arrays' allocation
// (allocate_zeroed, solver/zeroed.hpp), fail (std::bad_alloc, or a null pointer for the nothrow
// forms and allocate_zeroed) and lets every other call succeed; ZOIP_COUNT_ALLOCATIONS=path writes
// the number of calls of the run to `path` when the process ends.
#include "solver/zeroed.hpp"

#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

long long allocations = 0;
long long failing = 0; // the call that fails; 0 for none
bool configured = false;

// Counts the call; true when it is the one to fail.
bool fails_now() {
    if (!configured) {
        configured = true;
        if (const char* chosen = std::getenv("ZOIP_FAIL_ALLOCATION"))
            failing = std::strtoll(chosen, nullptr, 10);
    }
    return ++allocations == failing;
}

void* allocate(std::size_t size, std::size_t alignment = 0) {
    if (fails_now())
        return nullptr;
    if (size == 0)
        size = 1;
    if (alignment == 0)
        return std::malloc(size);
    return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}

void* allocate_or_throw(std::size_t size, std::size_t alignment = 0) {
    void* block = allocate(size, alignment);
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}

struct CountReport {
    CountReport() = default;
    CountReport(const CountReport&) = delete;
    CountReport& operator=(const CountReport&) = delete;
    ~CountReport() {
        const char* path = std::getenv("ZOIP_COUNT_ALLOCATIONS");
        if (path == nullptr)
            return;
        if (std::FILE* report = std::fopen(path, "w")) {
            std::fprintf(report, "%lld\n", allocations);
            std::fclose(report);
        }
    }
} count_report;

} // namespace

void* operator new(std::size_t size) {
    return allocate_or_throw(size);
}
void* operator new[](std::size_t size) {
    return allocate_or_throw(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return allocate_or_throw(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return allocate_or_throw(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocate(size, static_cast<std::size_t>(alignment));
}

// Zeroed with calloc, as the library's own (solver/zeroed.cpp), which this one replaces.
void* zoip::allocate_zeroed(std::size_t count, std::size_t size) {
    return fails_now() ? nullptr : std::calloc(count, size);
}

void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete[](void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}
void operator delete(void* block, std::align_val_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::align_val_t) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept {
    std::free(block);
}
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(block);
}
