// SPDX-License-Identifier: MIT
#pragma once

// The program's one way of turning numbers into the texts it shows and texts
// back into numbers. Every list row, label and field goes through these, so
// they behave the same everywhere.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quenmarsh {

// Whole number in plain decimal, leading '-' when negative.
std::string intToText(std::int64_t value);

// Single-precision real: at most 7 significant digits, no trailing zeros, no
// trailing decimal separator ("10.5", "-3", "0.1", "1.234568E+07").
// `decimalSeparator` is the user's (the shell passes its locale's, tools pass '.').
std::string singleToText(float value, char decimalSeparator = '.');

// Double-precision real: the same with at most 15 significant digits.
std::string doubleToText(double value, char decimalSeparator = '.');

// The numeric prefix of a text: leading blanks are skipped, then an optional
// sign, digits, '.' as the decimal point and an optional exponent. Reading
// stops at the first character that cannot continue a number. A text without
// a numeric prefix (or an empty one) reads as 0. "000012" gives 12,
// "1.Antal :4" gives 1, "  -3.5xyz" gives -3.5.
double textToNumber(std::string_view text);

// Nearest whole number, ties to the even neighbour (2.5 -> 2, 3.5 -> 4,
// -2.5 -> -2). Empty when the value is not a number or does not fit int32.
std::optional<std::int32_t> roundToInt32(double value);

// The same without the 32-bit limit; empty for NaN or values beyond int64.
std::optional<std::int64_t> roundToInt64(double value);

} // namespace quenmarsh
