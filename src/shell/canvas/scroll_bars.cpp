#include "scroll_bars.h"

#include <QScrollBar>
#include <QVariant>

namespace quenmarsh::shell {

namespace {
constexpr const char* kMirrored = "quenmarshMirrored";
}

void applyBarSettings(QScrollBar* bar, const view::ScrollBarSettings& s) {
    const bool mirrored = s.maximum < s.minimum;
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

} // namespace quenmarsh::shell
