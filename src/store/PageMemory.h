#pragma once

#include <cstddef>
#include <memory>

// Big blocks for loading a book: the file's bytes and the lists' nodes. Tens of
// megabytes faulted in page by page cost more than reading them, so blocks of a
// huge page or more come straight from the kernel, asking for huge pages.
namespace pagememory {

inline constexpr std::size_t kHugePage = std::size_t(2) << 20;

// nullptr when no memory is left. Free with the same size.
void* Allocate(std::size_t bytes) noexcept;
void Free(void* block, std::size_t bytes) noexcept;

// A shared byte buffer of that size, left uninitialised; throws std::bad_alloc.
std::shared_ptr<char[]> Buffer(std::size_t bytes);

} // namespace pagememory
