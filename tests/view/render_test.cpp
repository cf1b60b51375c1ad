// SPDX-License-Identifier: MIT
// psdl render, end to end: the built tool draws a generated file into a PNG
// with the editor's drawing, and the picture has dark blue exactly where the
// mapping puts the vertices.

#include "canvas_model.h"
#include "drawing.h"
#include "png_picture.h"
#include "psdl_reader.h"
#include "psdl_run.h"
#include "terrain_generator.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <zlib.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace quenmarsh;

namespace {

using psdltest::ToolRun;

// Checks pictures by working out the right pixels a second way and comparing whole images. The
// render tests write generated terrain to a temporary file, read the same bytes in this process,
// run the tool on the file and compare its PNG with pixels computed here. The PNG tests skip the
// tool: they hand made-up pixels to the encoders and let Qt decode the result, and for some
// pictures they also unpack the compressed rows themselves. Each test builds its own data; what
// they share is the application object that main creates before running them.
ToolRun psdl(const QStringList& arguments) {
    return psdltest::runPsdl(arguments);
}

} // namespace

TEST(PsdlRender, DrawsTheVertexPointsWhereTheMappingPutsThem) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString in = dir.filePath("city.psdl"), out = dir.filePath("city.png");
    const auto bytes = generateTerrain({.vertices = 300, .polygons = 12, .textures = 3, .seed = 5});
    {
        // The inner scope destroys the QFile, which flushes and closes it, before the tool opens
        // the same path. Without it the tool could read a file cut short.
        QFile f(in);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    }
    TerrainDocument doc;
    ASSERT_TRUE(readTerrain(bytes, doc).ok());

    // The smallest multiple of 100 that holds every vertex.
    std::int64_t reach = 0;
    // A vertex must land inside [0, extent) after half the extent is added. A negative c needs an
    // extent of at least -2c, and any other c needs more than 2c: -50 fits in 100, but 50 needs
    // 101. Vertices count from 1.
    for (int v = 1; v <= doc.vertexCount; ++v)
        for (std::int64_t c : {doc.x(v), doc.y(v)})
            reach = std::max(reach, c < 0 ? -2 * c : 2 * c + 1);
    // Rounds up to the next hundred: 100 stays 100, and 101 becomes 200.
    const std::int64_t extent = (reach + 99) / 100 * 100;

    // No extent is passed, so the tool has to find the same one by itself; the check on its output
    // below proves that it did.
    const ToolRun r = psdl({"render", in, out, "--mode", "vertex-points", "--size", "300"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(QString::fromUtf8(r.out).contains(QStringLiteral("(%1, %1)").arg(extent)))
        << r.out.toStdString();

    QImage img(out);
    ASSERT_EQ(img.size(), QSize(300, 300));
    view::CanvasModel mapping(300, 300);
    mapping.applySquare(0, 0, double(extent), double(extent));
    // Sets, because several vertices may fall on one pixel and the picture can't show how many
    // did.
    std::set<std::pair<int, int>> expected, blue;
    for (int v = 1; v <= doc.vertexCount; ++v) {
        const auto c = view::mappedVertex(doc, v, std::int32_t(extent));
        const int x = int(view::nearestPixel(mapping.toPixelX(c.x)));
        const int y = int(view::nearestPixel(mapping.toPixelY(c.y)));
        ASSERT_TRUE(img.rect().contains(x, y)) << v;
        expected.insert({x, y});
    }
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = img.pixel(x, y);
            // Any colour other than dark blue must be the white background, so a blended or stray
            // pixel stops the test at once.
            if (p == qRgb(0, 0, 128))
                blue.insert({x, y});
            else
                ASSERT_EQ(p, qRgb(255, 255, 255)) << x << "," << y;
        }
    }
    // Equality works both ways: a vertex that was not drawn and a blue pixel with no vertex each
    // fail.
    EXPECT_EQ(blue, expected);

    // Outlines are green; with a given extent everything shrinks about the centre.
    ASSERT_EQ(psdl({"render", in, out, "--mode", "polygons", "--extent", "40000"}).exitCode, 0);
    img = QImage(out);
    ASSERT_EQ(img.size(), QSize(1024, 1024));
    int green = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) == qRgb(0, 128, 0)) {
                ++green;
                // At 40000 units over 1024 pixels, the middle 256 pixels span 10000 units, so the
                // outlines must stay within 5000 units of the centre.
                EXPECT_TRUE(QRect(384, 384, 256, 256).contains(x, y)) << x << "," << y;
            }
    // Without a least count, a picture with no outlines at all would pass the loop above.
    EXPECT_GT(green, 100);

    // Usage errors exit 2, a file that does not load 1; no picture either way.
    struct Case {
        QStringList arguments;
        int status;
    };
    // The earlier picture has to go first, or the checks that no file exists would fail on it.
    QFile::remove(out);
    for (const Case& c : {Case{{"render", in, out, "--mode", "lines"}, 2},
                          Case{{"render", in, out, "--size", "0"}, 2},
                          Case{{"render", in, out, "--extent", "-100"}, 2}, Case{{"render", in}, 2},
                          Case{{"render", dir.filePath("missing.psdl"), out}, 1}}) {
        const ToolRun e = psdl(c.arguments);
        EXPECT_EQ(e.exitCode, c.status) << c.arguments.join(' ').toStdString();
        EXPECT_FALSE(e.err.isEmpty());
        EXPECT_FALSE(QFile::exists(out));
    }
}

TEST(PsdlRender, LongLinesAsEveryDrawInOrderDrawsThem) {
    // A capacity layout whose outlines and detail lines cross the city: the
    // picture holds exactly the pixels of every draw in order.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString in = dir.filePath("far.psdl"), out = dir.filePath("far.png");
    GeneratorOptions options{3000, 40, 3, 6, true};
    options.longLines = true;
    const auto bytes = generateTerrain(options);
    {
        QFile f(in);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    }
    TerrainDocument doc;
    ASSERT_TRUE(readTerrain(bytes, doc).ok());

    // The reference painter: it puts each draw straight into the picture, so a later draw
    // overwrites an earlier one. It is both the surface and the host, which is why the View below
    // receives the same object twice.
    struct Immediate final : view::Surface, view::ViewHost {
        view::CanvasModel mapping{400, 400};
        QImage picture{400, 400, QImage::Format_RGB32};
        bool detailed = false;
        bool detailedView() override { return detailed; }
        void set(std::int64_t x, std::int64_t y, view::Rgb c) {
            // Points may fall outside the picture, and QImage must not be asked to set those.
            if (picture.rect().contains(int(x), int(y)))
                picture.setPixel(int(x), int(y), 0xFF000000u | c);
        }
        void clear() override { picture.fill(Qt::white); }
        void applySquare(double l, double t, double r, double b) override {
            mapping.applySquare(l, t, r, b);
        }
        void setPoint(float x, float y, view::Rgb c) override {
            set(view::nearestPixel(mapping.toPixelX(x)), view::nearestPixel(mapping.toPixelY(y)),
                c);
        }
        void drawLine(float x1, float y1, float x2, float y2, view::Rgb c) override {
            // The ends are rounded to pixels first and the line is then walked between whole
            // pixels. Rounding along the way instead could pick other pixels.
            const view::PxLine l{int(view::nearestPixel(mapping.toPixelX(x1))),
                                 int(view::nearestPixel(mapping.toPixelY(y1))),
                                 int(view::nearestPixel(mapping.toPixelX(x2))),
                                 int(view::nearestPixel(mapping.toPixelY(y2)))};
            view::forEachLinePixel(l, view::PxRect{0, 0, 400, 400},
                                   [&](int x, int y) { set(x, y, c); });
        }
    };
    struct Case {
        const char* mode;
        bool detailed;
    };
    for (const Case& c :
         {Case{"polygons", true}, Case{"polygons", false}, Case{"polygon-points", true}}) {
        // The size and extent here must match the 400-pixel picture and the 10000 set as view
        // extent and square below, or the two pictures differ in scale.
        QStringList arguments{"render", in,    out,        "--mode", c.mode,
                              "--size", "400", "--extent", "10000"};
        if (c.detailed)
            arguments << "--detailed";
        const ToolRun r = psdl(arguments);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();

        Immediate truth;
        truth.detailed = c.detailed;
        Selection sel;
        sel.documentLoaded = true;
        view::ViewState state;
        state.viewExtent = 10000;
        const view::View every{doc, sel, state, truth, truth};
        // Background and mapping have to be in place before the command draws, since each draw
        // uses the mapping at the moment it is made.
        truth.clear();
        truth.applySquare(0, 0, 10000, 10000);
        if (std::string(c.mode) == "polygons")
            view::command4(every);
        else
            view::command7(every);
        // The PNG may load in another pixel format, and QImages of different formats don't compare
        // equal, so it is converted to the reference's format first.
        EXPECT_TRUE(QImage(out).convertToFormat(QImage::Format_RGB32) == truth.picture)
            << c.mode << " " << c.detailed;
    }
}

TEST(PngPicture, ReadsBackAsWritten) {
    // Palettes of every bit depth (1, 2, 4 and 8 bits an index), rows that
    // end inside a byte, and the whole-colour form; Qt's reader must give
    // back every pixel.
    struct Case {
        int width, height, colours;
        bool indexed;
    };
    for (const Case c : {Case{13, 7, 1, true}, Case{13, 7, 2, true}, Case{9, 5, 3, true},
                         Case{11, 3, 5, true}, Case{17, 9, 16, true}, Case{33, 31, 256, true},
                         Case{64, 64, 40, true}, Case{21, 6, 1000, false}}) {
        const auto pixels = std::size_t(c.width) * std::size_t(c.height);
        std::vector<std::uint32_t> palette, colours(pixels);
        std::vector<std::uint8_t> indices(pixels);
        // The unsigned product wraps, and because the multiplier is odd the low 24 bits differ for
        // each i here. No two palette entries are alike, so a wrong index shows up as a wrong
        // colour.
        for (int i = 0; i < c.colours; ++i)
            palette.push_back(std::uint32_t(i * 2654435761u) & 0xFFFFFFu);
        for (std::size_t i = 0; i < pixels; ++i) {
            const auto k = (i * 7 + i / 5) % std::size_t(c.colours);
            // With 1000 colours this cuts k to a byte, which does no harm because that case
            // encodes from colours and not from indices.
            indices[i] = std::uint8_t(k);
            colours[i] = palette[k];
        }
        const auto png = c.indexed ? psdltool::encodeIndexedPng(indices, palette, c.width, c.height)
                                   : psdltool::encodeRgbPng(colours, c.width, c.height);
        ASSERT_TRUE(png) << c.width << "x" << c.height << " " << c.colours;
        QImage img;
        ASSERT_TRUE(img.loadFromData(png->data(), int(png->size()), "PNG"));
        ASSERT_EQ(img.size(), QSize(c.width, c.height));
        // Counting the differences gives one message per picture instead of one for each wrong
        // pixel.
        int differ = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                differ += img.pixel(x, y) != (0xFF000000u | colours[std::size_t(y * c.width + x)]);
        EXPECT_EQ(differ, 0) << c.width << "x" << c.height << " " << c.colours;
    }
    // What cannot be written: an index past the palette, a palette too
    // large or empty, sizes that do not match the pixels.
    const std::vector<std::uint32_t> two{0xFFFFFF, 0x000080}, none;
    // One entry more than an index of 8 bits can reach.
    const std::vector<std::uint32_t> many(257, 0);
    // The 2 is the first index past a palette of two.
    const std::vector<std::uint8_t> four{0, 1, 2, 1};
    EXPECT_FALSE(psdltool::encodeIndexedPng(four, two, 2, 2));
    EXPECT_FALSE(psdltool::encodeIndexedPng(std::vector<std::uint8_t>(4, 0), none, 2, 2));
    EXPECT_FALSE(psdltool::encodeIndexedPng(std::vector<std::uint8_t>(4, 0), many, 2, 2));
    EXPECT_FALSE(psdltool::encodeIndexedPng(std::vector<std::uint8_t>(4, 0), two, 3, 2));
    EXPECT_FALSE(psdltool::encodeRgbPng(two, 1, 1));
}

// The data of a PNG file's IDAT chunks, decompressed as one zlib stream
// (which checks its Adler-32); empty when that fails, leaves bytes over or
// gives other than `expected` bytes.
std::vector<std::uint8_t> idatRows(const std::vector<std::uint8_t>& png, std::size_t expected) {
    std::vector<std::uint8_t> stream;
    // Chunks start after the 8-byte signature. Each has 12 bytes around its data: a length, a type
    // and a CRC, four bytes apiece.
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::size_t length = std::size_t(png[at]) << 24 | std::size_t(png[at + 1]) << 16 |
                                   std::size_t(png[at + 2]) << 8 | png[at + 3];
        if (std::string(png.begin() + long(at) + 4, png.begin() + long(at) + 8) == "IDAT")
            stream.insert(stream.end(), png.begin() + long(at) + 8,
                          png.begin() + long(at + 8 + length));
        at += length + 12;
    }
    // The spare byte lets a stream that is one byte too long unpack, so that the size check
    // catches it; longer ones run out of room and fail in zlib.
    std::vector<std::uint8_t> rows(expected + 1);
    uLongf size = rows.size();
    // uncompress2 takes the input length here and puts back how much it consumed, so anything left
    // after the stream's end shows as a difference.
    uLong used = stream.size();
    if (uncompress2(rows.data(), &size, stream.data(), &used) != Z_OK || used != stream.size() ||
        size != expected)
        return {};
    rows.resize(size);
    return rows;
}

TEST(PngPicture, LargePicturesAreOneWholeStream) {
    // Pictures large enough to be compressed in pieces, at three depths,
    // and a small one: each reads back, and its compressed rows are one
    // zlib stream whose check holds, with nothing after it.
    struct Case {
        int width, height, colours, bits; // bits of a pixel; 24: colours, not indices
    };
    for (const Case c : {Case{600, 301, 40, 8}, Case{1024, 1023, 3, 2}, Case{250, 97, 1000, 24},
                         Case{64, 64, 2, 1}}) {
        const auto pixels = std::size_t(c.width) * std::size_t(c.height);
        std::vector<std::uint32_t> palette, colours(pixels);
        std::vector<std::uint8_t> indices(pixels);
        for (int i = 0; i < c.colours; ++i)
            palette.push_back(std::uint32_t(i * 2654435761u) & 0xFFFFFFu);
        // Runs of a colour, as pictures have, broken at odd places.
        for (std::size_t i = 0; i < pixels; ++i) {
            // The first term holds for 37 pixels at a time, and the second jumps among the
            // remainders of squares by 11.
            const auto k = (i / 37 + i * i % 11) % std::size_t(c.colours);
            indices[i] = std::uint8_t(k);
            colours[i] = palette[k];
        }
        const auto png = c.bits < 24
                             ? psdltool::encodeIndexedPng(indices, palette, c.width, c.height)
                             : psdltool::encodeRgbPng(colours, c.width, c.height);
        ASSERT_TRUE(png) << c.width << "x" << c.height;
        QImage img;
        ASSERT_TRUE(img.loadFromData(png->data(), int(png->size()), "PNG"));
        ASSERT_EQ(img.size(), QSize(c.width, c.height));
        int differ = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                differ += img.pixel(x, y) != (0xFF000000u | colours[std::size_t(y * c.width + x)]);
        EXPECT_EQ(differ, 0) << c.width << "x" << c.height;
        // A row is its pixels rounded up to whole bytes plus one filter byte: 1024 pixels of 2
        // bits take 256 + 1 = 257 bytes, and 1023 such rows make 262911. An encoder that chose
        // another bit depth would miss this size.
        const std::size_t rows =
            std::size_t(c.height) * ((std::size_t(c.width) * std::size_t(c.bits) + 7) / 8 + 1);
        // A failed unpacking returns no bytes, so comparing the size covers a broken stream, a bad
        // checksum and trailing data together.
        EXPECT_EQ(idatRows(*png, rows).size(), rows) << c.width << "x" << c.height;
    }
}

int main(int argc, char** argv) {
    // The application object is created first and outlives the test run, so Qt code in the tests
    // has one throughout.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
