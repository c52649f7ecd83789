// Number texts as the program reads and writes them. All texts are UTF-8.
#pragma once

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tracemill {

// Raised when a text is not an integer; what() is "'<text>' は整数ではありません".
class ConvertError : public std::runtime_error {
public:
    explicit ConvertError(const std::string& text);
};

// Integer conversion used by the options dialog and the stages: optional leading blanks,
// optional sign, decimal digits within the signed 32-bit range, or up to eight hexadecimal
// digits after "$", "x", "X", "0x" or "0X" giving the bit pattern. Anything else (the empty
// text, a fraction, trailing blanks) is refused.
std::optional<int32_t> TryStrToInt(std::string_view text);
int32_t StrToInt(std::string_view text);  // throws ConvertError

// The integer rule of the settings file, applied to a value already stripped of its blanks:
// optional sign, decimal in the signed 32-bit range, or up to eight hexadecimal digits after
// "$", "0x" or "0X" (no bare "x"). Anything else is refused.
std::optional<int32_t> TryProfileStrToInt(std::string_view text);

// Floating-point conversion with '.' as the decimal point; the whole text must be a number.
std::optional<double> TryStrToFloat(std::string_view text);

// The general number form: 15 significant digits, a half rounding away from zero, no trailing
// zeros, no point for a whole number, fixed notation for 0 and magnitudes in [1E-4, 1E15),
// otherwise mantissa, 'E' and exponent.
std::string FormatGeneral(double value);

// The pattern "0.###": at least one digit before the point, at most three decimals rounded
// half away from zero, trailing zeros and a bare point dropped, never "-0".
std::string FormatFixed3(double value);

// The general form's digits in fixed notation whatever the magnitude: 1E-5 is "0.00001" (G-code
// has no exponent form). Values the general form writes in fixed notation are unchanged.
std::string FormatGeneralFixedNotation(double value);

// 10^0 to 10^19, every power of ten a uint64_t holds.
inline constexpr uint64_t kPowersOfTen[20] = {1ull,
                                              10ull,
                                              100ull,
                                              1000ull,
                                              10000ull,
                                              100000ull,
                                              1000000ull,
                                              10000000ull,
                                              100000000ull,
                                              1000000000ull,
                                              10000000000ull,
                                              100000000000ull,
                                              1000000000000ull,
                                              10000000000000ull,
                                              100000000000000ull,
                                              1000000000000000ull,
                                              10000000000000000ull,
                                              100000000000000000ull,
                                              1000000000000000000ull,
                                              10000000000000000000ull};

// 1E0 to 1E22, every power of ten a double holds exactly: digits below 2^53 over one of them is
// one correctly rounded division, which is what a correct reader of those digits gives.
inline constexpr double kExactPowersOfTen[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                 1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The number of decimal digits of v (1 for 0), without a loop: for writers that size their
// output before writing it.
constexpr int DigitCount(uint64_t v) {
    // v | 1 has as many digits as v (an even number is never 10^k - 1), and 0 gets one.
    const uint64_t w = v | 1;
    // floor(log10(2^bits)) by 1233 / 4096, then one more where w reaches the next power.
    const int guess = (std::bit_width(w) * 1233) >> 12;
    return guess + (w >= kPowersOfTen[guess] ? 1 : 0);
}

// Exact decimal arithmetic behind the two forms, for writers that must not allocate.
// |value| = digits x 10^-decimals.
struct DecimalDigits {
    uint64_t digits = 0;
    int decimals = 0;
    bool negative = false;
};

// The digits the general form keeps, rounded exactly as FormatGeneral rounds (trailing zeros
// not yet dropped), for 0 and magnitudes in [1E-4, 1E15); nullopt otherwise.
std::optional<DecimalDigits> GeneralDigits(double value);

namespace numtext_detail {
std::optional<int64_t> ExactThousandths(double value);
}

// The common case of Thousandths below, decided by one product: magnitudes in [1E-4, 1E9) that
// are not within 0.001 thousandths of a half, or are the double nearest to one. false leaves the
// value to Thousandths. Inline and without std::optional: millions of calls per run, and the
// result stays in a register (an optional passed through memory stalls the load that reads it
// back).
[[gnu::always_inline]] inline bool QuickThousandths(double value, int64_t& thousandths) {
    const double m = value < 0 ? -value : value;
    if (!(m >= 1e-4 && m < 1e9)) return false;
    // Below 1E9 the fifteenth digit is the sixth decimal or a later one, so the two roundings of
    // the text can move the value by at most 0.0005 thousandths, and the product below is off by
    // less than 0.0001: away from a half, rounding the product decides alike.
    const double product = m * 1000.0;
    const int64_t whole = static_cast<int64_t>(product);
    const double fraction = product - static_cast<double>(whole);
    // One comparison of the distance, not one of each side: the side of a half is a coin's
    // toss for a sampled curve, and a branch on it is mispredicted every other number.
    const double fromHalf = std::fabs(fraction - 0.5);
    if (!(fromHalf > 1e-3)) {
        // Next to a half, as many points of an outline (multiples of 1/64) are. When the value is
        // the double nearest to the half itself (a decimal of at most thirteen digits), its
        // fifteen digits give that half back, and the half goes away from zero.
        if ((static_cast<double>(whole) + 0.5) / 1000.0 != m) return false;
        thousandths = value < 0 ? -(whole + 1) : whole + 1;
        return true;
    }
    const int64_t magnitude = whole + (fraction > 0.5 ? 1 : 0);
    thousandths = value < 0 ? -magnitude : magnitude;
    return true;
}

// value in thousandths, rounded exactly as FormatFixed3 rounds: FormatFixed3(value) is the text
// of the result / 1000. nullopt for magnitudes of 1E15 and more and for non-finite values.
inline std::optional<int64_t> Thousandths(double value) {
    int64_t thousandths = 0;
    if (QuickThousandths(value, thousandths)) return thousandths;
    return numtext_detail::ExactThousandths(value);
}

// Room the two writers below need at out: their longest text, and the few bytes past its end that
// they may write as well (a fixed-size copy is faster than an exact one).
inline constexpr std::size_t kDecimalTextSize = 48;

// Fixed notation of a decimal, trailing zeros and a bare point dropped, '-' for a negative value
// other than zero. Writes at out, no terminator, returns the end.
char* WriteDecimal(char* out, const DecimalDigits& value);
namespace numtext_detail {

// The decimal digits of v at out; returns their end.
char* PutUnsigned(char* out, uint64_t v);

// The decimals of "0.###" for each number of thousandths 0-999: the point and the digits
// without trailing zeros (nothing for 0), padded to four bytes so that one copy writes them.
struct Decimals {
    char text[4];
    uint8_t size;
};
inline constexpr std::array<Decimals, 1000> kDecimals = [] {
    std::array<Decimals, 1000> table{};
    for (unsigned f = 0; f < 1000; ++f) {
        Decimals& d = table[f];
        d.text[0] = '.';
        d.text[1] = static_cast<char>('0' + f / 100);
        d.text[2] = static_cast<char>('0' + f / 10 % 10);
        d.text[3] = static_cast<char>('0' + f % 10);
        d.size = f == 0 ? 0 : f % 10 != 0 ? 4 : f % 100 != 0 ? 3 : 2;
    }
    return table;
}();

// The digits of each number 0-999 without leading zeros (0 as "0") in the low bytes of a word
// and their count in the top byte: one load gives both, and storing the whole word writes a
// byte past the digits that the next text overwrites.
inline constexpr std::array<uint32_t, 1000> kLeadDigits = [] {
    std::array<uint32_t, 1000> table{};
    for (uint32_t n = 0; n < 1000; ++n) {
        const uint32_t count = n >= 100 ? 3 : n >= 10 ? 2 : 1;
        uint32_t text = 0;
        for (uint32_t i = 0, rest = n; i < count; ++i, rest /= 10)
            text |= ('0' + rest % 10) << (8 * (count - 1 - i));
        table[n] = text | (count << 24);
    }
    return table;
}();

// The digits of n < 1000 without leading zeros at out; returns their end (four bytes written).
inline char* PutLeadDigits(char* out, uint32_t n) {
    const uint32_t lead = kLeadDigits[n];
    std::memcpy(out, &lead, sizeof lead);
    return out + (lead >> 24);
}

// The three digits of each number 0-999, leading zeros included, in the low bytes of a word.
inline constexpr std::array<uint32_t, 1000> kThreeDigits = [] {
    std::array<uint32_t, 1000> table{};
    for (uint32_t n = 0; n < 1000; ++n)
        table[n] = ('0' + n / 100) | ('0' + n / 10 % 10) << 8 | ('0' + n % 10) << 16;
    return table;
}();

// The eight decimal digits of v < 10^8, leading zeros included, as the values 0-9 of the eight
// bytes, the first digit in the lowest byte (where it lies in memory on this little-endian
// machine). All lanes are divided at once: the halves by 100, then the quarters by 10, each
// division a product and a shift exact for the lane's range (below 10^4, below 100).
inline uint64_t EightDigitLanes(uint32_t v) {
    static_assert(std::endian::native == std::endian::little);
    const uint64_t halves = (v / 10000) | (uint64_t{v % 10000} << 32);
    const uint64_t hundreds = ((halves * 10486) >> 20) & 0x0000007F0000007F;
    const uint64_t quarters = hundreds | ((halves - hundreds * 100) << 16);
    const uint64_t tens = ((quarters * 103) >> 10) & 0x000F000F000F000F;
    return tens | ((quarters - tens * 10) << 8);
}

// The digits of v < 10^8 without its leading zeros (0 as "0"), as text in the lowest `count`
// bytes of `text`; the bytes above hold more digit characters, for a caller that stores all
// eight at once and moves on by count.
struct EightDigitText {
    uint64_t text;
    int count;
};
inline EightDigitText DigitsOfEight(uint32_t v) {
    const uint64_t lanes = EightDigitLanes(v);
    // The last digit is kept even when it is zero.
    const int zeros = std::countr_zero(lanes | (uint64_t{1} << 56)) / 8;
    return {(lanes >> (8 * zeros)) + 0x3030303030303030, 8 - zeros};
}

}  // namespace numtext_detail

// The "0.###" text of thousandths / 1000 (never "-0"); with pointOnWhole, a whole number keeps
// its point ("12."), as a coordinate word of a program writes it. Always inline: the writers of
// the texts call it millions of times a run (forcing it, and QuickThousandths, took 5 % off the
// trace's instructions and 2 % off the program's).
[[gnu::always_inline]] inline char* WriteThousandths(char* out, int64_t thousandths,
                                                     bool pointOnWhole = false) {
    uint64_t m = static_cast<uint64_t>(thousandths);
    if (thousandths < 0) {
        *out++ = '-';
        m = 0 - m;
    }
    if (m < 100000000) {
        // The usual coordinate, below 100,000: its digits from tables, a thousand at a time. A
        // load after one product is a far shorter chain than working the digits out, and that
        // chain, not the count of instructions, held back the writers of both texts.
        const uint32_t v = static_cast<uint32_t>(m);
        const uint32_t whole = v / 1000;
        const uint32_t fraction = v - whole * 1000;
        if (whole >= 1000) {
            const uint32_t high = whole / 1000;
            out = numtext_detail::PutLeadDigits(out, high);
            const uint32_t three = numtext_detail::kThreeDigits[whole - high * 1000];
            std::memcpy(out, &three, sizeof three);
            out += 3;
        } else {
            out = numtext_detail::PutLeadDigits(out, whole);
        }
        const numtext_detail::Decimals& decimals = numtext_detail::kDecimals[fraction];
        std::memcpy(out, decimals.text, sizeof decimals.text);
        return out + (decimals.size == 0 && pointOnWhole ? 1 : decimals.size);
    }
    const uint64_t whole = m / 1000;
    if (whole < 100000000) {
        // All eight bytes stored at once; the decimals below overwrite what lies past the digits.
        const numtext_detail::EightDigitText digits =
            numtext_detail::DigitsOfEight(static_cast<uint32_t>(whole));
        std::memcpy(out, &digits.text, sizeof digits.text);
        out += digits.count;
    } else {
        out = numtext_detail::PutUnsigned(out, whole);
    }
    // Four bytes copied whatever the length: a fixed-size copy is one store, and the room
    // promised to callers (kDecimalTextSize) covers it.
    const numtext_detail::Decimals& decimals = numtext_detail::kDecimals[m - whole * 1000];
    std::memcpy(out, decimals.text, sizeof decimals.text);
    return out + (decimals.size == 0 && pointOnWhole ? 1 : decimals.size);
}

}  // namespace tracemill
