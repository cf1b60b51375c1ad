// SPDX-License-Identifier: MIT
#include "canvas_model.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

namespace quenmarsh::view {

// Maps canvas coordinates through the current square to pixel positions and passes them to the
// display list, which holds what is drawn. The square is applied when a draw arrives, so changing
// it affects later draws only. Surface's own methods are the fallback: packed sets become single
// drawLine calls, and parts become tables first. DrawStream passes draws between threads through
// one atomic word, which holds the count and a done bit.
CanvasModel::CanvasModel(std::int32_t widthPx, std::int32_t heightPx) : list_(widthPx, heightPx) {}

void CanvasModel::setPixelSize(std::int32_t widthPx, std::int32_t heightPx) {
    list_.resize(widthPx, heightPx);
}

void CanvasModel::clear() {
    list_.clear();
}

bool usableSquare(double left, double top, double right, double bottom) {
    // The differences are tested, so a NaN or infinite side fails, and so do two finite sides
    // whose distance overflows. A mirrored square (right < left) passes.
    return right != left && bottom != top && std::isfinite(right - left) &&
           std::isfinite(bottom - top);
}

void CanvasModel::applySquare(double left, double top, double right, double bottom) {
    if (usableSquare(left, top, right, bottom))
        square_ = {left, top, right, bottom};
}

double CanvasModel::toPixelX(double x) const {
    // With sides 0 and 3000 on 600 pixels, x = 1500 gives 300.
    return squareToPixel(x, square_.left, square_.right, list_.width());
}
double CanvasModel::toPixelY(double y) const {
    return squareToPixel(y, square_.top, square_.bottom, list_.height());
}
double CanvasModel::toCanvasX(double px) const {
    // A canvas of zero width would divide by zero, so every pixel maps to the left side.
    return list_.width() ? square_.left + px * (square_.right - square_.left) / list_.width()
                         : square_.left;
}
double CanvasModel::toCanvasY(double py) const {
    return list_.height() ? square_.top + py * (square_.bottom - square_.top) / list_.height()
                          : square_.top;
}

void CanvasModel::setPoint(float x, float y, Rgb colour) {
    list_.addPoint(nearestPixel(toPixelX(x)), nearestPixel(toPixelY(y)), colour);
}

void CanvasModel::drawLine(float x1, float y1, float x2, float y2, Rgb colour) {
    list_.addLine(toPixelX(x1), toPixelY(y1), toPixelX(x2), toPixelY(y2), colour);
}

void Surface::drawLineSet(const PackedLineDraws& draws, std::span<const Spot> at,
                          std::array<Rgb, 2> colours) {
    if (!draws || at.size() < kPackedPoints)
        return;
    for (const std::uint32_t d : *draws) {
        // For example, d = 0x00020007 runs from point 2 to point 3 in colours[1].
        const Spot a = at[d >> 16], b = at[(d >> 1) & 0x7FFF];
        drawLine(a.x, a.y, b.x, b.y, colours[d & 1]);
    }
}

void Surface::DrawStream::made(std::size_t n) {
    // The release pairs with await's acquire: a reader that sees n also sees the draws written
    // before it.
    state_.store(n, std::memory_order_release);
    state_.notify_all();
}

void Surface::DrawStream::finish(std::size_t n, std::vector<LineSetPart> before) {
    // Must precede the store below, since readers take before_ as soon as they see kDone.
    before_ = std::move(before);
    state_.store(n | kDone, std::memory_order_release);
    state_.notify_all();
}

// It gives way to other threads for a few milliseconds before it sleeps: a
// sleeping thread may take as long to wake, and the maker counts more draws
// every few microseconds.
std::size_t Surface::DrawStream::await(std::size_t n) const {
    const auto sleepFrom = std::chrono::steady_clock::now() + std::chrono::milliseconds(4);
    for (std::size_t tries = 0;; ++tries) {
        const std::size_t state = state_.load(std::memory_order_acquire);
        if ((state & ~kDone) >= n || (state & kDone))
            return state & ~kDone;
        // The clock is read only on every 64th try.
        if (tries % 64 != 63 || std::chrono::steady_clock::now() < sleepFrom)
            std::this_thread::yield();
        else
            state_.wait(state, std::memory_order_acquire);
    }
}

std::vector<Surface::LineSetPart> Surface::DrawStream::parts() const {
    // No count reaches this maximum, as the top bit is kDone, so the wait ends only when the maker
    // is done.
    const std::size_t n = await(std::numeric_limits<std::size_t>::max());
    std::vector<LineSetPart> all(before_.begin(), before_.end());
    auto table = std::make_shared<PackedDrawTable>(draws_, draws_ + n);
    // The stream holds the last draw first; a table needs drawing order.
    std::reverse(table->begin(), table->end());
    all.push_back({std::move(table), n, {}});
    return all;
}

void Surface::drawLineSets(std::span<const LineSetPart> parts, std::span<const Spot> at,
                           std::array<Rgb, 2> colours) {
    for (const auto& part : parts) {
        if (part.stream) {
            // The qualified name bypasses an override in a derived surface.
            Surface::drawLineSets(part.stream->parts(), at, colours);
            continue;
        }
        if (part.table || part.count == 0) {
            drawLineSet(part.table, at, colours);
            continue;
        }
        auto table = std::make_shared<PackedDrawTable>(part.count);
        part.make(0, part.count, nullptr, table->data());
        drawLineSet(std::move(table), at, colours);
    }
}

void CanvasModel::drawLineSet(const PackedLineDraws& draws, std::span<const Spot> at,
                              std::array<Rgb, 2> colours) {
    if (!draws || at.size() < kPackedPoints)
        return;
    LargeVector<DisplayList::PixelSpot> placed(kPackedPoints);
    // Positions stay unrounded here; the display list rounds them when it places each line.
    for (std::size_t k = 0; k < kPackedPoints; ++k)
        placed[k] = {toPixelX(at[k].x), toPixelY(at[k].y)};
    list_.addLineSet(draws, std::move(placed), colours);
}

} // namespace quenmarsh::view
