// SPDX-License-Identifier: MIT
#include "subcommands.h"
#include "tool_support.h"

#include "drawing.h"
#include "file_io.h"
#include "picture_surface.h"
#include "png_picture.h"

#include <algorithm>
#include <cstdlib>
#include <span>

namespace psdltool {

namespace {

// Bounds the memory of a picture: at the limit it has 8192 x 8192 = 67,108,864 pixels.
constexpr int kMaxSize = 8192;
// Below the 32-bit maximum of 2,147,483,647, so an --extent that passes the check survives the
// later cast to std::int32_t.
constexpr std::int64_t kMaxExtent = 1'000'000'000;

// A whole number in lo..hi, or empty when the text is no number, overflows 64 bits or lies
// outside. Both limits are themselves allowed.
std::optional<std::int64_t> boundedNumber(const QString& text, std::int64_t lo, std::int64_t hi) {
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    if (!ok || value < lo || value > hi)
        return std::nullopt;
    return value;
}

} // namespace

// Checks every option before the file is loaded, then draws into memory, encodes the picture and
// writes it last. A failure at any step before the write leaves OUT untouched.
int runRender(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Draw one drawing mode of a terrain file, as the editor draws it, over the whole "
        "coordinate square (0, 0)-(E, E) into a square PNG picture on white."));
    const QCommandLineOption mode(
        QStringLiteral("mode"),
        QStringLiteral("vertex-points, polygon-points (the default) or polygons."),
        QStringLiteral("MODE"), QStringLiteral("polygon-points"));
    const QCommandLineOption detailed(
        QStringLiteral("detailed"),
        QStringLiteral("The detailed view: attribute points and detail lines too."));
    const QCommandLineOption extent(
        QStringLiteral("extent"),
        QStringLiteral("Side E of the coordinate square, 1 to %1 (default: the smallest multiple "
                       "of 100 that holds every vertex).")
            .arg(kMaxExtent),
        QStringLiteral("E"));
    const QCommandLineOption size(
        QStringLiteral("size"),
        QStringLiteral("Side of the picture in pixels, 1 to %1 (default 1024).").arg(kMaxSize),
        QStringLiteral("N"), QStringLiteral("1024"));
    parser.addOptions({mode, detailed, extent, size});
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The terrain file."));
    parser.addPositionalArgument(QStringLiteral("OUT"), QStringLiteral("The PNG file to write."));
    if (auto status = parseSubcommand(parser, QStringLiteral("render"), arguments, 2, 2))
        return *status;

    // With the names checked here, the last branch of the drawing choice below can only mean
    // polygons.
    const QString modeName = parser.value(mode);
    if (modeName != QLatin1String("vertex-points") && modeName != QLatin1String("polygon-points") &&
        modeName != QLatin1String("polygons")) {
        printError(QStringLiteral("render: --mode must be vertex-points, polygon-points or "
                                  "polygons, not '%1'")
                       .arg(modeName));
        return kBadUsage;
    }
    const auto side = boundedNumber(parser.value(size), 1, kMaxSize);
    if (!side) {
        printError(QStringLiteral("render: --size must be a whole number from 1 to %1, not '%2'")
                       .arg(kMaxSize)
                       .arg(parser.value(size)));
        return kBadUsage;
    }
    // Stays empty when --extent is absent, because the default depends on the vertices and can be
    // worked out only once the file is loaded.
    std::optional<std::int64_t> square;
    if (parser.isSet(extent)) {
        square = boundedNumber(parser.value(extent), 1, kMaxExtent);
        if (!square) {
            printError(
                QStringLiteral("render: --extent must be a whole number from 1 to %1, not '%2'")
                    .arg(kMaxExtent)
                    .arg(parser.value(extent)));
            return kBadUsage;
        }
    }

    const QStringList files = parser.positionalArguments();
    LoadedTerrain terrain;
    if (!loadTerrainFileOrReport(files[0], terrain, false))
        return kFileFailed;
    // The drawing never reads the file's bytes: their memory goes back
    // before the picture's is taken.
    terrain.bytes = {};
    // An extent given by the user is kept even when vertices lie outside it.
    if (!square)
        square = quenmarsh::view::fittingExtent(terrain.doc);

    // The editor's own drawing, on a canvas of N x N pixels on white: small
    // enough to set each draw's pixels straight into the picture.
    const auto n = static_cast<std::int32_t>(*side);
    quenmarsh::view::PictureSurface canvas(n, n, quenmarsh::view::rgb(255, 255, 255));
    // There is no editor window behind this command, so the state that the drawing code expects is
    // built by hand: a loaded document and otherwise default selection and view state.
    quenmarsh::Selection selection;
    selection.documentLoaded = true;
    quenmarsh::view::ViewState state;
    state.viewExtent = static_cast<std::int32_t>(*square);
    // The drawing code asks its host for the detailed setting through a virtual call, so the
    // option's value has to be in place before a command is run.
    struct Host final : quenmarsh::view::ViewHost {
        bool detailed = false;
        bool detailedView() override { return detailed; }
    } host;
    host.detailed = parser.isSet(detailed);
    const quenmarsh::view::View view{terrain.doc, selection, state, canvas, host};
    // Maps the coordinate square onto the canvas before anything is drawn. With E = 2048 and N =
    // 1024, one pixel covers two units.
    canvas.applySquare(0, 0, state.viewExtent, state.viewExtent);
    if (modeName == QLatin1String("vertex-points"))
        quenmarsh::view::command8(view);
    else if (modeName == QLatin1String("polygon-points"))
        quenmarsh::view::command7(view);
    else
        quenmarsh::view::command4(view);

    // The canvas holds its picture either as palette indices or as full colours, and an empty
    // colours() means the first. Indices pack tighter: with 5 colours each takes 4 bits, so a row
    // of 1024 pixels is 512 bytes before compression, against 3072 as RGB.
    const auto png = canvas.colours().empty()
                         ? encodeIndexedPng(canvas.indices(), canvas.palette(), n, n)
                         : encodeRgbPng(canvas.colours(), n, n);
    // The encoders also return nothing when memory runs out during compression, so that case ends
    // here and not in main's handler.
    if (!png) {
        printError(QStringLiteral("%1: the picture could not be encoded").arg(files[1]));
        return kFileFailed;
    }
    const std::span<const std::uint8_t> bytes(*png);
    if (auto error = quenmarsh::shell::writeFileAtomically(files[1], bytes)) {
        printError(error->message);
        return kFileFailed;
    }
    // Printed only after the file is in place. It gives the extent actually used, which is how a
    // user learns the value chosen when --extent was left out.
    printOut(QStringLiteral("%1: %2 x %2 pixels, square (0, 0)-(%3, %3), %4%5")
                 .arg(files[1])
                 .arg(n)
                 .arg(state.viewExtent)
                 .arg(modeName, host.detailed ? QStringLiteral(", detailed") : QString()));
    return kSuccess;
}

} // namespace psdltool
