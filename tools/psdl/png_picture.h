// SPDX-License-Identifier: MIT
#pragma once

// PNG files of the pictures render draws: few colours on white, so an
// indexed picture, compressed for speed rather than size.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace psdltool {

// A PNG file of a width x height picture given row by row: as indices into
// a palette of at most 256 0xRRGGBB colours, or as 0xRRGGBB colours. None
// when the input does not fit that or the compressor fails.
std::optional<std::vector<std::uint8_t>> encodeIndexedPng(std::span<const std::uint8_t> indices,
                                                          std::span<const std::uint32_t> palette,
                                                          std::int32_t width, std::int32_t height);
std::optional<std::vector<std::uint8_t>> encodeRgbPng(std::span<const std::uint32_t> colours,
                                                      std::int32_t width, std::int32_t height);

} // namespace psdltool
