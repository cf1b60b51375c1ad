// SPDX-License-Identifier: MIT
#include "number_text.h"

#include <cfenv>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace quenmarsh {

// Turns whole numbers and reals into display text, reads the number at the front of a text, and
// rounds reals to integers. Both real formatters share one helper and differ only in their digit
// limit. The decimal separator can be chosen when writing but is fixed to '.' when reading, so
// "10,5" reads back as 10. The 32-bit rounding narrows the 64-bit result.
std::string intToText(std::int64_t value) {
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    (void)ec;
    return std::string(buf, end);
}

namespace {

// "%.<digits>G" already drops trailing zeros and switches to an exponent for
// very large and very small magnitudes; only the separator is ours to set.
std::string realToText(double value, int digits, char decimalSeparator) {
    // Caught before formatting, because %G would spell these NAN and INF.
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value < 0 ? "-Inf" : "Inf";
    if (value == 0)
        return "0"; // also for -0
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*G", digits, value);
    std::string text(buf);
    if (decimalSeparator != '.') {
        for (char& c : text)
            if (c == '.')
                c = decimalSeparator;
    }
    return text;
}

} // namespace

std::string singleToText(float value, char decimalSeparator) {
    // Widening exposes digits beyond a float's precision: 0.1f becomes 0.100000001490116. Seven
    // digits round that back to "0.1".
    return realToText(static_cast<double>(value), 7, decimalSeparator);
}

std::string doubleToText(double value, char decimalSeparator) {
    return realToText(value, 15, decimalSeparator);
}

double textToNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    const std::size_t start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    // from_chars takes no leading '+', so the sign is stepped over here and applied on return.
    const std::size_t mantissa = i;
    bool digits = false;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        ++i;
        digits = true;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            ++i;
            digits = true;
        }
    }
    // One digit on either side of the point is enough: ".5" and "5." are numbers, "-." is 0.
    if (!digits)
        return 0;
    // An exponent only counts when digits follow it ("1E3" is 1000, "1E" is 1).
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            ++j;
        if (j < text.size() && text[j] >= '0' && text[j] <= '9') {
            while (j < text.size() && text[j] >= '0' && text[j] <= '9')
                ++j;
            i = j;
        }
    }
    double value = 0;
    const char* first = text.data() + mantissa;
    const char* last = text.data() + i;
    auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        // Huge exponents: saturate rather than read as 0.
        value = (ptr == first) ? 0 : std::numeric_limits<double>::infinity();
        // from_chars reports overflow and underflow with the same code, so a minus after the
        // exponent letter decides: "1E-400" becomes 0, "1E400" infinity.
        const bool tiny = [&] {
            for (const char* p = first; p < last; ++p)
                if (*p == 'e' || *p == 'E')
                    return p + 1 < last && p[1] == '-';
            return false;
        }();
        if (tiny)
            value = 0;
    } else if (ec != std::errc()) {
        value = 0;
    }
    // A digit was found, so start lies inside the text.
    return text[start] == '-' ? -value : value;
}

std::optional<std::int64_t> roundToInt64(double value) {
    if (std::isnan(value))
        return std::nullopt;
    // nearbyint rounds in the current mode; the program never changes it from
    // round-to-nearest-even.
    const double r = std::nearbyint(value);
    // The upper test is >= because 2^63 - 1 has no exact double, while -2^63 does and fits.
    // Casting a value outside this range would be undefined.
    if (r < -9223372036854775808.0 || r >= 9223372036854775808.0)
        return std::nullopt;
    return static_cast<std::int64_t>(r);
}

std::optional<std::int32_t> roundToInt32(double value) {
    const auto r = roundToInt64(value);
    // Tested after rounding: 2147483647.4 fits, but 2147483647.5 rounds to 2147483648 and is
    // refused.
    if (!r || *r < std::numeric_limits<std::int32_t>::min() ||
        *r > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(*r);
}

} // namespace quenmarsh
