// SPDX-License-Identifier: MIT
#include "scroll_bars.h"

#include <QScrollBar>
#include <QVariant>

namespace quenmarsh::shell {

namespace {
// Translates between the view's scroll settings, whose maximum may be below the minimum, and
// QScrollBar's ascending range. The sign in use is kept on the bar as a dynamic property, which
// applyBarSettings writes and the other functions read.
constexpr const char* kMirrored = "quenmarshMirrored";
}

void applyBarSettings(QScrollBar* bar, const view::ScrollBarSettings& s) {
    const bool mirrored = s.maximum < s.minimum;
    // Set before the range and value, because changing those can emit valueChanged, and a handler
    // calling barValue needs the new sign. For 0 down to -2993 the bar runs 0 to 2993, and a value
    // of -100 is held as 100.
    bar->setProperty(kMirrored, mirrored);
    const int sign = mirrored ? -1 : 1;
    bar->setRange(std::min(sign * s.minimum, sign * s.maximum),
                  std::max(sign * s.minimum, sign * s.maximum));
    bar->setValue(sign * s.value);
    bar->setPageStep(s.largeChange);
    bar->setSingleStep(s.smallChange);
}

int barValue(const QScrollBar* bar) {
    return bar->property(kMirrored).toBool() ? -bar->value() : bar->value();
}

void setBarValue(QScrollBar* bar, int value) {
    bar->setValue(bar->property(kMirrored).toBool() ? -value : value);
}

view::ScrollBarSettings barSettingsOf(const QScrollBar* bar) {
    const bool mirrored = bar->property(kMirrored).toBool();
    const auto to16 = [](int v) { return static_cast<std::int16_t>(v); };
    view::ScrollBarSettings s;
    const int sign = mirrored ? -1 : 1;
    s.minimum = to16(sign * bar->minimum());
    s.maximum = to16(sign * bar->maximum());
    s.value = to16(barValue(bar));
    s.largeChange = to16(bar->pageStep());
    s.smallChange = to16(bar->singleStep());
    return s;
}

} // namespace quenmarsh::shell
