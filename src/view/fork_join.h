// SPDX-License-Identifier: MIT
#pragma once

// Pieces of work that may run side by side: the one way the drawing code
// uses more threads than its own. Each piece writes only what is its own
// (its part of a picture, its own list), so the results do not depend on
// whether they ran together or one after the other.

#include <algorithm>
#include <cstddef>
#include <thread>

namespace quenmarsh::view {

// Below about this many steps of work (a line looked at, a pixel set), a
// second thread costs more to start than it saves: callers pass
// `work >= kWorthASecondThread` as forkJoin's `split`.
inline constexpr std::size_t kWorthASecondThread = std::size_t{1} << 16;

// The threads the machine runs at once, at least one.
inline std::size_t cores() {
    static const std::size_t n = std::max(1u, std::thread::hardware_concurrency());
    return n;
}

// Whether the machine has two cores or more.
inline bool twoCores() { return cores() >= 2; }

// The bands of rows a picture or a frame is painted in side by side where
// its draws are many: one a core, two to four. Each band looks at every
// draw its rows may show; in a picture, eight bands were no faster than
// four.
inline std::size_t bandsOfRows() { return std::clamp<std::size_t>(cores(), 2, 4); }

// Runs a() here and b() on a second thread, side by side, when `split` is
// true and twoCores(); otherwise a() then b() here. Returns once both are
// done.
template <class A, class B> void forkJoin(bool split, A&& a, B&& b) {
    if (!split || !twoCores()) {
        a();
        b();
        return;
    }
    std::jthread other([&b] { b(); }); // joined on the way out, even if a() throws
    a();
}

// Runs f(k) for k = first..last - 1 (first < last) as forkJoin runs two
// pieces, halving the range until each piece is one k: last - first - 1
// more threads.
template <class F> void forkJoinEach(std::size_t first, std::size_t last, F&& f) {
    if (last - first == 1) {
        f(first);
        return;
    }
    const std::size_t middle = first + (last - first) / 2;
    forkJoin(
        true, [&] { forkJoinEach(first, middle, f); }, [&] { forkJoinEach(middle, last, f); });
}

} // namespace quenmarsh::view
