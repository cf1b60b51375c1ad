// SPDX-License-Identifier: MIT
#include "fork_join.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <utility>

using namespace quenmarsh::view;

TEST(ForkJoin, RunsBothPartsOnceAndReturnsAfterBoth) {
    // The second part only leaves a second thread when asked to and the
    // machine can run one beside this; either way both have finished when
    // forkJoin returns, however long the second one takes.
    for (const bool split : {false, true}) {
        const std::thread::id here = std::this_thread::get_id();
        std::thread::id ranA, ranB;
        int a = 0;
        std::atomic<int> b = 0;
        forkJoin(
            split,
            [&] {
                ++a;
                ranA = std::this_thread::get_id();
            },
            [&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
                ranB = std::this_thread::get_id();
                ++b;
            });
        EXPECT_EQ(a, 1) << split;
        EXPECT_EQ(b.load(), 1) << split;
        EXPECT_EQ(ranA, here) << split;
        EXPECT_EQ(ranB != here, split && twoCores()) << split;
    }
}

TEST(ForkJoin, EachRunsEveryPieceOnce) {
    for (const auto [first, last] : {std::pair<std::size_t, std::size_t>{0, 1}, {0, 2}, {0, 3},
                                     {2, 7}, {0, 4}}) {
        std::atomic<int> ran[8] = {};
        forkJoinEach(first, last, [&](std::size_t k) { ++ran[k]; });
        for (std::size_t k = 0; k < 8; ++k)
            EXPECT_EQ(ran[k].load(), k >= first && k < last ? 1 : 0) << first << ".." << last;
    }
}
