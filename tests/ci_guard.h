// SPDX-License-Identifier: MIT
#pragma once

// A case that cannot run here (no tmpfs, no right to mount one, no way to
// lower a limit) may skip on a developer's machine. Under CI it fails: the
// full-disk and read-only proofs must never disappear unnoticed.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace testsupport {
inline bool underCi() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::strcmp(ci, "true") == 0;
}
} // namespace testsupport

#define SKIP_UNLESS_CI(why)                                                                        \
    do {                                                                                           \
        if (::testsupport::underCi())                                                              \
            FAIL() << "cannot run under CI: " << (why);                                            \
        else                                                                                       \
            GTEST_SKIP() << (why);                                                                 \
    } while (false)
