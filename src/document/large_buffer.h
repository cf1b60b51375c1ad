// SPDX-License-Identifier: MIT
#pragma once

// Memory for the bulk of a file or a table.
//
// Fresh memory is slow to touch the first time on the machines we run on, a
// page at a time: filling a plain heap block of tens of megabytes costs many
// times reading the same bytes. A block from 128 kilobytes up is therefore
// mapped from the system directly, rounded up to whole large pages and
// starting on a large page boundary, with the advice to back it with large
// pages (only advice: elsewhere it is ordinary memory). Filling it then costs
// little more than reading the same bytes. Every block is mapped afresh and
// given back to the system at once: the system hands out mapped pages zeroed,
// and keeping blocks for reuse or sharing large pages among small blocks
// showed no gain in whole loads and pictures. Smaller blocks come from the
// heap.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quenmarsh {

// `size` bytes, all zero. Throws std::bad_alloc.
void* allocateZeroed(std::size_t size);
// Gives back what allocateZeroed(size) returned, with the same size.
void freeZeroed(void* block, std::size_t size) noexcept;

// allocateZeroed memory for a standard container, so that a large one
// grows into large pages too.
template <class T> struct LargeAllocator {
    using value_type = T;
    LargeAllocator() = default;
    template <class U> LargeAllocator(const LargeAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(allocateZeroed(n * sizeof(T))); }
    void deallocate(T* block, std::size_t n) noexcept { freeZeroed(block, n * sizeof(T)); }
    template <class U> bool operator==(const LargeAllocator<U>&) const noexcept { return true; }
};

// A vector in allocateZeroed memory: one that holds a few hundred kilobytes
// or more is filled at little more than the cost of writing it.
template <class T> using LargeVector = std::vector<T, LargeAllocator<T>>;

// A block of allocateZeroed memory, owned.
class LargeBuffer {
public:
    LargeBuffer() = default;
    // Room for `size` bytes, all zero. Throws std::bad_alloc.
    explicit LargeBuffer(std::size_t size);
    LargeBuffer(LargeBuffer&& other) noexcept;
    LargeBuffer& operator=(LargeBuffer&& other) noexcept;
    LargeBuffer(const LargeBuffer&) = delete;
    LargeBuffer& operator=(const LargeBuffer&) = delete;
    ~LargeBuffer();

    std::uint8_t* data() { return data_; }
    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    void release() noexcept;

    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

} // namespace quenmarsh
