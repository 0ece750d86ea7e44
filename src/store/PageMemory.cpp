/*
 * Hands out memory in two ways, chosen by size. Requests smaller than a huge page go through the
 * nothrow operator new. Bigger ones are mapped aligned to a huge page and advised to use huge
 * pages. Free must be given the same byte count as Allocate so it takes the matching way back.
 * Buffer wraps either kind in a shared_ptr whose deleter calls Free.
 */
#include "store/PageMemory.h"

#include <cstdint>
#include <new>
#include <sys/mman.h>

namespace pagememory {

namespace {

std::size_t RoundUp(std::size_t bytes, std::size_t to) {
    return (bytes + to - 1) / to * to;
}

} // namespace

void* Allocate(std::size_t bytes) noexcept {
    if (bytes < kHugePage)
        return ::operator new(bytes, std::nothrow);
    const std::size_t size = RoundUp(bytes, kHugePage);
    // A huge page must start on a huge page boundary: map one more and trim.
    const std::size_t mapped = size + kHugePage;
    void* const raw =
        ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = RoundUp(start, kHugePage);
    if (aligned > start)
        ::munmap(raw, aligned - start);
    const std::uintptr_t end = start + mapped;
    if (end > aligned + size)
        ::munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
    void* const block = reinterpret_cast<void*>(aligned);
    // Only advice: without it the block still works, in small pages.
    ::madvise(block, size, MADV_HUGEPAGE);
    return block;
}

void Free(void* block, std::size_t bytes) noexcept {
    if (block == nullptr)
        return;
    // The size alone decides the route, so it must match the one given to Allocate.
    if (bytes < kHugePage)
        ::operator delete(block);
    else
        ::munmap(block, RoundUp(bytes, kHugePage));
}

std::shared_ptr<char[]> Buffer(std::size_t bytes) {
    if (bytes < kHugePage)
        return std::make_shared_for_overwrite<char[]>(bytes);
    char* const block = static_cast<char*>(Allocate(bytes));
    if (block == nullptr)
        throw std::bad_alloc();
    return std::shared_ptr<char[]>(block, [bytes](char* p) { Free(p, bytes); });
}

} // namespace pagememory
