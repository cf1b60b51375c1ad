// SPDX-License-Identifier: MIT
#include "png_picture.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>
#include <string_view>

namespace psdltool {

namespace {

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// Ends the chunk whose length field starts at `at`: its length and CRC.
void endChunk(std::vector<std::uint8_t>& out, std::size_t at) {
    const auto length = static_cast<std::uint32_t>(out.size() - at - 8);
    for (int i = 0; i < 4; ++i)
        out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(length >> (24 - 8 * i));
    const auto crc = ::crc32(0L, out.data() + at + 4, static_cast<uInt>(out.size() - at - 4));
    put32(out, static_cast<std::uint32_t>(crc));
}

std::size_t beginChunk(std::vector<std::uint8_t>& out, std::string_view type) {
    const std::size_t at = out.size();
    put32(out, 0);
    out.insert(out.end(), type.begin(), type.end());
    return at;
}

void putRgb(std::vector<std::uint8_t>& out, std::uint32_t colour) {
    out.insert(out.end(),
               {static_cast<std::uint8_t>(colour >> 16), static_cast<std::uint8_t>(colour >> 8),
                static_cast<std::uint8_t>(colour)});
}

// A row of indices, Bits each, the leftmost pixel in a byte's highest bits.
template <int Bits> void packRow(std::span<const std::uint8_t> from, std::uint8_t* to) {
    constexpr std::size_t kPerByte = 8 / Bits;
    std::size_t x = 0;
    for (; x + kPerByte <= from.size(); x += kPerByte) {
        unsigned byte = 0;
        for (std::size_t k = 0; k < kPerByte; ++k)
            byte = (byte << Bits) | from[x + k];
        *to++ = static_cast<std::uint8_t>(byte);
    }
    if (x < from.size()) {
        unsigned byte = 0;
        for (std::size_t k = 0; k < kPerByte; ++k)
            byte = (byte << Bits) | (x + k < from.size() ? from[x + k] : 0u);
        *to = static_cast<std::uint8_t>(byte);
    }
}

// Rows 0..rows - 1, each behind its filter byte, compressed as one zlib
// stream and put at the end of `out`. False when the compressor fails.
bool deflateRows(std::size_t rows, std::size_t rowBytes,
                 const std::function<void(std::size_t, std::uint8_t*)>& rowAt,
                 std::vector<std::uint8_t>& out) {
    // Runs of one colour are what these pictures hold: run-length matches
    // alone find them, faster than a search for any match and about as
    // small.
    z_stream z{};
    if (deflateInit2(&z, 1, Z_DEFLATED, 15, 8, Z_RLE) != Z_OK)
        return false;
    const struct End {
        z_stream& z;
        ~End() { deflateEnd(&z); }
    } end{z};
    std::vector<std::uint8_t> row(rowBytes + 1, 0);
    // Room for the worst case, taken at once but touched only as far as it
    // is written.
    out.reserve(out.size() + ::deflateBound(&z, static_cast<uLong>(rows * row.size())) + 64);
    std::uint8_t piece[std::size_t{64} << 10];
    // Compresses what is in z.next_in, and what `flush` asks for, onto out.
    const auto drain = [&](int flush) {
        int status = Z_OK;
        do {
            z.next_out = piece;
            z.avail_out = sizeof piece;
            status = deflate(&z, flush);
            if (status == Z_STREAM_ERROR)
                return false;
            out.insert(out.end(), piece, z.next_out);
        } while (z.avail_out == 0);
        return z.avail_in == 0 && (flush != Z_FINISH || status == Z_STREAM_END);
    };
    for (std::size_t y = 0; y < rows; ++y) {
        rowAt(y, row.data() + 1);
        z.next_in = row.data();
        z.avail_in = static_cast<uInt>(row.size());
        if (!drain(Z_NO_FLUSH))
            return false;
    }
    return drain(Z_FINISH);
}

// The whole file. rowAt(y, samples) fills row y's rowBytes bytes of samples;
// each row goes out behind its filter byte, 0 (none).
std::optional<std::vector<std::uint8_t>>
pngFile(std::int32_t width, std::int32_t height, std::span<const std::uint32_t> palette, int bits,
        std::size_t rowBytes, const std::function<void(std::size_t, std::uint8_t*)>& rowAt) {
    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::size_t at = beginChunk(out, "IHDR");
    put32(out, static_cast<std::uint32_t>(width));
    put32(out, static_cast<std::uint32_t>(height));
    // Bits a sample, indexed (3) or RGB (2), deflate, rows filtered one by
    // one, not interlaced.
    out.insert(out.end(), {static_cast<std::uint8_t>(bits),
                           static_cast<std::uint8_t>(palette.empty() ? 2 : 3), 0, 0, 0});
    endChunk(out, at);
    if (!palette.empty()) {
        at = beginChunk(out, "PLTE");
        for (auto c : palette)
            putRgb(out, c);
        endChunk(out, at);
    }
    at = beginChunk(out, "IDAT");
    // Out of memory while compressing is a picture that could not be
    // encoded.
    try {
        if (!deflateRows(static_cast<std::size_t>(height), rowBytes, rowAt, out))
            return std::nullopt;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    endChunk(out, at);
    endChunk(out, beginChunk(out, "IEND"));
    return out;
}

bool fits(std::int32_t width, std::int32_t height, std::size_t pixels) {
    return width > 0 && height > 0 &&
           pixels == static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
}

} // namespace

std::optional<std::vector<std::uint8_t>> encodeIndexedPng(std::span<const std::uint8_t> indices,
                                                          std::span<const std::uint32_t> palette,
                                                          std::int32_t width, std::int32_t height) {
    if (!fits(width, height, indices.size()) || palette.empty() || palette.size() > 256)
        return std::nullopt;
    if (std::any_of(indices.begin(), indices.end(),
                    [&](std::uint8_t i) { return i >= palette.size(); }))
        return std::nullopt;
    const auto w = static_cast<std::size_t>(width);
    // As few bits an index as the palette allows: the less there is to
    // compress, the sooner it is done.
    const int bits = palette.size() <= 2    ? 1
                     : palette.size() <= 4  ? 2
                     : palette.size() <= 16 ? 4
                                            : 8;
    const std::size_t rowBytes = (w * static_cast<std::size_t>(bits) + 7) / 8;
    return pngFile(width, height, palette, bits, rowBytes, [&](std::size_t y, std::uint8_t* row) {
        const auto from = indices.subspan(y * w, w);
        switch (bits) {
        case 1:
            packRow<1>(from, row);
            break;
        case 2:
            packRow<2>(from, row);
            break;
        case 4:
            packRow<4>(from, row);
            break;
        default:
            std::memcpy(row, from.data(), w);
        }
    });
}

std::optional<std::vector<std::uint8_t>> encodeRgbPng(std::span<const std::uint32_t> colours,
                                                      std::int32_t width, std::int32_t height) {
    if (!fits(width, height, colours.size()))
        return std::nullopt;
    const auto w = static_cast<std::size_t>(width);
    return pngFile(width, height, {}, 8, 3 * w, [&](std::size_t y, std::uint8_t* row) {
        for (auto c : colours.subspan(y * w, w)) {
            *row++ = static_cast<std::uint8_t>(c >> 16);
            *row++ = static_cast<std::uint8_t>(c >> 8);
            *row++ = static_cast<std::uint8_t>(c);
        }
    });
}

} // namespace psdltool
