// SPDX-License-Identifier: MIT
#include "large_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <random>
#include <utility>
#include <vector>

using namespace quenmarsh;

namespace {

std::size_t nonZero(const void* block, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(block);
    return static_cast<std::size_t>(
        std::count_if(bytes, bytes + size, [](std::uint8_t b) { return b != 0; }));
}

} // namespace

TEST(LargeMemory, BlocksHandedOutAgainAreAllZero) {
    // Memory given back may be handed out again for the next block; each
    // block must come all zero, however much of it any holder before wrote,
    // from a few hundred kilobytes up to several large pages.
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

TEST(LargeMemory, BlocksHeldAtOnceNeverOverlap) {
    // Blocks of a few hundred kilobytes, each less than a large page. Held
    // at once, each keeps what was written into it whatever the others
    // write; given back in any order and taken again, each comes back all
    // zero.
    constexpr std::size_t kB = 1024;
    std::mt19937 rng(7);
    std::vector<std::pair<std::uint8_t*, std::size_t>> held;
    for (int round = 0; round < 6; ++round) {
        while (held.size() < 24) {
            const std::size_t size = 128 * kB + rng() % (900 * kB);
            auto* block = static_cast<std::uint8_t*>(allocateZeroed(size));
            ASSERT_EQ(nonZero(block, size), 0u) << size << " bytes";
            std::memset(block, int(held.size() + 1), size);
            held.emplace_back(block, size);
        }
        for (std::size_t k = 0; k < held.size(); ++k) {
            const auto [block, size] = held[k];
            EXPECT_EQ(std::count(block, block + size, std::uint8_t(k + 1)), std::ptrdiff_t(size))
                << "block " << k;
        }
        // Give back most of them, in no order, keeping the rest as they are
        // and renumbering them.
        std::shuffle(held.begin(), held.end(), rng);
        const std::size_t keep = rng() % 6;
        for (std::size_t k = keep; k < held.size(); ++k)
            freeZeroed(held[k].first, held[k].second);
        held.resize(keep);
        for (std::size_t k = 0; k < held.size(); ++k)
            std::memset(held[k].first, int(k + 1), held[k].second);
    }
    for (const auto& [block, size] : held)
        freeZeroed(block, size);
}

TEST(LargeMemory, SizesAroundWhereBlocksAreMapped) {
    // Blocks from the heap and blocks mapped from the system, at and beside
    // the size where one gives way to the other and the ends of large pages:
    // each is zero and writable to its last byte, and zero again when taken
    // after a holder of the same size filled it. A vector grows from the one
    // to the other keeping what it holds.
    constexpr std::size_t kB = 1024, MB = 1024 * kB;
    for (const std::size_t size : {std::size_t{1}, std::size_t{4095}, 128 * kB - 1, 128 * kB,
                                   128 * kB + 1, 2 * MB - 1, 2 * MB, 2 * MB + 1, 5 * MB + 3}) {
        for (int round = 0; round < 2; ++round) {
            LargeBuffer block(size);
            ASSERT_EQ(block.size(), size);
            EXPECT_EQ(nonZero(block.data(), size), 0u) << size << " bytes, round " << round;
            std::memset(block.data(), 0x5A, size);
        }
    }
    LargeVector<std::uint32_t> grown;
    for (std::uint32_t i = 0; i < 600'000; ++i)
        grown.push_back(i * 2654435761u);
    std::uint32_t wrong = 0;
    for (std::uint32_t i = 0; i < grown.size(); ++i)
        wrong += grown[i] != i * 2654435761u;
    EXPECT_EQ(wrong, 0u);
}

TEST(LargeMemory, ImpossibleSizesThrowBadAlloc) {
    // Sizes no system can give, up to the largest that fits a size: each is
    // refused with std::bad_alloc, never a block shorter than asked for.
    constexpr auto kMost = std::numeric_limits<std::size_t>::max();
    for (const std::size_t size :
         {kMost, kMost - 1, kMost - (std::size_t{3} << 20), kMost / 2, std::size_t{1} << 60}) {
        EXPECT_THROW(LargeBuffer block(size), std::bad_alloc) << size;
        EXPECT_THROW(freeZeroed(allocateZeroed(size), size), std::bad_alloc) << size;
    }
}
