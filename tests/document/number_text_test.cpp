// SPDX-License-Identifier: MIT
#include "number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quenmarsh {
namespace {

// The range is tested on the rounded value, not on the input: 2147483647.4 lies above the 32-bit
// maximum yet rounds to it and is kept. 0.49999997 must not be pushed up to 1 on the way.
TEST(NumberText, RoundsHalfToEvenAndRefusesWhatDoesNotFit) {
    const struct {
        double in;
        std::optional<std::int32_t> out;
    } cases[] = {
        {0.5, 0},
        {1.5, 2},
        {-1.5, -2},
        {2.5, 2},
        {-2.5, -2},
        {3.5, 4},
        {0.49999997, 0},
        {-0.5, 0},
        {2147483647.0, 2147483647},
        {2147483647.4, 2147483647},
        {2147483647.5, std::nullopt}, // ties to 2^31, which does not fit
        {-2147483648.5, -2147483648}, // ties to the even -2^31
        {-2147483649.0, std::nullopt},
        {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
        {std::numeric_limits<double>::infinity(), std::nullopt},
        {-std::numeric_limits<double>::infinity(), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(roundToInt32(c.in), c.out) << c.in;

    // Halfway between 4294967296 and 4294967297, so the even one wins; the result also needs more
    // than 32 bits.
    EXPECT_EQ(roundToInt64(4294967296.5), 4294967296);
    EXPECT_EQ(roundToInt64(9.3e18), std::nullopt);
    EXPECT_EQ(roundToInt64(std::numeric_limits<double>::quiet_NaN()), std::nullopt);
}

// Leading blanks and tabs are skipped, the longest start that forms a number is taken and the rest
// is ignored. An exponent counts only with digits after it, so 1E and 1e+x both give 1; a text
// that starts with no number gives 0.
TEST(NumberText, TakesTheNumericPrefixOfAText) {
    const struct {
        const char* in;
        double out;
    } cases[] = {
        {"000012", 12},     {"1.Antal :4", 1}, {"", 0},       {"abc", 0},      {" -3.5x", -3.5},
        {"2.Antal :-1", 2}, {"  +7", 7},       {"-", 0},      {".5", 0.5},     {"-.25e1", -2.5},
        {"1E3", 1000},      {"1E", 1},         {"1e+x", 1},   {"12abc34", 12}, {"\t42", 42},
        {"1.2.3", 1.2},     {"- 5", 0},        {"1e-400", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(textToNumber(c.in), c.out) << '"' << c.in << '"';
    // Overflow yields infinity, whereas 1e-400 above underflows to 0.
    EXPECT_TRUE(std::isinf(textToNumber("9e999")));
}

// Singles keep seven significant digits: 12345678 is rounded to 1.234568E+07, while 1234567 still
// fits without an exponent. Negative zero loses its sign.
TEST(NumberText, WritesRealsWithTheirSignificantDigitsOnly) {
    const struct {
        float in;
        const char* out;
    } singles[] = {
        {10.5f, "10.5"},
        {-3.0f, "-3"},
        {2.25f, "2.25"},
        {0.1f, "0.1"},
        {0.0f, "0"},
        {-0.0f, "0"},
        {1234567.0f, "1234567"},
        {1e7f, "1E+07"},
        {12345678.0f, "1.234568E+07"},
        {-1.5f, "-1.5"},
        {0.000123f, "0.000123"},
    };
    for (const auto& c : singles)
        EXPECT_EQ(singleToText(c.in), c.out) << c.in;

    EXPECT_EQ(singleToText(10.5f, ','), "10,5");
    EXPECT_EQ(singleToText(-3.0f, ','), "-3");
    EXPECT_EQ(doubleToText(0.1), "0.1");
    // A double keeps fifteen digits.
    EXPECT_EQ(doubleToText(1.0 / 3.0), "0.333333333333333");
    EXPECT_EQ(doubleToText(2.5, ','), "2,5");
    EXPECT_EQ(intToText(-32767), "-32767");
    EXPECT_EQ(intToText(0), "0");
}

} // namespace
} // namespace quenmarsh
