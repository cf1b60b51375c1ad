// SPDX-License-Identifier: MIT
#include "large_buffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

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

// Blocks given back, kept mapped for the next block of the same length:
// zeroing what its last holder was handed costs less than fresh pages, which
// the system zeroes whole. Only blocks up to kKeptBlock, and no more than
// kKeptTotal bytes of them.
class KeptBlocks {
public:
    static constexpr std::size_t kKeptBlock = std::size_t{4} << 20;
    static constexpr std::size_t kKeptTotal = std::size_t{32} << 20;

    // A kept block of `length`, all zero, or null.
    void* take(std::size_t length) {
        Block found;
        {
            const std::lock_guard lock(mutex_);
            const auto it = std::find_if(blocks_.begin(), blocks_.end(),
                                         [&](const Block& b) { return b.length == length; });
            if (it == blocks_.end())
                return nullptr;
            found = *it;
            *it = blocks_.back();
            blocks_.pop_back();
            total_ -= length;
        }
        // Past what its holder was handed, the block is zero still.
        std::memset(found.base, 0, found.used);
        return found.base;
    }
    // Keeps a block of `length` that was handed out for `size` bytes; false
    // when it is not kept, and must be unmapped.
    bool keep(void* base, std::size_t length, std::size_t size) {
        if (length > kKeptBlock)
            return false;
        const std::lock_guard lock(mutex_);
        if (total_ + length > kKeptTotal)
            return false;
        blocks_.push_back({base, length, size});
        total_ += length;
        return true;
    }

private:
    struct Block {
        void* base = nullptr;
        std::size_t length = 0;
        std::size_t used = 0; // bytes from the start that may not be zero
    };
    std::mutex mutex_;
    std::vector<Block> blocks_;
    std::size_t total_ = 0;
};

KeptBlocks& keptBlocks() {
    static auto* kept = new KeptBlocks; // outlives every static holder of a block
    return *kept;
}

// A zeroed block of `length` (a multiple of kLargePage) on a large page
// boundary.
std::uint8_t* mapBlock(std::size_t length) {
    if (void* kept = keptBlocks().take(length))
        return static_cast<std::uint8_t*>(kept);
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

// Gives back a block of mapBlock(length) whose first `used` bytes were
// handed out.
void unmapBlock(void* base, std::size_t length, std::size_t used) noexcept {
    if (!keptBlocks().keep(base, length, used))
        ::munmap(base, length);
}

// Blocks of up to kSlabPiece share large pages, handed out one after the
// other from the slab being filled: the system zeroes every byte of a large
// page it hands out, and one page each would cost several times what the
// blocks hold. A slab is given back once all its blocks are.
class Slabs {
public:
    static constexpr std::size_t kSlabPiece = std::size_t{1} << 20;

    void* take(std::size_t size) {
        const std::size_t rounded = (size + kAlign - 1) / kAlign * kAlign;
        const std::lock_guard lock(mutex_);
        if (!filling_ || filling_->next + rounded > kLargePage) {
            if (filling_ && filling_->live == 0)
                release(*filling_);
            slabs_.push_back({mapBlock(kLargePage), 0, 0});
            filling_ = &slabs_.back();
        }
        std::uint8_t* block = filling_->base + filling_->next;
        filling_->next += rounded;
        ++filling_->live;
        return block;
    }
    void give(void* block) noexcept {
        const auto base = reinterpret_cast<std::uintptr_t>(block) / kLargePage * kLargePage;
        const std::lock_guard lock(mutex_);
        for (auto& slab : slabs_) {
            if (reinterpret_cast<std::uintptr_t>(slab.base) != base)
                continue;
            if (--slab.live == 0 && &slab != filling_)
                release(slab);
            return;
        }
    }

private:
    static constexpr std::size_t kAlign = 4096;
    struct Slab {
        std::uint8_t* base = nullptr;
        std::size_t next = 0; // bytes handed out from the start
        std::size_t live = 0; // blocks not given back
    };
    // Unmaps or keeps a slab none of whose blocks is held.
    void release(Slab& slab) noexcept {
        unmapBlock(slab.base, kLargePage, slab.next);
        if (filling_ == &slab)
            filling_ = nullptr;
        const Slab* const last = &slabs_.back();
        slab = slabs_.back();
        if (filling_ == last)
            filling_ = &slab;
        slabs_.pop_back();
    }

    std::mutex mutex_;
    std::deque<Slab> slabs_;
    Slab* filling_ = nullptr;
};

Slabs& slabs() {
    static auto* all = new Slabs; // outlives every static holder of a block
    return *all;
}
#endif

} // namespace

void* allocateZeroed(std::size_t size) {
    if (size == 0)
        return nullptr;
#if defined(__linux__)
    if (size >= kFromSystem)
        return size <= Slabs::kSlabPiece ? slabs().take(size) : mapBlock(mappedLength(size));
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
        if (size <= Slabs::kSlabPiece)
            slabs().give(block);
        else
            unmapBlock(block, mappedLength(size), size);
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
