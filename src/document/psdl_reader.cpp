#include "psdl_reader.h"

#include "number_text.h"
#include "psdl_layout.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <new>
#include <string_view>
#include <utility>

namespace quenmarsh {

namespace {

// The file is little-endian whatever the host is; compilers turn these into
// plain loads on little-endian machines.
std::uint32_t loadU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::int32_t loadI32(const std::uint8_t* p) {
    return static_cast<std::int32_t>(loadU32(p));
}
std::int16_t loadI16(const std::uint8_t* p) {
    return static_cast<std::int16_t>(
        static_cast<std::uint16_t>(static_cast<unsigned>(p[0]) | static_cast<unsigned>(p[1]) << 8));
}
float loadF32(const std::uint8_t* p) {
    return std::bit_cast<float>(loadU32(p));
}

// A stored index plus one must still fit 16 bits.
constexpr std::int16_t kIndexOverflow = 0x7FFF;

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

struct StagedVertex {
    std::int32_t x = 0, y = 0, z = 0;
    std::array<float, 3> reals{};
};

// Takes the bytes apart into a staging area; the document is only written by
// commit(), after every byte has been accepted, so a refused file leaves the
// open document exactly as it was.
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
    std::vector<StagedVertex> vertices_; // vertex i at i - 1
    std::vector<std::string> textureNames_;
    std::vector<PolygonCounts> polygonCounts_; // polygon p at p - 1
    PointLists pointLists_;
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

    const auto whole = static_cast<std::int32_t>(
        std::min<std::uint64_t>(static_cast<std::uint64_t>(n), remaining() / 12));
    vertices_.resize(static_cast<std::size_t>(whole));
    if (buildRows_)
        rows_.list9.reserve(static_cast<std::size_t>(whole));
    for (std::int32_t i = 0; i < whole; ++i) {
        const std::uint8_t* rec = data_ + pos_;
        StagedVertex& v = vertices_[static_cast<std::size_t>(i)];
        std::int32_t rounded[3];
        for (int r = 0; r < 3; ++r) {
            const float real = loadF32(rec + 4 * r);
            v.reals[static_cast<std::size_t>(r)] = real;
            const auto whole32 = roundToInt32(real);
            if (!whole32) {
                std::string reason;
                if (std::isnan(real))
                    reason = "a coordinate is not a number";
                else if (std::isinf(real))
                    reason = "a coordinate is infinite";
                else
                    reason = "the coordinate " + singleToText(real) +
                             " does not fit a 32-bit whole number";
                return refused(LoadError::Kind::BadValue, pos_ + 4 * static_cast<unsigned>(r),
                               numbered(kRealNames[r], i + 1), reason);
            }
            rounded[r] = *whole32;
        }
        v.x = rounded[0];
        v.z = rounded[1];
        v.y = rounded[2];
        pos_ += psdl::kVertexRecordSize;
        if (buildRows_)
            rows_.list9.push_back(vertexRowText(i + 1));
    }
    if (whole < n)
        return truncated(numbered(kRealNames[remaining() / 4], whole + 1));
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

std::optional<LoadError> Reader::readTextures() {
    if (remaining() < 4)
        return truncated("texture count");
    const std::uint64_t countAt = pos_;
    const std::int32_t stored = loadI32(data_ + pos_);
    pos_ += 4;
    if (stored < 1)
        return limit(countAt, "texture count",
                     "the stored texture count is " + std::to_string(stored) +
                         ", but a terrain file stores at least 1");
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
    if (remaining() < 4)
        return truncated("polygon count");
    const std::uint64_t countAt = pos_;
    const std::int32_t stored = loadI32(data_ + pos_);
    pos_ += 4;
    if (stored < 1)
        return limit(countAt, "polygon count",
                     "the stored polygon count is " + std::to_string(stored) +
                         ", but a terrain file stores at least 1");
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
            rows_.combo1.push_back(numbered("", p));
        rows_.list2.push_back(concat("PolygonerTotal : ", polygonCount_));
        rows_.list6.reserve(4 * count);
        rows_.list8.reserve(count);
    }
    polygonCounts_.reserve(count);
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
    polygonCounts_.push_back({outline, attributes});

    // Where this polygon's numbers land in its point-list row: the outline at
    // 1..outline, attribute words 3.. at outline + 3 onward. Checked from the
    // counts so that no count, however absurd, costs a loop.
    const bool writesOutline = outline >= 1;
    const bool writesAttributes = attributes >= 3;
    const std::int64_t firstAttributePos = static_cast<std::int64_t>(outline) + 3;
    const std::int64_t lastAttributePos = static_cast<std::int64_t>(outline) + attributes;
    if ((writesOutline || writesAttributes) && p > kMaxPointListPolygon) {
        const bool byOutline = writesOutline;
        return limit(
            byOutline ? outlineAt : attributeAt,
            numbered(byOutline ? "outline count of polygon " : "attribute count of polygon ", p),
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
    if (writesAttributes && firstAttributePos < 0)
        return limit(attributeAt, numbered("attribute count of polygon ", p),
                     "with " + std::to_string(outline) +
                         " outline entries, the attribute words of "
                         "polygon " +
                         std::to_string(p) + " would start at point position " +
                         std::to_string(firstAttributePos) + ", before the first position 0");

    std::int16_t* row = nullptr;
    if (writesOutline || writesAttributes) {
        const auto last = static_cast<std::int32_t>(std::max<std::int64_t>(
            writesOutline ? outline : 0, writesAttributes ? lastAttributePos : 0));
        row = pointLists_.resetRow(p, last).data();
    }

    // Outline entries: an index word, then a word the editor skips. The loops
    // only note an overflowing index and look for it afterwards, which keeps
    // them branch-free for the capacity-sized polygons.
    if (writesOutline) {
        const auto whole = static_cast<std::int32_t>(
            std::min<std::uint64_t>(static_cast<std::uint64_t>(outline), remaining() / 4));
        const std::uint8_t* src = data_ + pos_;
        std::int16_t* dst = row + 1;
        bool overflow = false;
        for (std::int32_t k = 0; k < whole; ++k) {
            const std::int16_t v = loadI16(src + 4 * k);
            overflow |= v == kIndexOverflow;
            dst[k] = static_cast<std::int16_t>(v + 1);
        }
        if (overflow) {
            std::int32_t k = 0;
            while (loadI16(src + 4 * k) != kIndexOverflow)
                ++k;
            return limit(pos_ + 4 * static_cast<std::uint64_t>(k),
                         ofPolygon("outline entry ", k + 1, p),
                         "vertex index 32767 is beyond the largest the editor takes, 32766");
        }
        pos_ += 4 * static_cast<std::uint64_t>(whole);
        if (whole < outline)
            return truncated(ofPolygon("outline entry ", whole + 1, p));
    }
    progress(80);

    if (attributes >= 1) {
        const auto whole = static_cast<std::int32_t>(
            std::min<std::uint64_t>(static_cast<std::uint64_t>(attributes), remaining() / 2));
        const std::uint8_t* src = data_ + pos_;
        bool overflow = false;
        for (std::int32_t k = 0; k < std::min(whole, 2); ++k)
            overflow |= loadI16(src + 2 * k) == kIndexOverflow;
        if (whole > 2) {
            // Word k (from 1) lands at position outline + k; words 1 and 2 are
            // not stored.
            std::int16_t* dst = row + firstAttributePos;
            for (std::int32_t k = 2; k < whole; ++k) {
                const std::int16_t w = loadI16(src + 2 * k);
                overflow |= w == kIndexOverflow;
                dst[k - 2] = static_cast<std::int16_t>(w + 1);
            }
        }
        if (overflow) {
            std::int32_t k = 0;
            while (loadI16(src + 2 * k) != kIndexOverflow)
                ++k;
            return limit(pos_ + 2 * static_cast<std::uint64_t>(k),
                         ofPolygon("attribute word ", k + 1, p),
                         "the value 32767 is beyond the largest the editor takes, 32766");
        }
        pos_ += 2 * static_cast<std::uint64_t>(whole);
        if (whole < attributes)
            return truncated(ofPolygon("attribute word ", whole + 1, p));
    }
    return std::nullopt;
}

void Reader::commit(TerrainDocument& doc) {
    // Nothing here allocates or can fail: the document changes whole or not at all.
    doc.vertexCount = vertexCount_;
    for (std::size_t i = 0; i < vertices_.size(); ++i) {
        const StagedVertex& v = vertices_[i];
        doc.vertexX[i + 1] = v.x;
        doc.vertexY[i + 1] = v.y;
        doc.vertexZ[i + 1] = v.z;
        doc.vertexReals[i + 1] = v.reals;
        doc.vertexLabelSet[i + 1] = true;
    }
    doc.heightCount = heightCount_;
    doc.textureCount = textureCount_;
    doc.textureNames = std::move(textureNames_);
    doc.polygonCount = polygonCount_;
    std::copy(polygonCounts_.begin(), polygonCounts_.end(), doc.polygonCounts.begin() + 1);
    doc.pointLists = std::move(pointLists_);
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

std::string vertexRowText(std::int64_t vertex) {
    std::string text = "00000";
    appendInt(text, vertex);
    return text.substr(text.size() - 6);
}

} // namespace quenmarsh
