#include "canvas_model.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace quenmarsh::view {

CanvasModel::CanvasModel(std::int32_t widthPx, std::int32_t heightPx) : list_(widthPx, heightPx) {}

void CanvasModel::setPixelSize(std::int32_t widthPx, std::int32_t heightPx) {
    list_.resize(widthPx, heightPx);
}

void CanvasModel::clear() {
    list_.clear();
}

bool usableSquare(double left, double top, double right, double bottom) {
    return right != left && bottom != top && std::isfinite(right - left) &&
           std::isfinite(bottom - top);
}

void CanvasModel::applySquare(double left, double top, double right, double bottom) {
    if (usableSquare(left, top, right, bottom))
        square_ = {left, top, right, bottom};
}

double CanvasModel::toPixelX(double x) const {
    return squareToPixel(x, square_.left, square_.right, list_.width());
}
double CanvasModel::toPixelY(double y) const {
    return squareToPixel(y, square_.top, square_.bottom, list_.height());
}
double CanvasModel::toCanvasX(double px) const {
    return list_.width() ? square_.left + px * (square_.right - square_.left) / list_.width()
                         : square_.left;
}
double CanvasModel::toCanvasY(double py) const {
    return list_.height() ? square_.top + py * (square_.bottom - square_.top) / list_.height()
                          : square_.top;
}

std::int64_t CanvasModel::nearestPixel(double px) {
    // Far beyond any canvas either way; keeps the conversion defined.
    if (!(px > -1e15))
        return -1'000'000'000'000'000;
    if (px > 1e15)
        return 1'000'000'000'000'000;
    return static_cast<std::int64_t>(std::floor(px + 0.5));
}

void CanvasModel::setPoint(float x, float y, Rgb colour) {
    list_.addPoint(nearestPixel(toPixelX(x)), nearestPixel(toPixelY(y)), colour);
}

void CanvasModel::drawLine(float x1, float y1, float x2, float y2, Rgb colour) {
    list_.addLine(toPixelX(x1), toPixelY(y1), toPixelX(x2), toPixelY(y2), colour);
}

PictureSurface::PictureSurface(std::int32_t widthPx, std::int32_t heightPx, Rgb background)
    : width_(std::max(widthPx, 0)), height_(std::max(heightPx, 0)), background_(background) {
    clear();
}

void PictureSurface::clear() {
    batch_.clear();
    colours_ = std::vector<Rgb>();
    palette_.assign(1, background_);
    indices_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0);
}

void PictureSurface::applySquare(double left, double top, double right, double bottom) {
    if (usableSquare(left, top, right, bottom))
        square_ = {left, top, right, bottom};
}

Rgb PictureSurface::pixel(std::int32_t x, std::int32_t y) {
    flush();
    return colours_.empty() ? palette_[indices_[at(x, y)]] : colours_[at(x, y)];
}

const std::vector<std::uint8_t>& PictureSurface::indices() {
    flush();
    return indices_;
}
const std::vector<Rgb>& PictureSurface::palette() {
    flush();
    return palette_;
}
const std::vector<Rgb>& PictureSurface::colours() {
    flush();
    return colours_;
}

void PictureSurface::setPoint(float x, float y, Rgb colour) {
    const auto px = CanvasModel::nearestPixel(squareToPixel(x, square_.left, square_.right, width_));
    const auto py = CanvasModel::nearestPixel(squareToPixel(y, square_.top, square_.bottom, height_));
    if (px < 0 || py < 0 || px >= width_ || py >= height_)
        return;
    const auto ix = static_cast<std::int32_t>(px), iy = static_cast<std::int32_t>(py);
    add({PxLine{ix, iy, ix, iy}, colour});
}

void PictureSurface::drawLine(float x1, float y1, float x2, float y2, Rgb colour) {
    const auto l = pixelLine(squareToPixel(x1, square_.left, square_.right, width_),
                             squareToPixel(y1, square_.top, square_.bottom, height_),
                             squareToPixel(x2, square_.left, square_.right, width_),
                             squareToPixel(y2, square_.top, square_.bottom, height_), width_,
                             height_);
    if (l)
        add({*l, colour});
}

void PictureSurface::add(const Draw& draw) {
    batch_.push_back(draw);
    if (batch_.size() >= kBatch)
        flush();
}

void PictureSurface::flush() {
    std::size_t indexed = 0; // draws whose colour has become a palette index
    if (colours_.empty()) {
        Rgb last = palette_[0];
        Rgb index = 0;
        for (; indexed < batch_.size(); ++indexed) {
            auto& d = batch_[indexed];
            if (d.colour != last) {
                auto slot = std::find(palette_.begin(), palette_.end(), d.colour);
                if (slot == palette_.end() && palette_.size() == 256)
                    break;
                last = d.colour;
                if (slot == palette_.end())
                    slot = palette_.insert(palette_.end(), last);
                index = static_cast<Rgb>(slot - palette_.begin());
            }
            d.colour = index;
        }
        paintDraws(0, indexed);
        if (indexed < batch_.size()) {
            // A 257th colour: whole colours from now on.
            colours_.resize(indices_.size());
            for (std::size_t i = 0; i < indices_.size(); ++i)
                colours_[i] = palette_[indices_[i]];
            indices_ = std::vector<std::uint8_t>();
            palette_ = std::vector<Rgb>();
        }
    }
    paintDraws(indexed, batch_.size());
    batch_.clear();
}

void PictureSurface::paintDraws(std::size_t first, std::size_t last) {
    const std::int64_t middle = height_ / 2;
    if (last - first < 4096 || middle == 0) {
        paintBand(first, last, 0, height_);
        return;
    }
    std::thread lower([&] { paintBand(first, last, middle, height_); });
    paintBand(first, last, 0, middle);
    lower.join();
}

void PictureSurface::paintBand(std::size_t first, std::size_t last, std::int64_t top,
                               std::int64_t bottom) {
    const PxRect band{0, top, width_, bottom};
    for (std::size_t i = first; i < last; ++i) {
        const auto& d = batch_[i];
        if (colours_.empty()) {
            const auto index = static_cast<std::uint8_t>(d.colour);
            forEachLinePixel(d.line, band,
                             [&](std::int32_t x, std::int32_t y) { indices_[at(x, y)] = index; });
        } else {
            forEachLinePixel(d.line, band,
                             [&](std::int32_t x, std::int32_t y) { colours_[at(x, y)] = d.colour; });
        }
    }
}

} // namespace quenmarsh::view
