/*
 * Checks the conversions between text and numbers, through tables of named cases and through
 * comparisons over many generated values. The tables fix which texts convert, which are refused
 * and how the printed forms round. The exact decimal tests then take the printed forms as their
 * reference: Thousandths and GeneralDigits turn a double into decimal parts, WriteThousandths and
 * WriteDecimal write those out, and the text must equal that of FormatFixed3 and FormatGeneral.
 * HardValues feeds both comparisons, while PlainThousandths is a second reference built from
 * integer arithmetic alone. The tables have to hold for the comparisons with the printed forms to
 * mean anything.
 */
#include "platform/numtext.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace tracemill {
namespace {

// ---- text to integer -------------------------------------------------------------------

struct IntCase {
    const char* name;
    const char* text;
    std::optional<int32_t> expected;  // nullopt: refused
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of IntCase. Without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const IntCase& c, std::ostream* os) { *os << c.name; }

class StrToIntTest : public testing::TestWithParam<IntCase> {};

TEST_P(StrToIntTest, ConvertsOrRefuses) {
    const IntCase& c = GetParam();
    EXPECT_EQ(TryStrToInt(c.text), c.expected) << "text: '" << c.text << "'";
    // The throwing form is held to the same table, so the two cannot drift apart: it returns the
    // expected value, or throws ConvertError where the table has nullopt.
    if (c.expected) {
        EXPECT_EQ(StrToInt(c.text), *c.expected);
    } else {
        EXPECT_THROW(StrToInt(c.text), ConvertError);
    }
}

// Decimal text is limited to the signed 32-bit range, while hexadecimal text gives a 32-bit
// pattern: "$FFFFFFFF" is -1, and "$100000000" is refused because it needs a 33rd bit. A minus
// sign negates that pattern with wraparound, so "-$FFFFFFFF" gives 1 and "-$80000000" gives the
// minimum again. Blanks and tabs are accepted before the number, but a blank after the sign or at
// the end is refused.
INSTANTIATE_TEST_SUITE_P(
    Table, StrToIntTest,
    testing::Values(IntCase{"Max", "2147483647", 2147483647},
                    IntCase{"Min", "-2147483648", std::numeric_limits<int32_t>::min()},
                    IntCase{"JustAboveMax", "2147483648", std::nullopt},
                    IntCase{"JustBelowMin", "-2147483649", std::nullopt},
                    IntCase{"LongDigitRun", "99999999999999999999999", std::nullopt},
                    IntCase{"LeadingZeros", "00000000000050", 50}, IntCase{"PlusSign", "+7", 7},
                    IntCase{"SignOnly", "-", std::nullopt}, IntCase{"TwoSigns", "--5", std::nullopt},
                    IntCase{"BlankAfterSign", "- 5", std::nullopt}, IntCase{"LeadingBlank", " 50", 50},
                    IntCase{"LeadingTab", "\t50", 50}, IntCase{"TrailingBlank", "50 ", std::nullopt},
                    IntCase{"Fraction", "1.5", std::nullopt}, IntCase{"Empty", "", std::nullopt},
                    IntCase{"BlanksOnly", "   ", std::nullopt}, IntCase{"Letters", "abc", std::nullopt},
                    IntCase{"DigitsThenLetters", "12abc", std::nullopt}, IntCase{"Dollar", "$258", 600},
                    IntCase{"ZeroX", "0x258", 600}, IntCase{"ZeroUpperX", "0X258", 600},
                    IntCase{"BareX", "x10", 16}, IntCase{"BareUpperX", "X10", 16},
                    IntCase{"DollarTen", "$10", 16}, IntCase{"HexMixedCase", "$aBcD", 0xABCD},
                    IntCase{"AllOnesPattern", "$FFFFFFFF", -1},
                    IntCase{"HighBitPattern", "$80000000", std::numeric_limits<int32_t>::min()},
                    IntCase{"NineHexDigits", "$100000000", std::nullopt},
                    IntCase{"DollarOnly", "$", std::nullopt}, IntCase{"ZeroXOnly", "0x", std::nullopt},
                    IntCase{"XOnly", "x", std::nullopt}, IntCase{"BadHexDigit", "$12G", std::nullopt},
                    IntCase{"NegatedHex", "-$10", -16}, IntCase{"NegatedAllOnes", "-$FFFFFFFF", 1},
                    IntCase{"NegatedHighBit", "-$80000000", std::numeric_limits<int32_t>::min()},
                    IntCase{"BlankThenHex", "  0x1F", 31},
                    IntCase{"HexThenBlank", "0x1F ", std::nullopt},
                    IntCase{"FullWidthDigits", "\xEF\xBC\x95\xEF\xBC\x90", std::nullopt}),
    [](const testing::TestParamInfo<IntCase>& info) { return std::string(info.param.name); });

TEST(StrToIntMessageTest, QuotesTheTextAsGiven) {
    // FAIL returns from the test, so the second text is tried only if the first one threw. The
    // blanks around 1.5 must survive in the message, although a leading blank is skipped when
    // converting.
    try {
        StrToInt(" 1.5 ");
        FAIL() << "no exception";
    } catch (const ConvertError& e) {
        EXPECT_STREQ(e.what(), "' 1.5 ' は整数ではありません");
    }
    try {
        StrToInt("ｱｲｳ");
        FAIL() << "no exception";
    } catch (const ConvertError& e) {
        EXPECT_STREQ(e.what(), "'ｱｲｳ' は整数ではありません");
    }
}

// The settings file's rule differs: no blanks (the reader has stripped them) and no bare "x".
TEST(ProfileStrToIntTest, DiffersFromTheDialogRuleOnlyWhereItShould) {
    EXPECT_EQ(TryProfileStrToInt("0x258"), 600);
    EXPECT_EQ(TryProfileStrToInt("$258"), 600);
    EXPECT_EQ(TryProfileStrToInt("-2147483648"), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(TryProfileStrToInt("$FFFFFFFF"), -1);
    // TryStrToInt accepts this text as 16, and it accepts a leading blank as well.
    EXPECT_EQ(TryProfileStrToInt("x10"), std::nullopt);
    EXPECT_EQ(TryProfileStrToInt(" 10"), std::nullopt);
    EXPECT_EQ(TryProfileStrToInt("2147483648"), std::nullopt);
    EXPECT_EQ(TryProfileStrToInt(""), std::nullopt);
}

// ---- text to floating point ------------------------------------------------------------

struct FloatCase {
    const char* name;
    // Owned rather than a pointer, because some rows build their text at run time from 400 zeros.
    std::string text;
    std::optional<double> expected;
};

void PrintTo(const FloatCase& c, std::ostream* os) { *os << c.name; }

class StrToFloatTest : public testing::TestWithParam<FloatCase> {};

TEST_P(StrToFloatTest, ConvertsOrRefuses) {
    const FloatCase& c = GetParam();
    EXPECT_EQ(TryStrToFloat(c.text), c.expected) << "text: '" << c.text << "'";
}

INSTANTIATE_TEST_SUITE_P(
    Table, StrToFloatTest,
    testing::Values(
        FloatCase{"Integer", "12", 12.0}, FloatCase{"Negative", "-2.5", -2.5},
        FloatCase{"PlusSign", "+2.5", 2.5}, FloatCase{"PointFirst", ".5", 0.5},
        FloatCase{"PointLast", "5.", 5.0}, FloatCase{"Exponent", "1E5", 1e5},
        FloatCase{"NegativeExponent", "1.5e-3", 1.5e-3}, FloatCase{"SignedExponent", "2E+2", 200.0},
        FloatCase{"Empty", "", std::nullopt}, FloatCase{"SignOnly", "-", std::nullopt},
        FloatCase{"PlusMinus", "+-1", std::nullopt}, FloatCase{"Comma", "1,5", std::nullopt},
        FloatCase{"TrailingJunk", "1.5x", std::nullopt},
        FloatCase{"TrailingBlank", "1.5 ", std::nullopt},
        FloatCase{"LeadingBlank", " 1.5", std::nullopt}, FloatCase{"TwoPoints", "1.2.3", std::nullopt},
        FloatCase{"BareExponent", "1E", std::nullopt}, FloatCase{"Infinity", "inf", std::nullopt},
        FloatCase{"SignedInfinity", "-Infinity", std::nullopt},
        FloatCase{"NotANumber", "nan", std::nullopt}, FloatCase{"HexFloat", "0x1p3", std::nullopt},
        FloatCase{"Overflow", "1E999", std::nullopt},
        FloatCase{"OverflowWithoutExponent", "1" + std::string(400, '0'), std::nullopt},
        FloatCase{"OverflowDespiteNegativeExponent", "1" + std::string(400, '0') + "e-10", std::nullopt},
        FloatCase{"Subnormal", "1e-310", 1e-310}, FloatCase{"UnderflowIsZero", "1E-999", 0.0},
        FloatCase{"NegativeUnderflowIsZero", "-0.00000001e-400", -0.0},
        FloatCase{"UnderflowWithoutExponent", "0." + std::string(400, '0') + "1", 0.0}),
    [](const testing::TestParamInfo<FloatCase>& info) { return std::string(info.param.name); });

// ---- number to text --------------------------------------------------------------------

struct FormatCase {
    // The same struct serves the tables of both printed forms.
    const char* name;
    double value;
    const char* expected;
};

void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

class FormatGeneralTest : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatGeneralTest, Formats) { EXPECT_EQ(FormatGeneral(GetParam().value), GetParam().expected); }

// Fifteen significant digits are kept, and the choice of notation follows the rounded value: fixed
// from 0.0001 up to below 1E15, otherwise with an exponent. So 999999999999999.9 rounds to 1E15
// and gets an exponent, while 0.00009999999999999996 rounds up to 0.0001 and stays fixed. In
// 1234567890123445 the sixteenth digit is an exact half: away from zero gives a last digit of 5,
// where rounding to even would give 4.
INSTANTIATE_TEST_SUITE_P(
    Table, FormatGeneralTest,
    testing::Values(FormatCase{"Zero", 0.0, "0"}, FormatCase{"NegativeZero", -0.0, "0"},
                    FormatCase{"Whole", 450.0, "450"}, FormatCase{"NegativeHalf", -2.5, "-2.5"},
                    FormatCase{"Quarter", 12.25, "12.25"}, FormatCase{"SmallestFixed", 0.0001, "0.0001"},
                    FormatCase{"BelowFixed", 0.00001, "1E-5"},
                    FormatCase{"BelowFixedWithDigits", -0.0000123, "-1.23E-5"},
                    FormatCase{"LargestFixed", 999999999999999.0, "999999999999999"},
                    FormatCase{"RoundsUpIntoExponentForm", 999999999999999.9, "1E15"},
                    FormatCase{"RoundsUpIntoFixedForm", 0.00009999999999999996, "0.0001"},
                    FormatCase{"TenToFifteen", 1e15, "1E15"},
                    FormatCase{"Third", 1.0 / 3.0, "0.333333333333333"},
                    FormatCase{"TwoThirds", 2.0 / 3.0, "0.666666666666667"},
                    FormatCase{"BeyondFifteenDigits", 123456789012345678.0, "1.23456789012346E17"},
                    FormatCase{"BinaryNoise", 0.1 + 0.2, "0.3"},
                    // Exact halves at the sixteenth digit: away from zero, not to even.
                    FormatCase{"ExactHalfAtDigit16", 1234567890123445.0, "1.23456789012345E15"},
                    FormatCase{"NegativeExactHalfAtDigit16", -1234567890123445.0,
                               "-1.23456789012345E15"},
                    FormatCase{"LargeExponent", 1e300, "1E300"},
                    FormatCase{"TinyExponent", 5e-324, "4.94065645841247E-324"},
                    FormatCase{"Infinity", std::numeric_limits<double>::infinity(), "INF"},
                    FormatCase{"NegativeInfinity", -std::numeric_limits<double>::infinity(), "-INF"},
                    FormatCase{"NotANumber", std::numeric_limits<double>::quiet_NaN(), "NAN"}),
    [](const testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

class FormatFixed3Test : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatFixed3Test, Formats) { EXPECT_EQ(FormatFixed3(GetParam().value), GetParam().expected); }

// The half is judged on the decimal value at fifteen digits. The double nearest 1.0005 lies
// slightly below it, yet at fifteen digits it reads 1.00050000000000 and so gives 1.001. In
// contrast, 1.00049999999999 already shows its 4 within fifteen digits and gives 1. Large values
// stay in plain digits, so 1e20 has no exponent here.
INSTANTIATE_TEST_SUITE_P(
    Table, FormatFixed3Test,
    testing::Values(
        // Stored just below the half; the decimal value is a half and rounds away from zero.
        FormatCase{"HalfStoredBelow", 1.0005, "1.001"},
        FormatCase{"NegativeHalfStoredBelow", -1.0005, "-1.001"}, FormatCase{"OneDecimal", 2.5, "2.5"},
        FormatCase{"NegativeOneDecimal", -2.5, "-2.5"}, FormatCase{"FourDecimals", 12.3456, "12.346"},
        FormatCase{"NoNegativeZero", -0.0004, "0"}, FormatCase{"NegativeZero", -0.0, "0"},
        FormatCase{"HalfOfLastPlace", 0.0005, "0.001"}, FormatCase{"ExactHalf", 0.0625, "0.063"},
        FormatCase{"NegativeExactHalf", -2.0625, "-2.063"},
        FormatCase{"BelowHalfOfLastPlace", 0.00049, "0"}, FormatCase{"CarryIntoWhole", 0.9996, "1"},
        FormatCase{"CarryThroughNines", 99.9995, "100"},
        FormatCase{"JustBelowHalfAtFifteenDigits", 1.00049999999999, "1"}, FormatCase{"Whole", 7.0, "7"},
        FormatCase{"LeadingZero", 0.25, "0.25"}, FormatCase{"TrailingZerosDropped", 1.2, "1.2"},
        FormatCase{"Large", 123456789.125, "123456789.125"},
        FormatCase{"BeyondEighteenDigits", 1e20, "100000000000000000000"},
        FormatCase{"Infinity", std::numeric_limits<double>::infinity(), "INF"}),
    [](const testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

// Every three-decimal value written by FormatFixed3 must read back as itself; the NC
// generator relies on this round trip when it stores the rounded coordinate.
TEST(FormatFixed3RoundTripTest, ThousandthsReadBackAsThemselves) {
    // A step of 7 shares no factor with 10, so the final digits run through all ten values without
    // visiting every thousandth.
    for (int i = -20000; i <= 20000; i += 7) {
        // Both operands are exact, so the quotient is the double nearest to the decimal value.
        // That is why the comparison below can ask for equality without a tolerance.
        double v = i / 1000.0;
        auto back = TryStrToFloat(FormatFixed3(v));
        ASSERT_TRUE(back.has_value()) << FormatFixed3(v);
        EXPECT_EQ(*back, v) << FormatFixed3(v);
    }
}

// ---- exact decimal arithmetic -----------------------------------------------------------

std::string Fixed3Of(int64_t thousandths) {
    char buffer[kDecimalTextSize];
    // The writer's return value bounds the string, so the text needs no terminating zero. The
    // buffer must have kDecimalTextSize characters.
    return std::string(buffer, WriteThousandths(buffer, thousandths));
}

std::string GeneralOf(const DecimalDigits& digits) {
    char buffer[kDecimalTextSize];
    return std::string(buffer, WriteDecimal(buffer, digits));
}

// Values where the two roundings of the text forms decide: halves at the third decimal and at
// the fifteenth digit, just off them by a few units in the last place, decimal texts whose 16th
// to 19th digits carry a half into the 15th, binary fractions whose exact expansion ends in a
// tie at the 18th digit, and every magnitude from 1E-4 to 1E15.
std::vector<double> HardValues() {
    // 1 + 2^-18 is exactly 1.000003814697265625, nineteen digits ending in 5, so a cut to eighteen
    // digits is a tie after an even 2. 1 + 3 * 2^-18 is 1.000011444091796875, a tie after an odd
    // 7. The pair therefore tells rounding to even from rounding away from zero.
    std::vector<double> values = {0.0,
                                  1e-4,
                                  0.0004,
                                  0.00049999999999999,
                                  0.0005,
                                  0.000999,
                                  0.001,
                                  0.1,
                                  0.01,
                                  1.0005,
                                  2.0015,
                                  9.9995,
                                  9.9996,
                                  99.99999,
                                  99.9995,
                                  999999999.9995,
                                  1.0 / 3.0,
                                  0.1 + 0.2,
                                  1 + std::ldexp(1.0, -18),
                                  1 + 3 * std::ldexp(1.0, -18),
                                  999999999999999.4,
                                  999999999999999.5,
                                  99999999999999.95,
                                  1e14,
                                  1e15 - 1};
    // Parsing goes through the standard library, so the inputs do not depend on the converter
    // tested above.
    auto fromText = [&](const std::string& text) {
        double v = 0;
        std::from_chars(text.data(), text.data() + text.size(), v);
        values.push_back(v);
    };
    // The fixed seed makes a failure repeatable.
    std::mt19937_64 random(2024);
    for (int lead = 0; lead <= 14; ++lead) {
        // For lead 0 the integer part ends up empty and the texts start with the point. Otherwise
        // it is the first lead digits of a random number.
        std::uniform_int_distribution<uint64_t> whole(0, lead == 0 ? 0 : (uint64_t{1} << 62) - 1);
        for (int i = 0; i < 300; ++i) {
            std::string integer = lead == 0 ? "0" : std::to_string(whole(random));
            integer = integer.substr(0, static_cast<std::size_t>(lead));
            // Adding 1000 and dropping the first character keeps leading zeros: 7 becomes "1007"
            // and then "007".
            const std::string three = std::to_string(1000 + random() % 1000).substr(1);
            for (const char* tail : {"5", "4999999999999999", "49999999999995", "5000000000000001",
                                     "4999999", "49999999999999999999", "0000000000005"}) {
                fromText(integer + "." + three + tail);
            }
            // A half at the fifteenth significant digit, wherever that falls.
            std::string fifteen = integer + std::to_string(random() % 10000000000000000ull);
            fifteen = fifteen.substr(0, 15) + "5";
            fromText(fifteen.substr(0, static_cast<std::size_t>(lead)) + "." +
                     fifteen.substr(static_cast<std::size_t>(lead)));
        }
    }
    std::uniform_real_distribution<double> unit(1.0, 10.0);
    std::uniform_int_distribution<int> exponent(-4, 14);
    for (int i = 0; i < 100000; ++i) {
        const double v = unit(random) * std::pow(10.0, exponent(random));
        values.push_back(v);
        // This is the half between two thousandths around v: 12.3456 gives floor(12345.6) + 0.5 =
        // 12345.5, so 12.3455. The next two values are its direct neighbours, towards zero and
        // away from it. Above about 4.5E12, v * 1000 passes 2^52 and the sum can no longer hold
        // the 0.5.
        const double half = (std::floor(v * 1000) + 0.5) / 1000;
        values.push_back(half);
        values.push_back(std::nextafter(half, 0.0));
        values.push_back(std::nextafter(half, 1e300));
        // 48 random bits with 16 of them behind the binary point fit a double exactly, so no
        // rounding happens before the conversion under test.
        values.push_back(static_cast<double>(random() >> 16) / 65536.0);
    }
    // The count is taken first because the loop appends to the vector it reads; testing against
    // the growing size would never end.
    const std::size_t count = values.size();
    for (std::size_t i = 0; i < count; ++i) values.push_back(-values[i]);
    return values;
}

TEST(ExactDecimalTest, ThousandthsRoundAsTheFixed3Form) {
    for (double v : HardValues()) {
        const std::optional<int64_t> thousandths = Thousandths(v);
        // Each value in HardValues has to stay below 1E15 in magnitude, since Thousandths gives
        // nothing from there on.
        ASSERT_TRUE(thousandths) << std::hexfloat << v;
        ASSERT_EQ(Fixed3Of(*thousandths), FormatFixed3(v)) << std::hexfloat << v;
    }
}

TEST(ExactDecimalTest, ThousandthsWrittenAsTheFixed3Form) {
    // Every decimal ending, both signs, across a carry into the whole part.
    for (int64_t t = -2001; t <= 2001; ++t) {
        ASSERT_EQ(Fixed3Of(t), FormatFixed3(static_cast<double>(t) / 1000)) << t;
    }
    // Whole parts of every length, and the ends of the range.
    EXPECT_EQ(Fixed3Of(9999), "9.999");
    EXPECT_EQ(Fixed3Of(10000), "10");
    EXPECT_EQ(Fixed3Of(-99999990), "-99999.99");
    EXPECT_EQ(Fixed3Of(123456789012345678), "123456789012345.678");
    EXPECT_EQ(Fixed3Of(std::numeric_limits<int64_t>::max()), "9223372036854775.807");
    // The magnitude of the minimum does not fit in int64_t, so a writer that simply negated its
    // argument would overflow here.
    EXPECT_EQ(Fixed3Of(std::numeric_limits<int64_t>::min()), "-9223372036854775.808");
}

// The plain text of thousandths / 1000 built from the standard conversion of its two parts.
std::string PlainThousandths(int64_t thousandths) {
    // The negation is done in unsigned arithmetic, where it is defined for the minimum of int64_t
    // too.
    const uint64_t m =
        thousandths < 0 ? 0 - static_cast<uint64_t>(thousandths) : static_cast<uint64_t>(thousandths);
    std::string text = (thousandths < 0 ? "-" : "") + std::to_string(m / 1000);
    if (m % 1000 != 0) {
        // The added 1000 keeps zeros after the point, so a remainder of 50 gives "050" and then
        // "05". The remainder is not zero, so the stripping loop stops at a digit and never
        // reaches the point.
        text += "." + std::to_string(1000 + m % 1000).substr(1);
        while (text.back() == '0') text.pop_back();
    }
    return text;
}

TEST(ExactDecimalTest, ThousandthsWrittenForEveryLengthOfTheWholePart) {
    // Every value up to a few thousand units, then the edges of each whole-part length (where
    // the writer changes how it lays out the digits), then a sweep of random magnitudes.
    for (int64_t t = -500000; t <= 500000; ++t) ASSERT_EQ(Fixed3Of(t), PlainThousandths(t)) << t;
    std::vector<int64_t> edges;
    // The last multiplication gives 1E19, which still fits in uint64_t, so the loop ends; in
    // int64_t it would overflow.
    for (uint64_t power = 1000; power <= uint64_t{1000000000000000000}; power *= 10) {
        for (int64_t d = -1001; d <= 1001; ++d) edges.push_back(static_cast<int64_t>(power) + d);
    }
    std::mt19937_64 random(77);
    // A random shift of 0 to 63 spreads the values over all bit lengths. Without it nearly all of
    // them would have close to the full number of digits.
    for (int i = 0; i < 500000; ++i) edges.push_back(static_cast<int64_t>(random() >> (random() % 64)));
    for (int64_t t : edges) {
        ASSERT_EQ(Fixed3Of(t), PlainThousandths(t)) << t;
        ASSERT_EQ(Fixed3Of(-t), PlainThousandths(-t)) << -t;
    }
    // The program's coordinate words keep the point of a whole number.
    for (int64_t t : edges) {
        char buffer[kDecimalTextSize];
        // With the flag set, 5000 is written as "5." while 5250 stays "5.25". The edges include 0,
        // which must give "0.".
        const std::string pointed(buffer, WriteThousandths(buffer, t, true));
        const std::string plain = PlainThousandths(t);
        ASSERT_EQ(pointed, t % 1000 == 0 ? plain + "." : plain) << t;
    }
}

TEST(ExactDecimalTest, GeneralDigitsRoundAsTheGeneralForm) {
    for (double v : HardValues()) {
        const std::optional<DecimalDigits> digits = GeneralDigits(v);
        const std::string expected = FormatGeneral(v);
        // An empty result is accepted only if FormatGeneral used an exponent, so GeneralDigits
        // cannot pass by refusing ordinary values. HardValues does reach this branch:
        // 999999999999999.5 rounds to 1E15.
        if (!digits) {
            // Only where the general form leaves fixed notation.
            ASSERT_NE(expected.find('E'), std::string::npos) << std::hexfloat << v;
            continue;
        }
        ASSERT_EQ(GeneralOf(*digits), expected) << std::hexfloat << v;
    }
}

struct RangeCase {
    const char* name;
    double value;
    // The two flags are separate because the ranges differ: Thousandths has no lower limit,
    // whereas GeneralDigits stops where fixed notation does.
    bool thousandths;  // Thousandths gives a value
    bool general;      // GeneralDigits gives digits
};

void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.name; }

class ExactDecimalRangeTest : public testing::TestWithParam<RangeCase> {};

TEST_P(ExactDecimalRangeTest, CoversItsRangeOnly) {
    const RangeCase& c = GetParam();
    EXPECT_EQ(Thousandths(c.value).has_value(), c.thousandths);
    EXPECT_EQ(GeneralDigits(c.value).has_value(), c.general);
}

// 999999999999999.9 separates the two upper limits. It is below 1E15, so Thousandths takes it, but
// at fifteen digits it rounds up to 1E15 and GeneralDigits gives nothing. At the lower end, 1e-300
// still has a count of thousandths but no fixed form.
INSTANTIATE_TEST_SUITE_P(
    Table, ExactDecimalRangeTest,
    testing::Values(RangeCase{"Zero", 0.0, true, true}, RangeCase{"Tiny", 1e-300, true, false},
                    RangeCase{"BelowFixedNotation", 0.00009, true, false},
                    RangeCase{"LargestBelow1E15", 999999999999999.0, true, true},
                    RangeCase{"RoundsUpTo1E15", 999999999999999.9, true, false},
                    RangeCase{"AtE15", 1e15, false, false},
                    RangeCase{"Infinity", std::numeric_limits<double>::infinity(), false, false},
                    RangeCase{"NotANumber", std::numeric_limits<double>::quiet_NaN(), false, false}),
    [](const testing::TestParamInfo<RangeCase>& info) { return std::string(info.param.name); });

TEST(FormatGeneralFixedNotationTest, NeverUsesTheExponentForm) {
    // FormatGeneral writes this value as "1E-5" and 1e15 as "1E15", so these rows lie on both
    // sides of its fixed range.
    EXPECT_EQ(FormatGeneralFixedNotation(0.00001), "0.00001");
    EXPECT_EQ(FormatGeneralFixedNotation(-1.52587890625e-5), "-0.0000152587890625");
    EXPECT_EQ(FormatGeneralFixedNotation(1e-20), "0.00000000000000000001");
    EXPECT_EQ(FormatGeneralFixedNotation(1e15), "1000000000000000");
    EXPECT_EQ(FormatGeneralFixedNotation(12.25), "12.25");
    EXPECT_EQ(FormatGeneralFixedNotation(-0.0), "0");
}

}  // namespace
}  // namespace tracemill
