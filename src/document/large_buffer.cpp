#include "large_buffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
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
#endif

} // namespace

void* allocateZeroed(std::size_t size) {
    if (size == 0)
        return nullptr;
#if defined(__linux__)
    if (size >= kFromSystem) {
        const std::size_t length = mappedLength(size);
        if (void* kept = keptBlocks().take(length))
            return kept;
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
    if (void* block = std::calloc(size, 1))
        return block;
    throw std::bad_alloc();
}

void freeZeroed(void* block, std::size_t size) noexcept {
    if (!block)
        return;
#if defined(__linux__)
    if (size >= kFromSystem) {
        if (!keptBlocks().keep(block, mappedLength(size), size))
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
