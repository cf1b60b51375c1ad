// SPDX-License-Identifier: MIT
// Damaged files, checked against a second reader: a plain, slow, one-field-
// at-a-time reading of the same rules. Every prefix of a few generated files
// and a few thousand seeded mutations of a sample (byte flips, cuts, counts
// set to 0, -1 or huge, indices set to 32767) must either load with exactly
// the tables the plain reading gives, and then save and load again, or be
// refused at the same byte for the same field, with the document untouched.

#include "number_text.h"
#include "psdl_reader.h"
#include "psdl_writer.h"
#include "terrain_generator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <random>
#include <variant>

namespace quenmarsh {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Kind = LoadError::Kind;

struct Stop {
    Kind kind;
    std::uint64_t offset;
    std::string field;
};

// Where the fields worth damaging lie in a file that loads.
struct Field {
    std::size_t offset;
    std::size_t size; // 1 (a name length), 2 (an index word), 4 (a count or real)
    enum { Count, Index, Real } what;
};

struct Plain {
    std::int32_t vertexCount = 0, heightCount = 0, textureCount = 0, polygonCount = 0;
    std::vector<std::array<float, 3>> reals; // vertex i at i - 1
    std::vector<std::string> textureNames{""};
    std::vector<PolygonCounts> counts; // polygon p at p - 1
    PointLists pointLists;
    std::vector<Field> fields;
    std::size_t end = 0; // the byte after the last polygon record
};

class Cursor {
public:
    explicit Cursor(const Bytes& bytes) : bytes_(bytes) {}

    std::size_t at() const { return pos_; }
    template <typename T> T read(const std::string& field) {
        if (bytes_.size() - pos_ < sizeof(T))
            throw Stop{Kind::Truncated, bytes_.size(), field};
        T value;
        std::memcpy(&value, bytes_.data() + pos_, sizeof value);
        pos_ += sizeof value;
        return value;
    }
    void skip(std::size_t n, const std::string& field) {
        if (bytes_.size() - pos_ < n)
            throw Stop{Kind::Truncated, bytes_.size(), field};
        pos_ += n;
    }

private:
    const Bytes& bytes_;
    std::size_t pos_ = 0;
};

std::string of(const std::string& what, std::int64_t k, std::int64_t p) {
    return what + std::to_string(k) + " of polygon " + std::to_string(p);
}

std::variant<Plain, Stop> readPlainly(const Bytes& bytes) {
    static_assert(std::endian::native == std::endian::little, "the plain reader reads as it is");
    if (bytes.size() < 2 || bytes[0] != 0x50 || bytes[1] != 0x53)
        return Stop{Kind::WrongSignature, 0, "signature"};
    Plain f;
    Cursor in(bytes);
    try {
        in.skip(8, "vertex count");
        f.fields.push_back({in.at(), 4, Field::Count});
        f.vertexCount = in.read<std::int32_t>("vertex count");
        if (f.vertexCount > 50000)
            throw Stop{Kind::Limit, 8, "vertex count"};
        const char* names[3] = {"X of vertex ", "Z of vertex ", "Y of vertex "};
        for (std::int32_t i = 1; i <= f.vertexCount; ++i) {
            std::array<float, 3> r{};
            for (int k = 0; k < 3; ++k) {
                const std::string field = names[k] + std::to_string(i);
                f.fields.push_back({in.at(), 4, Field::Real});
                r[k] = in.read<float>(field);
                if (!roundToInt32(r[k]))
                    throw Stop{Kind::BadValue, in.at() - 4, field};
            }
            f.reals.push_back(r);
        }
        f.fields.push_back({in.at(), 4, Field::Count});
        f.heightCount = in.read<std::int32_t>("height count");
        for (std::int32_t h = 1; h <= f.heightCount; ++h)
            in.read<float>("height value " + std::to_string(h));

        const std::size_t texturesAt = in.at();
        f.fields.push_back({texturesAt, 4, Field::Count});
        const auto textures = in.read<std::int32_t>("texture count");
        if (textures < 1)
            throw Stop{Kind::Limit, texturesAt, "texture count"};
        f.textureCount = textures - 1;
        for (std::int32_t j = 1; j <= f.textureCount; ++j) {
            f.fields.push_back({in.at(), 1, Field::Count});
            const auto length =
                in.read<std::uint8_t>("length of texture name " + std::to_string(j));
            std::string name;
            for (int c = 0; c < length; ++c)
                name +=
                    static_cast<char>(in.read<std::uint8_t>("texture name " + std::to_string(j)));
            f.textureNames.push_back(name);
        }

        const std::size_t polygonsAt = in.at();
        f.fields.push_back({polygonsAt, 4, Field::Count});
        const auto polygons = in.read<std::int32_t>("polygon count");
        if (polygons < 1 || polygons - 1 > 2500)
            throw Stop{Kind::Limit, polygonsAt, "polygon count"};
        in.skip(4, "the four bytes after the polygon count");
        f.polygonCount = polygons - 1;
        for (std::int32_t p = 1; p <= f.polygonCount; ++p) {
            const std::string ocField = "outline count of polygon " + std::to_string(p);
            const std::string acField = "attribute count of polygon " + std::to_string(p);
            const std::size_t ocAt = in.at();
            f.fields.push_back({ocAt, 4, Field::Count});
            const auto oc = in.read<std::int32_t>(ocField);
            f.fields.push_back({in.at(), 4, Field::Count});
            const auto ac = in.read<std::int32_t>(acField);
            f.counts.push_back({oc, ac});
            const std::int64_t last = std::int64_t{oc} + ac;
            if ((oc >= 1 || ac >= 3) && p > 2000)
                throw Stop{Kind::Limit, oc >= 1 ? ocAt : ocAt + 4, oc >= 1 ? ocField : acField};
            if (oc > 7000)
                throw Stop{Kind::Limit, ocAt, ocField};
            if (ac >= 3 && (last > 7000 || std::int64_t{oc} + 3 < 0))
                throw Stop{Kind::Limit, ocAt + 4, acField};
            for (std::int32_t k = 1; k <= oc; ++k) {
                const std::string field = of("outline entry ", k, p);
                f.fields.push_back({in.at(), 2, Field::Index});
                const auto index = in.read<std::int16_t>(field);
                in.read<std::int16_t>(field);
                if (index == 32767)
                    throw Stop{Kind::Limit, in.at() - 4, field};
                f.pointLists.set(p, k, static_cast<std::int16_t>(index + 1));
            }
            for (std::int32_t k = 1; k <= ac; ++k) {
                const std::string field = of("attribute word ", k, p);
                f.fields.push_back({in.at(), 2, Field::Index});
                const auto word = in.read<std::int16_t>(field);
                if (word == 32767)
                    throw Stop{Kind::Limit, in.at() - 2, field};
                if (k >= 3)
                    f.pointLists.set(p, oc + k, static_cast<std::int16_t>(word + 1));
            }
        }
    } catch (const Stop& stop) {
        return stop;
    }
    f.end = in.at();
    return f;
}

// The bytes a save of the unedited document must give: the vertex reals
// rounded, everything else as it was, then the trailer.
Bytes expectedSave(Bytes bytes, const Plain& plain) {
    for (std::size_t i = 0; i < plain.reals.size(); ++i)
        for (std::size_t k = 0; k < 3; ++k) {
            const float whole = static_cast<float>(*roundToInt32(plain.reals[i][k]));
            std::memcpy(bytes.data() + 12 + 12 * i + 4 * k, &whole, 4);
        }
    const std::string trailer = "Quenmarsh";
    bytes.insert(bytes.end(), trailer.begin(), trailer.end());
    return bytes;
}

// A file that loaded: the tables the plain reading gives, what lies beyond
// the new counts as it was before, and a save that loads again.
void checkLoaded(const Bytes& bytes, const Plain& f, const LoadResult& result,
                 const TerrainDocument& doc, const TerrainDocument& before,
                 TerrainDocument& again) {
    EXPECT_EQ(doc.vertexCount, f.vertexCount);
    EXPECT_EQ(doc.heightCount, f.heightCount);
    EXPECT_EQ(doc.textureCount, f.textureCount);
    EXPECT_EQ(doc.textureNames, f.textureNames);
    EXPECT_EQ(doc.polygonCount, f.polygonCount);
    EXPECT_TRUE(doc.pointLists == f.pointLists);
    const std::size_t n = f.reals.size();
    for (std::size_t i = 1; i <= n; ++i) {
        const auto& r = f.reals[i - 1];
        ASSERT_EQ(doc.vertexX[i], *roundToInt32(r[0])) << i;
        ASSERT_EQ(doc.vertexZ[i], *roundToInt32(r[1])) << i;
        ASSERT_EQ(doc.vertexY[i], *roundToInt32(r[2])) << i;
        ASSERT_EQ(std::memcmp(&doc.vertexReals[i], &r, sizeof r), 0) << i;
        ASSERT_TRUE(doc.vertexLabelSet[i]);
    }
    // Beyond the new counts: as before.
    const auto sameFrom = [](const auto& a, const auto& b, std::size_t from) {
        return std::equal(a.begin() + static_cast<std::ptrdiff_t>(from), a.end(),
                          b.begin() + static_cast<std::ptrdiff_t>(from));
    };
    EXPECT_TRUE(sameFrom(doc.vertexX, before.vertexX, n + 1));
    EXPECT_TRUE(sameFrom(doc.vertexY, before.vertexY, n + 1));
    EXPECT_TRUE(sameFrom(doc.vertexZ, before.vertexZ, n + 1));
    EXPECT_TRUE(sameFrom(doc.vertexLabelSet, before.vertexLabelSet, n + 1));
    EXPECT_TRUE(std::equal(f.counts.begin(), f.counts.end(), doc.polygonCounts.begin() + 1));
    EXPECT_TRUE(sameFrom(doc.polygonCounts, before.polygonCounts, f.counts.size() + 1));
    EXPECT_EQ(result.rows.list9.size(), f.reals.size());
    EXPECT_EQ(result.rows.list7.size(), static_cast<std::size_t>(f.textureCount));
    EXPECT_EQ(result.rows.combo1.size(), f.counts.size());
    EXPECT_EQ(result.rows.list6.size(), 4 * f.counts.size());

    // Saved without edits and loaded again: the whole-number tables come back.
    const auto saved = composeSave(bytes, doc);
    EXPECT_TRUE(saved.ok());
    EXPECT_EQ(saved.bytes, expectedSave(bytes, f));
    EXPECT_TRUE(readTerrain(saved.bytes, again).ok());
    for (std::int32_t i = 1; i <= doc.vertexCount; ++i)
        ASSERT_TRUE(again.x(i) == doc.x(i) && again.y(i) == doc.y(i) && again.z(i) == doc.z(i));
    EXPECT_EQ(again.textureNames, doc.textureNames);
    EXPECT_TRUE(again.pointLists == doc.pointLists);
}

// Loads `bytes` into a copy of `before` and holds the outcome against the
// plain reading. Returns whether it loaded.
// The document a user had open before: a different file, so that leftovers
// beyond the new counts show.
TerrainDocument openBefore() {
    TerrainDocument doc;
    const auto other = generateTerrain({.vertices = 900, .polygons = 90, .textures = 9, .seed = 3});
    EXPECT_TRUE(readTerrain(other, doc).ok());
    return doc;
}

std::size_t recordsEnd(const Bytes& bytes) {
    return std::get<Plain>(readPlainly(bytes)).end;
}

// The documents are kept from case to case: assigning one over another of
// the same shape reuses its memory, where a new one would cost page faults.
struct Documents {
    TerrainDocument before = openBefore();
    TerrainDocument doc;
    TerrainDocument again;
};

bool checkAgainstPlainReading(const Bytes& bytes, Documents& docs) {
    const TerrainDocument& before = docs.before;
    TerrainDocument& doc = docs.doc;
    const auto plain = readPlainly(bytes);
    doc = before;
    const auto result = readTerrain(bytes, doc);

    if (const Stop* stop = std::get_if<Stop>(&plain)) {
        EXPECT_FALSE(result.ok()) << "loaded where the plain reading stops at byte " << stop->offset
                                  << " (" << stop->field << ")";
        if (result.ok())
            return true;
        const LoadError& e = *result.error;
        EXPECT_EQ(e.kind, stop->kind) << e.message;
        EXPECT_EQ(e.offset, stop->offset) << e.message;
        EXPECT_EQ(e.field, stop->field) << e.message;
        if (e.kind == Kind::Truncated) {
            EXPECT_EQ(e.message, "file ends at byte " + std::to_string(bytes.size()) +
                                     " while reading " + e.field);
        } else if (e.kind != Kind::WrongSignature) {
            EXPECT_TRUE(
                e.message.ends_with(" (" + e.field + " at byte " + std::to_string(e.offset) + ")"))
                << e.message;
        }
        EXPECT_TRUE(doc == before) << e.message;
        return false;
    }

    const Plain& f = std::get<Plain>(plain);
    EXPECT_TRUE(result.ok()) << result.error->message;
    if (result.ok())
        checkLoaded(bytes, f, result, doc, before, docs.again);
    return result.ok();
}

TEST(PsdlDamagedFiles, EveryPrefixOfGeneratedFilesIsRefusedWhereThePlainReadingStops) {
    Documents docs;
    const GeneratorOptions files[] = {
        {.vertices = 30, .polygons = 4, .textures = 3, .seed = 1},
        {.vertices = 0, .polygons = 0, .textures = 0, .seed = 2},
        {.vertices = 120, .polygons = 12, .textures = 5, .seed = 5},
    };
    for (const auto& options : files) {
        const Bytes whole = generateTerrain(options);
        ASSERT_TRUE(checkAgainstPlainReading(whole, docs));
        // Cuts inside the records are refused, cuts in what follows the last
        // polygon record are not even noticed.
        std::size_t refused = 0;
        for (std::size_t length = 0; length < whole.size(); ++length) {
            SCOPED_TRACE(length);
            const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
            refused += !checkAgainstPlainReading(cut, docs);
            if (::testing::Test::HasFailure())
                return;
        }
        EXPECT_EQ(refused, recordsEnd(whole));
    }
}

TEST(PsdlDamagedFiles, SeededMutationsLoadRightOrAreRefusedAtTheRightField) {
    Documents docs;
    const Bytes sample =
        generateTerrain({.vertices = 200, .polygons = 24, .textures = 6, .seed = 9});
    const auto plain = readPlainly(sample);
    ASSERT_TRUE(std::holds_alternative<Plain>(plain));
    const std::vector<Field>& fields = std::get<Plain>(plain).fields;

    const std::int32_t counts[] = {0,    -1,   1,     2,     3,     7000,       7001,
                                   2501, 2502, 50000, 50001, 32767, 2147483647, -2147483647 - 1};
    const std::uint16_t indices[] = {0x7FFF, 0xFFFF, 0x8000, 0x7FFE, 0};
    const float reals[] = {std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::infinity(),
                           3e9f,
                           -0.0f,
                           2.5f,
                           -2.5f};
    std::mt19937 rng(20240611);
    const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };

    int loaded = 0, refused = 0;
    for (int round = 0; round < 4000; ++round) {
        Bytes bytes = sample;
        const int edits = 1 + static_cast<int>(pick(3));
        for (int e = 0; e < edits; ++e) {
            const Field& field = fields[pick(fields.size())];
            const bool inFile = field.offset + field.size <= bytes.size();
            switch (inFile ? pick(5) : 4) {
            case 0: // flip a few bytes anywhere
                for (std::size_t n = 1 + pick(4); n > 0; --n)
                    bytes[pick(bytes.size())] = static_cast<std::uint8_t>(rng());
                break;
            case 1: // a count, or a name length, set to something awkward
                if (field.what == Field::Count) {
                    const std::int32_t v = counts[pick(std::size(counts))];
                    std::memcpy(bytes.data() + field.offset, &v, field.size);
                }
                break;
            case 2:
                if (field.what == Field::Index)
                    std::memcpy(bytes.data() + field.offset, &indices[pick(std::size(indices))], 2);
                break;
            case 3:
                if (field.what == Field::Real)
                    std::memcpy(bytes.data() + field.offset, &reals[pick(std::size(reals))], 4);
                break;
            default: // cut
                bytes.resize(pick(bytes.size() + 1));
                break;
            }
            if (bytes.size() < 2)
                break;
        }
        SCOPED_TRACE(round);
        (checkAgainstPlainReading(bytes, docs) ? loaded : refused)++;
        if (::testing::Test::HasFailure())
            return;
    }
    // Both outcomes have to be well represented for the comparison to mean much.
    EXPECT_GT(loaded, 400);
    EXPECT_GT(refused, 400);
}

} // namespace
} // namespace quenmarsh
