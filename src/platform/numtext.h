// Number texts as the program reads and writes them. All texts are UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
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
// are not within 0.001 thousandths of a half. false leaves the value to Thousandths.
// Inline and without std::optional: millions of calls per run, and the result stays in a
// register (an optional passed through memory stalls the load that reads it back).
inline bool QuickThousandths(double value, int64_t& thousandths) {
    const double m = value < 0 ? -value : value;
    if (!(m >= 1e-4 && m < 1e9)) return false;
    // Below 1E9 the fifteenth digit is the sixth decimal or a later one, so the two roundings of
    // the text can move the value by at most 0.0005 thousandths, and the product below is off by
    // less than 0.0001: away from a half, rounding the product decides alike.
    const double product = m * 1000.0;
    const int64_t whole = static_cast<int64_t>(product);
    const double fraction = product - static_cast<double>(whole);
    const double fromHalf = fraction - 0.5;
    if (!(fromHalf > 1e-3 || fromHalf < -1e-3)) return false;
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
// The "0.###" text of thousandths / 1000 (never "-0").
char* WriteThousandths(char* out, int64_t thousandths);

}  // namespace tracemill
