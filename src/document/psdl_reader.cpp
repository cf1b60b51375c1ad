// SPDX-License-Identifier: MIT
#include "psdl_reader.h"

#include "number_text.h"
#include "psdl_layout.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <new>
#include <string_view>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quenmarsh {

namespace {

// The file is little-endian whatever the host is. On a little-endian host
// these are plain loads the compiler can vectorise.
std::uint32_t loadU32(const std::uint8_t* p) {
    if constexpr (std::endian::native == std::endian::little) {
        std::uint32_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    } else {
        return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
               static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
    }
}
std::int32_t loadI32(const std::uint8_t* p) {
    return static_cast<std::int32_t>(loadU32(p));
}
std::uint16_t loadU16(const std::uint8_t* p) {
    if constexpr (std::endian::native == std::endian::little) {
        std::uint16_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    } else {
        return static_cast<std::uint16_t>(static_cast<unsigned>(p[0]) | static_cast<unsigned>(p[1])
                                                                            << 8);
    }
}
float loadF32(const std::uint8_t* p) {
    return std::bit_cast<float>(loadU32(p));
}

// A stored index plus one must still fit 16 bits.
constexpr std::int16_t kIndexOverflow = 0x7FFF;

// Outline entries (an index word, then a word the editor skips: a stride of
// 4 bytes) and attribute words (a stride of 2) make up nearly all of a large
// file, so these two loops decide how fast a file loads. On x86-64 they take
// 16 bytes at a time with SSE2, which every such processor has; elsewhere
// the plain loops below do the same work.
template <std::size_t Stride> bool isOverflow(const std::uint8_t* word) {
    return loadU16(word) == static_cast<std::uint16_t>(kIndexOverflow);
}

// Index of the first of `count` words, found every Stride bytes from `src`,
// that is 32767; `count` when there is none.
template <std::size_t Stride>
std::int32_t findIndexOverflow(const std::uint8_t* src, std::int32_t count) {
    static_assert(Stride == 2 || Stride == 4);
    std::int32_t k = 0;
#if defined(__SSE2__)
    // 16 words a block; a block with a hit is searched word by word below.
    constexpr std::int32_t kBlock = 16;
    const __m128i overflow =
        Stride == 4 ? _mm_set1_epi32(0x7FFF0000) : _mm_set1_epi16(kIndexOverflow);
    for (; k + kBlock <= count; k += kBlock) {
        const std::uint8_t* s = src + Stride * static_cast<std::size_t>(k);
        __m128i hits = _mm_setzero_si128();
        for (std::size_t i = 0; i < Stride * kBlock; i += 16) {
            __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            if constexpr (Stride == 4) // the index word alone, in the upper half
                hits = _mm_or_si128(hits, _mm_cmpeq_epi32(_mm_slli_epi32(x, 16), overflow));
            else
                hits = _mm_or_si128(hits, _mm_cmpeq_epi16(x, overflow));
        }
        if (_mm_movemask_epi8(hits) != 0)
            break;
    }
#endif
    for (; k < count; ++k)
        if (isOverflow<Stride>(src + Stride * static_cast<std::size_t>(k)))
            return k;
    return count;
}

// Stores each of `count` words, found every Stride bytes from `src`, plus one
// in 16 bits into `dst`. None of them is 32767, so no sum overflows.
template <std::size_t Stride>
void storeVertexNumbers(const std::uint8_t* src, std::int16_t* dst, std::int32_t count) {
    static_assert(Stride == 2 || Stride == 4);
    std::int32_t k = 0;
#if defined(__SSE2__)
    const __m128i one = _mm_set1_epi16(1);
    for (; k + 8 <= count; k += 8) {
        const std::uint8_t* s = src + Stride * static_cast<std::size_t>(k);
        __m128i words;
        if constexpr (Stride == 4) {
            // Sign-extend each index word to 32 bits, then pack the two
            // halves back into eight 16-bit words (no saturation can occur).
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16));
            words = _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(a, 16), 16),
                                    _mm_srai_epi32(_mm_slli_epi32(b, 16), 16));
        } else {
            words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + k), _mm_add_epi16(words, one));
    }
#endif
    for (; k < count; ++k)
        dst[k] = static_cast<std::int16_t>(loadU16(src + Stride * static_cast<std::size_t>(k)) + 1);
}

// A vertex real that rounds into 32 bits: every float in [-2^31, 2^31) does
// (floats that large are whole already); NaN fails both tests.
bool fitsInt32(float real) {
    return real >= -2147483648.0f && real < 2147483648.0f;
}

// The same rounding as roundToInt32 (nearest, ties to even) for a real that
// fits, without a library call per coordinate: adding and taking away 1.5 *
// 2^52 leaves no bits for a fraction, so the double addition itself rounds,
// in the default mode, to the nearest whole number, ties to even.
std::int32_t roundFitting(float real) {
    constexpr double kShift = 6755399441055744.0; // 1.5 * 2^52
    const double shifted = static_cast<double>(real) + kShift;
    return static_cast<std::int32_t>(shifted - kShift);
}

// Text building without streams: these run once per row of a 50,000-row list.
void appendInt(std::string& s, std::int64_t value) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    s.append(buf, r.ptr);
}

std::string concat(std::string_view a, std::int64_t n, std::string_view b = {}) {
    std::string s;
    s.reserve(a.size() + 12 + b.size());
    s.append(a);
    appendInt(s, n);
    s.append(b);
    return s;
}

std::string numbered(std::string_view what, std::int64_t n) {
    return concat(what, n);
}

std::string ofPolygon(std::string_view what, std::int64_t k, std::int64_t p) {
    std::string s = concat(what, k, " of polygon ");
    appendInt(s, p);
    return s;
}

const char* const kRealNames[3] = {"X of vertex ", "Z of vertex ", "Y of vertex "};

// Where a polygon's records are and which point-list positions they reach.
struct StagedPolygon {
    PolygonCounts counts;
    std::uint64_t outlineAt = 0;    // first outline entry
    std::int32_t lastPosition = -1; // -1 when the polygon writes no point-list entry
};

// The first pass, run(), takes the bytes apart, checks every one of them and
// builds the rows; the document is only written by commit(), after the whole
// file has been accepted, so a refused file leaves the open document exactly
// as it was. commit() reads the vertex records and the point lists from the
// bytes a second time rather than staging them: that keeps the point lists'
// memory in the document from load to load.
class Reader {
public:
    Reader(std::span<const std::uint8_t> bytes, const LoadOptions& options)
        : data_(bytes.data()), size_(bytes.size()), options_(options),
          buildRows_(options.buildRows) {}

    std::optional<LoadError> run();
    void commit(TerrainDocument& doc);
    LoadRows takeRows() { return std::move(rows_); }

private:
    std::uint64_t remaining() const { return size_ - pos_; }
    void progress(int value) {
        if (options_.onProgress)
            options_.onProgress(value);
    }

    LoadError truncated(std::string field) const {
        LoadError e;
        e.kind = LoadError::Kind::Truncated;
        e.offset = size_;
        e.message = "file ends at byte " + std::to_string(size_) + " while reading " + field;
        e.field = std::move(field);
        return e;
    }
    static LoadError refused(LoadError::Kind kind, std::uint64_t offset, std::string field,
                             const std::string& reason) {
        LoadError e;
        e.kind = kind;
        e.offset = offset;
        e.message = reason + " (" + field + " at byte " + std::to_string(offset) + ")";
        e.field = std::move(field);
        return e;
    }
    static LoadError limit(std::uint64_t offset, std::string field, const std::string& reason) {
        return refused(LoadError::Kind::Limit, offset, std::move(field), reason);
    }

    std::optional<LoadError> readVertices();
    std::optional<LoadError> readHeights();
    std::optional<LoadError> readStoredCount(const char* what, std::uint64_t& countAt,
                                             std::int32_t& stored);
    std::optional<LoadError> readTextures();
    std::optional<LoadError> readPolygons();
    std::optional<LoadError> readPolygon(std::int32_t p);

    const std::uint8_t* data_;
    std::uint64_t size_;
    std::uint64_t pos_ = 0;
    const LoadOptions& options_;
    bool buildRows_;
    LoadRows rows_;

    std::int32_t vertexCount_ = 0;
    std::int32_t heightCount_ = 0;
    std::int32_t textureCount_ = 0;
    std::int32_t polygonCount_ = 0;
    std::vector<std::string> textureNames_;
    std::vector<StagedPolygon> polygons_; // polygon p at p - 1
};

std::optional<LoadError> Reader::run() {
    if (size_ < 2 || data_[0] != psdl::kSignature1 || data_[1] != psdl::kSignature2) {
        LoadError e;
        e.kind = LoadError::Kind::WrongSignature;
        e.offset = 0;
        e.field = "signature";
        e.message = kWrongFileFormat;
        return e;
    }
    progress(10);

    // Bytes 2..7 mean nothing to the editor; reading goes on at the vertex count.
    if (size_ < psdl::kHeaderSize)
        return truncated("vertex count");
    pos_ = psdl::kVertexCountOffset;
    vertexCount_ = loadI32(data_ + pos_);
    pos_ += 4;
    if (buildRows_)
        rows_.list2.push_back(concat("VertexTotal = ", vertexCount_));
    if (auto e = readVertices())
        return e;
    progress(20);

    if (auto e = readHeights())
        return e;
    progress(30);

    if (auto e = readTextures())
        return e;
    progress(40);

    if (auto e = readPolygons())
        return e;
    progress(100);
    progress(0);
    return std::nullopt;
}

std::optional<LoadError> Reader::readVertices() {
    const std::int32_t n = vertexCount_;
    if (n > kMaxVertex)
        return limit(psdl::kVertexCountOffset, "vertex count",
                     "the file has " + std::to_string(n) + " vertices; the editor holds at most " +
                         std::to_string(kMaxVertex));
    if (n <= 0)
        return std::nullopt;

    // Each real is checked as it comes, those of a last record the file cuts
    // short too, before the end of the file is reported.
    const auto badReal = [&](std::uint64_t at, unsigned r, std::int32_t vertex) {
        const float real = loadF32(data_ + at);
        std::string reason;
        if (std::isnan(real))
            reason = "a coordinate is not a number";
        else if (std::isinf(real))
            reason = "a coordinate is infinite";
        else
            reason = "the coordinate " + singleToText(real) + " does not fit a 32-bit whole number";
        return refused(LoadError::Kind::BadValue, at, numbered(kRealNames[r], vertex), reason);
    };
    const auto whole = static_cast<std::int32_t>(
        std::min<std::uint64_t>(static_cast<std::uint64_t>(n), remaining() / 12));
    if (buildRows_)
        rows_.list9.reserve(static_cast<std::size_t>(whole));
    for (std::int32_t i = 1; i <= whole; ++i) {
        for (unsigned r = 0; r < 3; ++r)
            if (!fitsInt32(loadF32(data_ + pos_ + 4 * r)))
                return badReal(pos_ + 4 * r, r, i);
        pos_ += psdl::kVertexRecordSize;
        if (buildRows_)
            rows_.list9.push_back(vertexRowText(i));
    }
    if (whole < n) {
        const auto present = static_cast<unsigned>(remaining() / 4);
        for (unsigned r = 0; r < present; ++r)
            if (!fitsInt32(loadF32(data_ + pos_ + 4 * r)))
                return badReal(pos_ + 4 * r, r, whole + 1);
        return truncated(numbered(kRealNames[present], whole + 1));
    }
    return std::nullopt;
}

std::optional<LoadError> Reader::readHeights() {
    if (remaining() < 4)
        return truncated("height count");
    heightCount_ = loadI32(data_ + pos_);
    pos_ += 4;
    if (buildRows_)
        rows_.list2.push_back(concat("Vertex2Total = ", heightCount_));
    if (heightCount_ <= 0)
        return std::nullopt;
    const std::uint64_t need = 4 * static_cast<std::uint64_t>(heightCount_);
    if (remaining() < need)
        return truncated(numbered("height value ", static_cast<std::int64_t>(remaining() / 4) + 1));
    pos_ += need;
    return std::nullopt;
}

// The texture and polygon counts are stored one more than the records that
// follow them, so a stored count below 1 cannot be a terrain file.
std::optional<LoadError> Reader::readStoredCount(const char* what, std::uint64_t& countAt,
                                                 std::int32_t& stored) {
    if (remaining() < 4)
        return truncated(what);
    countAt = pos_;
    stored = loadI32(data_ + pos_);
    pos_ += 4;
    if (stored < 1)
        return limit(countAt, what,
                     std::string("the stored ") + what + " is " + std::to_string(stored) +
                         ", but a terrain file stores at least 1");
    return std::nullopt;
}

std::optional<LoadError> Reader::readTextures() {
    std::uint64_t countAt = 0;
    std::int32_t stored = 0;
    if (auto error = readStoredCount("texture count", countAt, stored))
        return error;
    textureCount_ = stored - 1;
    if (buildRows_)
        rows_.list2.push_back(concat("TexturesTotal= ", textureCount_));

    // Every name takes at least its length byte, so the bytes left bound what
    // is worth reserving, however large the stored count.
    const auto likely =
        std::min<std::uint64_t>(static_cast<std::uint64_t>(textureCount_), remaining());
    textureNames_.reserve(static_cast<std::size_t>(likely) + 1);
    textureNames_.emplace_back();
    if (buildRows_)
        rows_.list7.reserve(static_cast<std::size_t>(likely));
    for (std::int32_t j = 1; j <= textureCount_; ++j) {
        if (remaining() < 1)
            return truncated(numbered("length of texture name ", j));
        const std::uint8_t length = data_[pos_++];
        if (remaining() < length)
            return truncated(numbered("texture name ", j));
        std::string& name = textureNames_.emplace_back(reinterpret_cast<const char*>(data_ + pos_),
                                                       static_cast<std::size_t>(length));
        pos_ += length;
        if (buildRows_) {
            std::string row;
            row.reserve(14 + name.size());
            appendInt(row, j);
            row.append(" : ");
            row.append(name);
            rows_.list7.push_back(std::move(row));
        }
    }
    return std::nullopt;
}

std::optional<LoadError> Reader::readPolygons() {
    std::uint64_t countAt = 0;
    std::int32_t stored = 0;
    if (auto error = readStoredCount("polygon count", countAt, stored))
        return error;
    if (stored - 1 > kMaxPolygonCounts)
        return limit(countAt, "polygon count",
                     "the file has " + std::to_string(stored - 1) +
                         " polygons; the editor holds at most " +
                         std::to_string(kMaxPolygonCounts));
    if (remaining() < 4)
        return truncated("the four bytes after the polygon count");
    pos_ += 4;
    polygonCount_ = stored - 1;

    const auto count = static_cast<std::size_t>(polygonCount_);
    if (buildRows_) {
        rows_.combo1.reserve(count);
        for (std::int32_t p = 1; p <= polygonCount_; ++p)
            rows_.combo1.push_back(intToText(p));
        rows_.list2.push_back(concat("PolygonerTotal : ", polygonCount_));
        rows_.list6.reserve(4 * count);
        rows_.list8.reserve(count);
    }
    polygons_.reserve(count);
    for (std::int32_t p = 1; p <= polygonCount_; ++p)
        if (auto e = readPolygon(p))
            return e;
    return std::nullopt;
}

std::optional<LoadError> Reader::readPolygon(std::int32_t p) {
    if (remaining() < 4)
        return truncated(numbered("outline count of polygon ", p));
    const std::uint64_t outlineAt = pos_;
    const std::int32_t outline = loadI32(data_ + pos_);
    pos_ += 4;
    if (remaining() < 4)
        return truncated(numbered("attribute count of polygon ", p));
    const std::uint64_t attributeAt = pos_;
    const std::int32_t attributes = loadI32(data_ + pos_);
    pos_ += 4;

    if (buildRows_) {
        rows_.list6.emplace_back("______________");
        rows_.list8.push_back(concat("_____ ", p, " _______"));
        rows_.list6.push_back(numbered("Polygone ", p));
        rows_.list6.push_back(numbered("1.data : ", outline));
        rows_.list6.push_back(numbered("2.data : ", attributes));
    }
    StagedPolygon& staged = polygons_.emplace_back();
    staged.counts = {outline, attributes};
    staged.outlineAt = pos_;

    // Where this polygon's numbers land in its point-list row: the outline at
    // 1..outline, attribute words 3.. at outline + 3 onward. Checked from the
    // counts so that no count, however absurd, costs a loop.
    const bool writesOutline = outline >= 1;
    const bool writesAttributes = attributes >= 3;
    const std::int64_t firstAttributePos = static_cast<std::int64_t>(outline) + 3;
    const std::int64_t lastAttributePos = static_cast<std::int64_t>(outline) + attributes;
    if ((writesOutline || writesAttributes) && p > kMaxPointListPolygon) {
        return limit(
            writesOutline ? outlineAt : attributeAt,
            numbered(writesOutline ? "outline count of polygon " : "attribute count of polygon ",
                     p),
            "polygon " + std::to_string(p) +
                " has points, but the editor keeps points only for polygons 1 to " +
                std::to_string(kMaxPointListPolygon));
    }
    if (outline > kMaxPointListPosition)
        return limit(outlineAt, numbered("outline count of polygon ", p),
                     "polygon " + std::to_string(p) + " has " + std::to_string(outline) +
                         " outline entries; a polygon holds at most " +
                         std::to_string(kMaxPointListPosition) + " points");
    if (writesAttributes && lastAttributePos > kMaxPointListPosition)
        return limit(attributeAt, numbered("attribute count of polygon ", p),
                     "the attribute words of polygon " + std::to_string(p) +
                         " would reach point position " + std::to_string(lastAttributePos) +
                         "; a polygon holds at most " + std::to_string(kMaxPointListPosition));
    if (writesAttributes && firstAttributePos < 0) {
        const std::string reason = "with " + std::to_string(outline) +
                                   " outline entries, the attribute words of polygon " +
                                   std::to_string(p) + " would start at point position " +
                                   std::to_string(firstAttributePos) +
                                   ", before the first position 0";
        return limit(attributeAt, numbered("attribute count of polygon ", p), reason);
    }

    if (writesOutline || writesAttributes)
        staged.lastPosition = static_cast<std::int32_t>(std::max<std::int64_t>(
            writesOutline ? outline : 0, writesAttributes ? lastAttributePos : 0));

    // Outline entries: an index word, then a word the editor skips.
    if (writesOutline) {
        const auto whole = static_cast<std::int32_t>(
            std::min<std::uint64_t>(static_cast<std::uint64_t>(outline), remaining() / 4));
        const std::int32_t k = findIndexOverflow<4>(data_ + pos_, whole);
        if (k < whole)
            return limit(pos_ + 4 * static_cast<std::uint64_t>(k),
                         ofPolygon("outline entry ", k + 1, p),
                         "vertex index 32767 is beyond the largest the editor takes, 32766");
        pos_ += 4 * static_cast<std::uint64_t>(whole);
        if (whole < outline)
            return truncated(ofPolygon("outline entry ", whole + 1, p));
    }
    progress(80);

    // Every attribute word counts, also the two that are not stored.
    if (attributes >= 1) {
        const auto whole = static_cast<std::int32_t>(
            std::min<std::uint64_t>(static_cast<std::uint64_t>(attributes), remaining() / 2));
        const std::int32_t k = findIndexOverflow<2>(data_ + pos_, whole);
        if (k < whole)
            return limit(pos_ + 2 * static_cast<std::uint64_t>(k),
                         ofPolygon("attribute word ", k + 1, p),
                         "the value 32767 is beyond the largest the editor takes, 32766");
        pos_ += 2 * static_cast<std::uint64_t>(whole);
        if (whole < attributes)
            return truncated(ofPolygon("attribute word ", whole + 1, p));
    }
    return std::nullopt;
}

void Reader::commit(TerrainDocument& doc) {
    // The one step that may allocate, and it changes all or nothing.
    std::array<std::int32_t, kMaxPointListPolygon + 1> lastPositions;
    lastPositions.fill(-1);
    for (std::size_t i = 0; i < polygons_.size() && i < kMaxPointListPolygon; ++i)
        lastPositions[i + 1] = polygons_[i].lastPosition;
    doc.pointLists.shapeForOverwrite(lastPositions);

    // From here on nothing can fail: every value has been checked.
    doc.vertexCount = vertexCount_;
    const std::uint8_t* rec = data_ + psdl::kHeaderSize;
    for (std::int32_t i = 1; i <= vertexCount_; ++i, rec += psdl::kVertexRecordSize) {
        const auto v = static_cast<std::size_t>(i);
        const std::array<float, 3> reals{loadF32(rec), loadF32(rec + 4), loadF32(rec + 8)};
        doc.vertexX[v] = roundFitting(reals[0]);
        doc.vertexZ[v] = roundFitting(reals[1]);
        doc.vertexY[v] = roundFitting(reals[2]);
        doc.vertexReals[v] = reals;
        doc.vertexLabelSet[v] = true;
    }
    doc.heightCount = heightCount_;
    doc.textureCount = textureCount_;
    doc.textureNames = std::move(textureNames_);
    doc.polygonCount = polygonCount_;
    for (std::size_t i = 0; i < polygons_.size(); ++i) {
        const StagedPolygon& staged = polygons_[i];
        doc.polygonCounts[i + 1] = staged.counts;
        if (staged.lastPosition < 0)
            continue;
        const auto [outline, attributes] = staged.counts;
        std::int16_t* row = doc.pointLists.writableRow(static_cast<std::int32_t>(i + 1)).data();
        const std::uint8_t* src = data_ + staged.outlineAt;
        // Every position of the row gets written: position 0 (attribute
        // words may overwrite it), the outline at 1..outline, then the two
        // positions that attribute words 1 and 2 would take stay 0, and word
        // k from 3 on lands at outline + k.
        row[0] = 0;
        if (outline > 0) {
            storeVertexNumbers<4>(src, row + 1, outline);
            src += 4 * static_cast<std::size_t>(outline);
        }
        if (attributes >= 3) {
            for (std::int32_t pos = std::max(outline, 0) + 1; pos <= outline + 2; ++pos)
                row[pos] = 0;
            storeVertexNumbers<2>(src + 4, row + (outline + 3), attributes - 2);
        }
    }
}

} // namespace

LoadResult readTerrain(std::span<const std::uint8_t> bytes, TerrainDocument& doc,
                       const LoadOptions& options) {
    LoadResult result;
    try {
        Reader reader(bytes, options);
        result.error = reader.run();
        if (!result.error) {
            reader.commit(doc);
            result.rows = reader.takeRows();
        }
    } catch (const std::bad_alloc&) {
        LoadError e;
        e.kind = LoadError::Kind::Limit;
        e.field = "tables";
        e.message = "the file's tables are too large for the memory available";
        result.error = std::move(e);
        result.rows = {};
    }
    return result;
}

std::uint64_t readerExtent(
    std::uint64_t fileSize,
    const std::function<bool(std::uint64_t offset, std::uint8_t* out, std::size_t n)>& readAt) {
    std::uint64_t at = 0;
    // Counts that would take the reader past the end or into a refusal:
    // then it gets the whole file and says what it says about it.
    const auto i32 = [&](std::uint64_t offset, std::int32_t& value) {
        std::uint8_t b[4];
        if (offset + 4 > fileSize || !readAt(offset, b, 4))
            return false;
        value = loadI32(b);
        return true;
    };
    std::int32_t n = 0;
    if (!i32(psdl::kVertexCountOffset, n) || n > kMaxVertex)
        return fileSize;
    at = psdl::vertexSectionEnd(n);
    std::int32_t heights = 0;
    if (!i32(at, heights))
        return fileSize;
    at += 4 + 4 * static_cast<std::uint64_t>(std::max(heights, 0));
    std::int32_t textures = 0;
    if (!i32(at, textures) || textures < 1)
        return fileSize;
    at += 4;
    // Name lengths, read a block at a time: a file may hold millions.
    std::uint8_t block[4096];
    std::uint64_t blockAt = 0;
    std::size_t blockSize = 0;
    for (std::int32_t j = 1; j < textures; ++j) {
        if (at >= fileSize)
            return fileSize;
        if (at < blockAt || at >= blockAt + blockSize) {
            blockAt = at;
            blockSize =
                static_cast<std::size_t>(std::min<std::uint64_t>(sizeof block, fileSize - at));
            if (!readAt(blockAt, block, blockSize))
                return fileSize;
        }
        at += 1 + block[at - blockAt];
    }
    std::int32_t polygons = 0;
    if (!i32(at, polygons) || polygons < 1 || polygons - 1 > kMaxPolygonCounts)
        return fileSize;
    at += 8;
    for (std::int32_t p = 1; p < polygons; ++p) {
        std::int32_t outline = 0;
        std::int32_t attributes = 0;
        if (!i32(at, outline) || !i32(at + 4, attributes))
            return fileSize;
        at += 8 + 4 * static_cast<std::uint64_t>(std::max(outline, 0)) +
              2 * static_cast<std::uint64_t>(std::max(attributes, 0));
    }
    return std::min(at, fileSize);
}

std::string vertexRowText(std::int64_t vertex) {
    // "00000" followed by the number, cut to its last six characters.
    char digits[32] = {'0', '0', '0', '0', '0'};
    const auto end = std::to_chars(digits + 5, digits + sizeof digits, vertex).ptr;
    return std::string(end - 6, end);
}

} // namespace quenmarsh
