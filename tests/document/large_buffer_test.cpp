#include "large_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

using namespace quenmarsh;

namespace {

std::size_t nonZero(const void* block, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(block);
    return static_cast<std::size_t>(std::count_if(bytes, bytes + size,
                                                  [](std::uint8_t b) { return b != 0; }));
}

} // namespace

TEST(LargeMemory, BlocksHandedOutAgainAreAllZero) {
    // Blocks given back are handed out again for blocks of the same length
    // in pages; each must come back all zero, however much of it any holder
    // before wrote, from a few hundred kilobytes up to past what is kept.
    constexpr std::size_t kB = 1024, MB = 1024 * kB;
    for (const std::size_t sizes : {0, 1, 2}) {
        const std::size_t big = sizes == 0 ? 1900 * kB : sizes == 1 ? 3900 * kB : 9 * MB;
        const std::size_t small = big - 1600 * kB;
        // A holder writes all of a big block, the next one a small part of a
        // small one, the last asks for a big one again.
        for (const std::size_t size : {big, small, big}) {
            void* block = allocateZeroed(size);
            EXPECT_EQ(nonZero(block, size), 0u) << size << " bytes";
            std::memset(block, 0xA5, size == small ? 100 * kB : size);
            freeZeroed(block, size);
        }
    }
}
