// SPDX-License-Identifier: MIT
#pragma once

// A set of whole numbers below 2^32 - 1 (the vertex numbers a line joins,
// packed), by open addressing: a slot holds key + 1, 0 when empty.
// It holds at most half its slots, so a lookup touches one or two slots on
// average, and it grows by doubling: n distinct keys cost O(n) time and at
// most 16 n bytes, whatever their order.

#include "large_buffer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace quenmarsh::view {

class PairSet {
public:
    // Adds `key`; false when it was there already.
    bool insert(std::uint32_t key) {
        if (2 * (size_ + 1) > slots_.size())
            grow();
        for (std::size_t i = slot(key);; i = (i + 1) & mask_) {
            if (slots_[i] == key + 1)
                return false;
            if (slots_[i] == 0) {
                slots_[i] = key + 1;
                ++size_;
                return true;
            }
        }
    }
    bool contains(std::uint32_t key) const {
        if (slots_.empty())
            return false;
        for (std::size_t i = slot(key);; i = (i + 1) & mask_) {
            if (slots_[i] == key + 1)
                return true;
            if (slots_[i] == 0)
                return false;
        }
    }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

private:
    std::size_t slot(std::uint32_t key) const {
        return static_cast<std::size_t>((std::uint64_t{key} * 0x9E3779B97F4A7C15ull) >> 32) & mask_;
    }
    void grow() {
        auto old = std::move(slots_);
        slots_.assign(std::max<std::size_t>(4096, old.size() * 2), 0);
        mask_ = slots_.size() - 1;
        size_ = 0;
        for (auto k : old)
            if (k)
                insert(k - 1);
    }
    LargeVector<std::uint32_t> slots_;
    std::size_t mask_ = 0;
    std::size_t size_ = 0;
};

} // namespace quenmarsh::view
