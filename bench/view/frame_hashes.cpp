// SPDX-License-Identifier: MIT
// Prints a hash of every frame the editor's canvas paints of a file, in every
// drawing mode, so that two builds can be compared frame by frame (see
// bench/tools/compare_frames.sh):
//   frame_hashes FILE.psdl
// One line per frame: the FNV-1a hash of its ARGB pixels, the file's name, the
// mode and the frame.
//
// Each mode is drawn as the editor draws it (loading's polygon points, then
// the mode's command) on a canvas of the editor's size (3000 x 3000 viewport
// units over a 641 x 489 pixel viewport), and painted by the editor's own
// path, DisplayList::paintInto, at two viewport sizes:
//   home     where the scroll bars leave the canvas after loading;
//   in3-a/b  after three steps of Zoom in, centred on where the outlines of
//            the polygons a third and two thirds through the file begin;
//   out      after zooming out until the city is some 1,800 pixels across,
//            centred on the world's origin;
// and, at that last extent, one frame of 2000 x 1600 pixels spanning the
// whole city ("span"); then, three wheel notches in from there, the places
// of in3-a/b again (notch3-a/b).

#include "drawing.h"
#include "drawing_modes.h"
#include "navigation.h"
#include "psdl_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace quenmarsh;
using namespace quenmarsh::bench;

namespace {

constexpr int kViewportW = 641;
constexpr int kViewportH = 489;

std::uint64_t fnv1a(const std::vector<std::uint32_t>& pixels) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (std::uint32_t p : pixels) {
        for (int k = 0; k < 4; ++k) {
            h ^= (p >> (8 * k)) & 0xFFu;
            h *= 0x100000001b3ull;
        }
    }
    return h;
}

struct Frames {
    const view::CanvasModel& canvas;
    std::string file;
    const char* mode;

    // The frame of w x h pixels centred on pixel (cx, cy) of the canvas.
    void paint(const char* frame, std::int64_t cx, std::int64_t cy, int w, int h) const {
        const view::PxRect area{cx - w / 2, cy - h / 2, cx - w / 2 + w, cy - h / 2 + h};
        std::vector<std::uint32_t> pixels(std::size_t(w) * std::size_t(h), 0xFFFFFFFFu);
        canvas.displayList().paintInto(area, pixels.data(), w);
        std::printf("%016llx %s %s %s %dx%d\n", static_cast<unsigned long long>(fnv1a(pixels)),
                    file.c_str(), mode, frame, w, h);
    }
    void paintAt(const char* frame, const TerrainDocument& doc, std::int64_t vertex,
                 std::int32_t extent, int w, int h) const {
        const auto p = view::mappedVertex(doc, vertex, extent);
        paint(frame, view::nearestPixel(canvas.toPixelX(p.x)),
              view::nearestPixel(canvas.toPixelY(p.y)), w, h);
    }
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE.psdl\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    TerrainDocument doc;
    LoadOptions lo;
    lo.buildRows = false;
    if (!in.good() && bytes.empty()) {
        std::fprintf(stderr, "%s: cannot read\n", argv[1]);
        return 1;
    }
    if (!readTerrain(bytes, doc, lo).ok()) {
        std::fprintf(stderr, "%s: does not load\n", argv[1]);
        return 1;
    }
    std::string file = argv[1];
    file = file.substr(file.find_last_of('/') + 1);

    // Where polygon p's outline begins (or the world's origin).
    const auto firstVertexOf = [&](std::int32_t p) {
        return std::int64_t{doc.pointLists.at(std::max(1, p), 1)};
    };
    const auto scale = view::viewportPixelScale(kViewportW, kViewportH);
    const auto side = [&](double perUnit) {
        return static_cast<std::int32_t>(view::unitsToPixels(view::kCanvasSide, perUnit));
    };
    const auto bars = view::scrollsetup(view::kViewportWidth, view::kViewportHeight,
                                        view::kCanvasSide, view::kCanvasSide);
    const std::int64_t homeLeft = -view::unitsToPixels(bars.hbar.value, scale.x);
    const std::int64_t homeTop = -view::unitsToPixels(bars.vbar.value, scale.y);
    const struct { int w, h; } sizes[] = {{800, 600}, {333, 257}};

    for (Mode m : kModes) {
        view::CanvasModel canvas(side(scale.x), side(scale.y));
        Selection sel;
        sel.documentLoaded = true;
        view::ViewState state;
        Host host;
        host.master = detailed(m);
        const view::View v{doc, sel, state, canvas, host};
        view::startLoading(state);
        view::finishLoading(v);
        if (m == Mode::VertexPoints)
            view::command8(v);
        if (m == Mode::Polygons || m == Mode::PolygonsDetailed)
            view::command4(v);
        const Frames frames{canvas, file, name(m)};

        for (const auto& s : sizes)
            frames.paint("home", homeLeft + s.w / 2, homeTop + s.h / 2, s.w, s.h);
        for (int k = 0; k < 3; ++k)
            view::zoomIn(v);
        for (const auto& s : sizes) {
            frames.paintAt("in3-a", doc, firstVertexOf(doc.polygonCount / 3), state.viewExtent, s.w,
                           s.h);
            frames.paintAt("in3-b", doc, firstVertexOf(2 * doc.polygonCount / 3), state.viewExtent,
                           s.w, s.h);
        }
        // The city some 1,800 pixels across: the extent as zooming out leaves
        // it, in steps of 1000.
        const std::int32_t extent = std::max<std::int32_t>(
            1000, std::int32_t(double(view::kExtentAfterLoad) * canvas.pixelWidth() / 1800 / 1000) *
                      1000);
        while (state.viewExtent < extent)
            state.viewExtent = view::zoomedOut(state.viewExtent);
        state.viewExtent = view::zoomedIn(state.viewExtent);
        view::zoomOut(v);
        for (const auto& s : sizes)
            frames.paintAt("out", doc, 0, state.viewExtent, s.w, s.h);
        frames.paintAt("span", doc, 0, state.viewExtent, 2000, 1600);
        // Three wheel notches in from there, the city some 3,600 pixels
        // across.
        for (int k = 0; k < 3; ++k)
            view::zoomTo(v, view::notchSteps(state.viewExtent, true).extent, std::nullopt);
        for (const auto& s : sizes) {
            frames.paintAt("notch3-a", doc, firstVertexOf(doc.polygonCount / 3), state.viewExtent,
                           s.w, s.h);
            frames.paintAt("notch3-b", doc, firstVertexOf(2 * doc.polygonCount / 3),
                           state.viewExtent, s.w, s.h);
        }
    }
    return 0;
}
