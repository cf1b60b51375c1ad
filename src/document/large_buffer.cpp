// SPDX-License-Identifier: MIT
#include "large_buffer.h"

#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace quenmarsh {

namespace {

#if defined(__linux__)
constexpr std::size_t kLargePage = std::size_t{2} << 20;
// From here on one large page costs less to fill than the small pages the
// block would otherwise take one by one.
constexpr std::size_t kFromSystem = std::size_t{128} << 10;

std::size_t mappedLength(std::size_t size) {
    return (size + kLargePage - 1) / kLargePage * kLargePage;
}

// A zeroed block of `length` (a multiple of kLargePage) on a large page
// boundary, so that the system can back all of it with large pages.
void* mapBlock(std::size_t length) {
    // One large page more, so that the block can start on a boundary.
    void* raw = ::mmap(nullptr, length + kLargePage, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        throw std::bad_alloc();
    auto* base = static_cast<std::uint8_t*>(raw);
    const std::size_t misalign = reinterpret_cast<std::uintptr_t>(base) % kLargePage;
    const std::size_t head = misalign ? kLargePage - misalign : 0;
    if (head)
        ::munmap(base, head);
    ::munmap(base + head + length, kLargePage - head);
    ::madvise(base + head, length, MADV_HUGEPAGE);
    return base + head;
}
#endif

} // namespace

void* allocateZeroed(std::size_t size) {
    if (size == 0)
        return nullptr;
#if defined(__linux__)
    if (size >= kFromSystem) {
        // Rounded up to large pages, with one more to align it, a size this
        // near the largest would wrap round to a short block.
        if (size > SIZE_MAX - 2 * kLargePage)
            throw std::bad_alloc();
        return mapBlock(mappedLength(size));
    }
#endif
    if (void* block = std::calloc(size, 1))
        return block;
    throw std::bad_alloc();
}

void freeZeroed(void* block, std::size_t size) noexcept {
    if (!block)
        return;
#if defined(__linux__)
    if (size >= kFromSystem) {
        ::munmap(block, mappedLength(size));
        return;
    }
#endif
    std::free(block);
}

LargeBuffer::LargeBuffer(std::size_t size)
    : data_(static_cast<std::uint8_t*>(allocateZeroed(size))), size_(size) {}

LargeBuffer::LargeBuffer(LargeBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

LargeBuffer& LargeBuffer::operator=(LargeBuffer&& other) noexcept {
    if (this != &other) {
        release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

LargeBuffer::~LargeBuffer() {
    release();
}

void LargeBuffer::release() noexcept {
    freeZeroed(data_, size_);
    data_ = nullptr;
    size_ = 0;
}

} // namespace quenmarsh
