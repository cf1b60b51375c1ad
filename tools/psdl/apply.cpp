// SPDX-License-Identifier: MIT
#include "dump.h"
#include "subcommands.h"
#include "tool_support.h"

#include "file_io.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace psdltool {

namespace {

// Edits larger than this are refused, so that an endless stream (a device,
// a pipe that never ends) cannot take all memory. The largest dump of a
// valid file is about 82 MB.
constexpr qint64 kEditsLimit = qint64{128} << 20;

const QString kOnlyVertices = QStringLiteral(": only vertex coordinates can be changed");

// The fields in the order the file holds what they describe, so that the
// first difference named is the first one a reader of the file would meet.
const std::array<const char*, 11> kDumpFields = {
    "vertexCount",  "heightCount",  "vertexX",      "vertexY",  "vertexZ", "vertexLabels",
    "textureCount", "textureNames", "polygonCount", "polygons", "lists"};
const std::array<const char*, 3> kVertexFields = {"vertexX", "vertexY", "vertexZ"};

QString valueText(const QJsonValue& value) {
    if (value.isUndefined())
        return QStringLiteral("nothing");
    // A one-element array prints any value the way JSON writes it.
    const QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(text.mid(1, text.size() - 2));
}

bool sameValue(const QJsonValue& a, const QJsonValue& b) {
    // 5 and 5.0 are the same number to a script that rewrote the file.
    if (a.isDouble() && b.isDouble())
        return a.toDouble() == b.toDouble();
    return a == b;
}

// The first place where `edits` departs from `source`, as a path such as
// "textureNames[3]" with what is wrong there; empty when they are equal.
std::optional<QString> firstDifference(const QJsonValue& source, const QJsonValue& edits,
                                       const QString& path) {
    if (edits.isUndefined())
        return path + QStringLiteral(" is missing");
    if (source.isArray() && edits.isArray()) {
        const QJsonArray a = source.toArray();
        const QJsonArray b = edits.toArray();
        for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
            const QString at = QStringLiteral("%1[%2]").arg(path).arg(i);
            if (i >= b.size())
                return at + QStringLiteral(" is missing");
            if (i >= a.size())
                return at + QStringLiteral(" is not in the source");
            if (auto difference = firstDifference(a.at(i), b.at(i), at))
                return difference;
        }
        return std::nullopt;
    }
    if (source.isObject() && edits.isObject()) {
        const QJsonObject a = source.toObject();
        const QJsonObject b = edits.toObject();
        for (auto it = a.begin(); it != a.end(); ++it) {
            if (auto difference = firstDifference(it.value(), b.value(it.key()),
                                                  path + QLatin1Char('.') + it.key()))
                return difference;
        }
        for (auto it = b.begin(); it != b.end(); ++it) {
            if (!a.contains(it.key()))
                return path + QLatin1Char('.') + it.key() + QStringLiteral(" is not in the source");
        }
        return std::nullopt;
    }
    if (!sameValue(source, edits))
        return path + QStringLiteral(" differs from the source");
    return std::nullopt;
}

// Reads the edits' JSON in place, one value at a time, so that no tree of the
// whole dump is ever built: each value handed on (a key, one polygon, one
// coordinate table) is parsed alone by QJsonDocument, and what is only
// checked is walked member by member. Once the syntax fails everything stops;
// error() then says where, as a byte offset into the edits.
class EditsReader {
public:
    explicit EditsReader(const QByteArray& bytes) : data_(bytes.constData()), size_(bytes.size()) {}

    const std::optional<QString>& error() const { return error_; }
    bool failed() const { return error_.has_value(); }

    // The next non-blank character, without taking it; 0 at the end.
    char peek() {
        while (pos_ < size_ && (data_[pos_] == ' ' || data_[pos_] == '\t' || data_[pos_] == '\n' ||
                                data_[pos_] == '\r'))
            ++pos_;
        return pos_ < size_ ? data_[pos_] : '\0';
    }
    bool atEnd() { return peek() == '\0'; }
    // Where the next non-blank character is.
    qsizetype position() {
        peek();
        return pos_;
    }

    // The next value, parsed; undefined once the syntax failed.
    QJsonValue value() {
        peek();
        const qsizetype begin = pos_;
        if (!skipExtent())
            return {};
        QByteArray text;
        text.reserve(pos_ - begin + 2);
        text.append('[').append(data_ + begin, pos_ - begin).append(']');
        QJsonParseError parseError;
        const QJsonDocument doc = QJsonDocument::fromJson(text, &parseError);
        if (parseError.error != QJsonParseError::NoError) {
            // The bracket put in front shifts the offset by one.
            fail(parseError.error, std::max(begin, begin + parseError.offset - 1));
            return {};
        }
        return doc.array().at(0);
    }

    // Checks the next value without keeping it.
    void skip(int depth = 0) {
        if (depth > kMaxDepth) {
            fail(QJsonParseError::DeepNesting, pos_);
            return;
        }
        switch (peek()) {
        case '{':
            members([&](const QString&) { skip(depth + 1); });
            break;
        case '[':
            elements([&](qsizetype) { skip(depth + 1); });
            break;
        default:
            value();
        }
    }

    // Walks the object that comes next, handing each key to `each`, which
    // must take the member's value.
    template <class Each> void members(Each each) {
        ++pos_; // '{'
        if (peek() == '}') {
            ++pos_;
            return;
        }
        for (;;) {
            if (peek() != '"') {
                fail(atEnd() ? QJsonParseError::UnterminatedObject : QJsonParseError::IllegalValue,
                     pos_);
                return;
            }
            const QJsonValue key = value();
            if (failed())
                return;
            if (peek() != ':') {
                fail(QJsonParseError::MissingNameSeparator, pos_);
                return;
            }
            ++pos_;
            each(key.toString());
            if (!another('}', QJsonParseError::UnterminatedObject))
                return;
        }
    }

    // Walks the array that comes next, handing each index to `each`, which
    // must take the element.
    template <class Each> void elements(Each each) {
        ++pos_; // '['
        if (peek() == ']') {
            ++pos_;
            return;
        }
        for (qsizetype i = 0;; ++i) {
            each(i);
            if (!another(']', QJsonParseError::UnterminatedArray))
                return;
        }
    }

    // After a member or an element: true where a ',' says another follows;
    // false at `close`, after an error, or with `unterminated` failed.
    bool another(char close, QJsonParseError::ParseError unterminated) {
        if (failed())
            return false;
        const char next = peek();
        ++pos_;
        if (next == close)
            return false;
        if (next != ',') {
            fail(unterminated, pos_ - 1);
            return false;
        }
        return true;
    }

    void fail(QJsonParseError::ParseError kind, qsizetype at) {
        if (failed())
            return;
        QJsonParseError parseError;
        parseError.error = kind;
        error_ = QStringLiteral("not valid JSON at byte %1: %2")
                     .arg(std::min(at, size_))
                     .arg(parseError.errorString());
    }

private:
    // As deep as QJsonDocument nests.
    static constexpr int kMaxDepth = 1024;

    // Moves past the next value, matching brackets and strings only; what is
    // inside is left for QJsonDocument to judge.
    bool skipExtent() {
        const qsizetype begin = pos_;
        std::string open; // the closing brackets awaited, innermost last
        do {
            if (pos_ >= size_) {
                fail(open.empty()         ? QJsonParseError::IllegalValue
                     : open.back() == ']' ? QJsonParseError::UnterminatedArray
                                          : QJsonParseError::UnterminatedObject,
                     pos_);
                return false;
            }
            const char c = data_[pos_];
            if (c == '"') {
                for (++pos_; pos_ < size_ && data_[pos_] != '"'; ++pos_) {
                    if (data_[pos_] == '\\')
                        ++pos_;
                }
                if (pos_ >= size_) {
                    fail(QJsonParseError::UnterminatedString, size_);
                    return false;
                }
                ++pos_;
            } else if (c == '[' || c == '{') {
                if (open.size() >= kMaxDepth) {
                    fail(QJsonParseError::DeepNesting, pos_);
                    return false;
                }
                open.push_back(c == '[' ? ']' : '}');
                ++pos_;
            } else if (c == ']' || c == '}') {
                if (open.empty() || open.back() != c) {
                    fail(open.empty()         ? QJsonParseError::IllegalValue
                         : open.back() == ']' ? QJsonParseError::UnterminatedArray
                                              : QJsonParseError::UnterminatedObject,
                         pos_);
                    return false;
                }
                open.pop_back();
                ++pos_;
            } else if (open.empty()) {
                // A number or a literal runs to the next separator.
                while (pos_ < size_ && !std::strchr(" \t\r\n,:]}", data_[pos_]) &&
                       data_[pos_] != '\0')
                    ++pos_;
            } else {
                ++pos_;
            }
        } while (!open.empty());
        if (pos_ == begin) {
            fail(QJsonParseError::IllegalValue, pos_);
            return false;
        }
        return true;
    }

    const char* data_;
    qsizetype size_;
    qsizetype pos_ = 0;
    std::optional<QString> error_;
};

// One coordinate table from the edits: `count` whole numbers that a save
// writes exactly, or that the source itself holds at that place. Otherwise
// the reason, naming the field and the vertex.
std::optional<QString> readCoordinates(const QJsonValue& value, const QString& field,
                                       std::int32_t count,
                                       const quenmarsh::ZeroedTable<std::int32_t>& held,
                                       std::vector<std::int32_t>& out) {
    if (!value.isArray())
        return field + QStringLiteral(" is not an array of numbers");
    const QJsonArray array = value.toArray();
    if (array.size() != count)
        return QStringLiteral("%1 has %2 entries, but the source has %3 vertices")
            .arg(field)
            .arg(array.size())
            .arg(count);
    out.resize(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        const QJsonValue entry = array.at(i);
        const QString where = QStringLiteral("%1[%2] (vertex %3): %4")
                                  .arg(field)
                                  .arg(i)
                                  .arg(i + 1)
                                  .arg(valueText(entry));
        if (!entry.isDouble())
            return where + QStringLiteral(" is not a number");
        const double number = entry.toDouble();
        if (!std::isfinite(number) || number != std::trunc(number))
            return where + QStringLiteral(" is not a whole number");
        if (number < std::numeric_limits<std::int32_t>::min() ||
            number > std::numeric_limits<std::int32_t>::max())
            return where + QStringLiteral(" is outside the 32-bit range");
        const auto value = static_cast<std::int32_t>(number);
        // A 32-bit real holds every whole number up to 2^24, and past it
        // only some; what the source holds it can always hold again.
        const auto saved = static_cast<double>(static_cast<float>(value));
        if (value != held[static_cast<std::size_t>(i) + 1] && saved != number)
            return where + QStringLiteral(" cannot be saved exactly: the nearest number a 32-bit "
                                          "real holds is %1")
                               .arg(static_cast<qlonglong>(saved));
        out[static_cast<std::size_t>(i)] = value;
    }
    return std::nullopt;
}

// The first difference of the edits' `polygons`, which comes next, from the
// source's, taking one polygon at a time.
std::optional<QString> comparePolygons(EditsReader& reader, const quenmarsh::TerrainDocument& doc) {
    if (reader.peek() != '[') {
        reader.skip();
        return QStringLiteral("polygons differs from the source");
    }
    const qsizetype count = std::max(doc.polygonCount, 0);
    std::optional<QString> difference;
    qsizetype seen = 0;
    reader.elements([&](qsizetype i) {
        seen = i + 1;
        if (difference) {
            reader.skip(); // the rest must still be valid JSON
            return;
        }
        const QString at = QStringLiteral("polygons[%1]").arg(i);
        if (i >= count) {
            reader.skip();
            difference = at + QStringLiteral(" is not in the source");
            return;
        }
        const QJsonValue polygon = reader.value();
        if (!reader.failed())
            difference =
                firstDifference(polygonJson(doc, static_cast<std::int32_t>(i + 1)), polygon, at);
    });
    if (!difference && seen < count)
        difference = QStringLiteral("polygons[%1] is missing").arg(seen);
    return difference;
}

// The same for `lists`, one list at a time. Its members are judged in the
// order the source's object keeps them, whatever order the edits give, and a
// member given twice counts as the last one given, as for any JSON object.
std::optional<QString> compareLists(EditsReader& reader, const quenmarsh::LoadRows& rows) {
    if (reader.peek() != '{') {
        reader.skip();
        return QStringLiteral("lists differs from the source");
    }
    std::array<std::optional<std::optional<QString>>, kDumpLists.size()> found;
    QJsonObject extra; // the keys the source lacks, sorted as an object sorts them
    reader.members([&](const QString& key) {
        const auto list =
            std::find_if(kDumpLists.begin(), kDumpLists.end(),
                         [&](const DumpList& l) { return key == QLatin1String(l.name); });
        if (list == kDumpLists.end()) {
            extra.insert(key, QJsonValue());
            reader.skip();
            return;
        }
        const QJsonValue edits = reader.value();
        if (!reader.failed())
            found[static_cast<std::size_t>(list - kDumpLists.begin())] =
                firstDifference(rowsJson(rows.*list->rows), edits, QStringLiteral("lists.") + key);
    });
    for (std::size_t i = 0; i < kDumpLists.size(); ++i) {
        if (!found[i])
            return QStringLiteral("lists.%1 is missing").arg(QLatin1String(kDumpLists[i].name));
        if (*found[i])
            return *found[i];
    }
    if (!extra.isEmpty())
        return QStringLiteral("lists.") + extra.begin().key() +
               QStringLiteral(" is not in the source");
    return std::nullopt;
}

// Checks the edits, walked once from start to end, against the source and,
// when only vertex coordinates differ and every one is sound, puts them into
// `doc`. A syntax error anywhere wins over any difference, and differences
// are named in the order of kDumpFields whatever order the edits' members
// come in; a member given twice counts as the last one given.
std::optional<QString> takeEdits(EditsReader& reader, const LoadedTerrain& terrain,
                                 quenmarsh::TerrainDocument& doc) {
    if (reader.peek() != '{') {
        if (reader.peek() == '[')
            reader.skip();
        else
            reader.fail(QJsonParseError::IllegalValue, reader.position());
        if (!reader.failed() && !reader.atEnd())
            reader.fail(QJsonParseError::GarbageAtEnd, reader.position());
        return reader.failed() ? reader.error()
                               : QStringLiteral("not a JSON object, as psdl dump writes");
    }
    // Per field of kDumpFields: unset until the field is met, then its first
    // difference, if any.
    std::array<std::optional<std::optional<QString>>, kDumpFields.size()> found;
    std::array<std::vector<std::int32_t>, 3> tables;
    QJsonObject unknown; // fields the dump does not have, sorted as an object sorts them
    const auto compareWhole = [&](const QString& field, const QJsonValue& source) {
        const QJsonValue edits = reader.value();
        return reader.failed() ? std::nullopt : firstDifference(source, edits, field);
    };
    reader.members([&](const QString& field) {
        const auto known = std::find_if(kDumpFields.begin(), kDumpFields.end(),
                                        [&](const char* f) { return field == QLatin1String(f); });
        if (known == kDumpFields.end()) {
            unknown.insert(field, QJsonValue());
            reader.skip();
            return;
        }
        std::optional<QString> difference;
        const auto vertexField =
            std::find_if(kVertexFields.begin(), kVertexFields.end(),
                         [&](const char* v) { return field == QLatin1String(v); });
        if (vertexField != kVertexFields.end()) {
            const auto index = static_cast<std::size_t>(vertexField - kVertexFields.begin());
            const quenmarsh::ZeroedTable<std::int32_t>& held = index == 0   ? doc.vertexX
                                                               : index == 1 ? doc.vertexY
                                                                            : doc.vertexZ;
            const QJsonValue edits = reader.value();
            if (!reader.failed())
                difference = readCoordinates(edits, field, std::max(doc.vertexCount, 0), held,
                                             tables[index]);
        } else if (field == QLatin1String("vertexLabels")) {
            reader.skip(); // derived text; a script need not keep it current
        } else if (field == QLatin1String("polygons")) {
            difference = comparePolygons(reader, doc);
        } else if (field == QLatin1String("lists")) {
            difference = compareLists(reader, terrain.rows);
        } else if (field == QLatin1String("textureNames")) {
            difference = compareWhole(field, textureNamesJson(doc));
        } else {
            const std::int32_t count = field == QLatin1String("vertexCount")    ? doc.vertexCount
                                       : field == QLatin1String("heightCount")  ? doc.heightCount
                                       : field == QLatin1String("textureCount") ? doc.textureCount
                                                                                : doc.polygonCount;
            difference = compareWhole(field, count);
        }
        found[static_cast<std::size_t>(known - kDumpFields.begin())] = difference;
    });
    if (!reader.failed() && !reader.atEnd())
        reader.fail(QJsonParseError::GarbageAtEnd, reader.position());
    if (reader.failed())
        return reader.error();

    for (std::size_t i = 0; i < kDumpFields.size(); ++i) {
        const QString field = QLatin1String(kDumpFields[i]);
        if (field == QLatin1String("vertexLabels"))
            continue;
        const bool vertexField =
            std::any_of(kVertexFields.begin(), kVertexFields.end(),
                        [&](const char* v) { return field == QLatin1String(v); });
        if (!found[i])
            return field + QStringLiteral(" is missing") +
                   (vertexField ? QString() : kOnlyVertices);
        if (*found[i])
            return **found[i] + (vertexField ? QString() : kOnlyVertices);
    }
    if (!unknown.isEmpty())
        return unknown.begin().key() + QStringLiteral(" is not a field of the dump") +
               kOnlyVertices;
    for (std::size_t i = 0; i < tables[0].size(); ++i) {
        doc.vertexX[i + 1] = tables[0][i];
        doc.vertexY[i + 1] = tables[1][i];
        doc.vertexZ[i + 1] = tables[2][i];
    }
    return std::nullopt;
}

bool readEdits(const QString& path, QByteArray& out) {
    if (auto error = quenmarsh::shell::readStream(path, out, kEditsLimit)) {
        printError(error->message);
        return false;
    }
    if (out.isEmpty()) {
        printError(QStringLiteral("%1: it is empty, not a dump; nothing written")
                       .arg(path == QLatin1String("-") ? QStringLiteral("standard input") : path));
        return false;
    }
    return true;
}

} // namespace

int runApply(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Load SRC, take its vertex coordinates from EDITS and write to DST exactly "
                       "what the editor's Save writes for SRC with those coordinates. EDITS is "
                       "the output of 'psdl dump SRC' with some of vertexX, vertexY and vertexZ "
                       "changed; everything else in it must still equal SRC's dump (vertexLabels "
                       "may be stale or left out). Every coordinate must be a whole number that "
                       "a 32-bit real holds exactly (any up to 16777216 in magnitude, and past "
                       "that every value SRC itself holds). EDITS may be a pipe; at most 128 MiB "
                       "are read. On any refusal nothing is written. DST may "
                       "be SRC; it is replaced only once the new file is complete."));
    parser.addPositionalArgument(QStringLiteral("SRC"),
                                 QStringLiteral("The terrain file to load."));
    parser.addPositionalArgument(QStringLiteral("EDITS"),
                                 QStringLiteral("The edited dump (JSON); - reads standard input."));
    parser.addPositionalArgument(QStringLiteral("DST"), QStringLiteral("Where to save."));
    if (auto status = parseSubcommand(parser, QStringLiteral("apply"), arguments, 3, 3))
        return *status;

    const QString source = parser.positionalArguments().at(0);
    const QString editsPath = parser.positionalArguments().at(1);
    const QString destination = parser.positionalArguments().at(2);
    const QString editsName =
        editsPath == QLatin1String("-") ? QStringLiteral("standard input") : editsPath;

    LoadedTerrain terrain;
    if (!loadTerrainFileOrReport(source, terrain, true))
        return kFileFailed;
    QByteArray editsBytes;
    if (!readEdits(editsPath, editsBytes))
        return kFileFailed;

    auto refuse = [&](const QString& reason) {
        printError(QStringLiteral("%1: %2; nothing written").arg(editsName, reason));
        return kFileFailed;
    };
    // Only the coordinates are taken into the loaded document, once every
    // check has passed; the edits' bytes go before the save.
    EditsReader reader(editsBytes);
    if (auto error = takeEdits(reader, terrain, terrain.doc))
        return refuse(*error);
    editsBytes = QByteArray();

    return saveComposed(source, terrain, terrain.doc, destination);
}

} // namespace psdltool
