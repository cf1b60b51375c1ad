// SPDX-License-Identifier: MIT
#pragma once

// A set of whole numbers below 2^32 - 1 (the vertex numbers a line joins,
// packed), by open addressing, each with a value of its own where Value is
// not NoValue: a slot holds key + 1, 0 when empty, and the value.
// It holds at most half its slots, so a lookup touches one or two slots on
// average. It grows fourfold while it has fewer than kFourfoldBelow slots,
// which moves fewer keys than doubling does, then by doubling: n distinct
// keys cost O(n) time and at most (4 + sizeof(Value)) max(4n, 2^20) bytes,
// whatever their order.

#include "large_buffer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace quenmarsh::view {

struct NoValue {};

template <class Value = NoValue> class BasicPairSet {
public:
    // Adds `key` with `value`; null when it is new, else the value it was
    // added with, which the caller may change.
    Value* insert(std::uint32_t key, Value value) {
        if (2 * (size_ + 1) > slots_.size())
            grow();
        for (std::size_t i = slot(key);; i = (i + 1) & mask_) {
            Slot& s = slots_[i];
            if (s.key == key + 1)
                return &s.value;
            if (s.key == 0) {
                s = {key + 1, value};
                ++size_;
                return nullptr;
            }
        }
    }
    // Adds `key`; false when it was there already.
    bool insert(std::uint32_t key) { return insert(key, Value{}) == nullptr; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

private:
    struct Slot {
        std::uint32_t key = 0;
        [[no_unique_address]] Value value{};
    };
    std::size_t slot(std::uint32_t key) const {
        return static_cast<std::size_t>((std::uint64_t{key} * 0x9E3779B97F4A7C15ull) >> 32) & mask_;
    }
    void grow() {
        auto old = std::move(slots_);
        // Fourfold, but not past kFourfoldBelow, from which it doubles.
        const std::size_t slots =
            old.size() < kFourfoldBelow ? std::min(old.size() * 4, kFourfoldBelow) : old.size() * 2;
        slots_.assign(std::max<std::size_t>(4096, slots), Slot{});
        mask_ = slots_.size() - 1;
        size_ = 0;
        for (const Slot& s : old)
            if (s.key)
                insert(s.key - 1, s.value);
    }
    static constexpr std::size_t kFourfoldBelow = std::size_t{1} << 20;
    LargeVector<Slot> slots_;
    std::size_t mask_ = 0;
    std::size_t size_ = 0;
};

using PairSet = BasicPairSet<>;

} // namespace quenmarsh::view
