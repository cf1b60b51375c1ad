#include "canvas_model.h"

#include <cmath>

namespace quenmarsh::view {

CanvasModel::CanvasModel(std::int32_t widthPx, std::int32_t heightPx) : list_(widthPx, heightPx) {}

void CanvasModel::setPixelSize(std::int32_t widthPx, std::int32_t heightPx) {
    list_.resize(widthPx, heightPx);
}

void CanvasModel::clear() {
    list_.clear();
}

void CanvasModel::applySquare(double left, double top, double right, double bottom) {
    if (!(right != left && bottom != top) || !std::isfinite(right - left) ||
        !std::isfinite(bottom - top))
        return;
    square_ = {left, top, right, bottom};
}

double CanvasModel::toPixelX(double x) const {
    return (x - square_.left) * list_.width() / (square_.right - square_.left);
}
double CanvasModel::toPixelY(double y) const {
    return (y - square_.top) * list_.height() / (square_.bottom - square_.top);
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

} // namespace quenmarsh::view
