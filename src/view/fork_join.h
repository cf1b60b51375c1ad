// SPDX-License-Identifier: MIT
#pragma once

// Two pieces of work that may run side by side: the one way the drawing code
// uses a second thread. Each piece writes only what is its own (its half of
// a picture, its own list), so the results do not depend on whether they ran
// together or one after the other.

#include <cstddef>
#include <thread>

namespace quenmarsh::view {

// Below about this many steps of work (a line looked at, a pixel set), a
// second thread costs more to start than it saves: callers pass
// `work >= kWorthASecondThread` as forkJoin's `split`.
inline constexpr std::size_t kWorthASecondThread = std::size_t{1} << 16;

// Whether the machine has two cores or more.
inline bool twoCores() {
    static const bool two = std::thread::hardware_concurrency() >= 2;
    return two;
}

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

} // namespace quenmarsh::view
