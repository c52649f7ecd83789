// The number texts: the integer readers of the dialog and of the settings file, the float
// reader, and the two forms the coordinate text is written in.
//
// The whole input is read as a text by each reader. Its first eight bytes (when there are eight)
// are also taken as a double, which is written in both forms and checked against a reference:
// glibc's exact conversion to 18 significant digits (ties to even), rounded half away from zero
// to 15 significant digits, and for "0.###" then to three decimals. What round trip holds:
// - the text is exactly that decimal, in the form's layout;
// - the text reads back (TryStrToFloat) as the double nearest to that decimal, and writing that
//   double again gives the same text: a value that came from one of these texts is kept exactly;
// - except for magnitudes above 1.797693134862315E308, whose 15 digits round beyond the largest
//   double: their text is still exact, but it does not read back (refused as out of range);
// - the general form of a value is within half a unit of its 15th significant digit (relative
//   5E-15), and "0.###" within 0.0005 (plus the 15-digit rounding) of it; it cannot do better.
// The allocation-free writers give the same texts as the string functions.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "platform/numtext.h"
#include "trace/number_writer.h"

using namespace tracemill;
using namespace tracemill::fuzz;

namespace {

// Decimal digits d (no leading zeros unless the value is 0) with value = 0.d x 10^exponent.
struct Decimal {
    bool negative = false;
    std::string digits;
    int exponent = 0;
};

// Rounds to `count` significant digits, a half (digit 5 or more: the digits are already
// rounded, so "5" is a half or above) away from zero; false when nothing is left (rounds to 0).
bool RoundTo(Decimal& d, int count) {
    if (count < 0) {
        d.digits.clear();
        return false;
    }
    if (static_cast<int>(d.digits.size()) <= count) return !d.digits.empty();
    const bool up = d.digits[static_cast<std::size_t>(count)] >= '5';
    d.digits.resize(static_cast<std::size_t>(count));
    if (up) {
        int k = count - 1;
        while (k >= 0 && d.digits[static_cast<std::size_t>(k)] == '9')
            d.digits[static_cast<std::size_t>(k--)] = '0';
        if (k < 0) {
            d.digits.insert(d.digits.begin(), '1');
            d.digits.pop_back();
            ++d.exponent;
            if (d.digits.empty()) d.digits = "1";
        } else {
            ++d.digits[static_cast<std::size_t>(k)];
        }
    }
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
    return !d.digits.empty();
}

Decimal Eighteen(double value) {
    Decimal d;
    d.negative = std::signbit(value);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.17e", std::fabs(value));
    // d.ddddddddddddddddde±x
    const char* e = std::strchr(buffer, 'e');
    d.digits += buffer[0];
    d.digits.append(buffer + 2, static_cast<std::size_t>(e - buffer - 2));
    d.exponent = std::atoi(e + 1) + 1;
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
    if (d.digits.empty()) d.exponent = 0;
    return d;
}

std::string Fixed(const Decimal& d) {
    std::string out = d.negative ? "-" : "";
    if (d.exponent <= 0) {
        out += "0." + std::string(static_cast<std::size_t>(-d.exponent), '0') + d.digits;
    } else if (static_cast<int>(d.digits.size()) <= d.exponent) {
        out += d.digits + std::string(static_cast<std::size_t>(d.exponent) - d.digits.size(), '0');
    } else {
        out += d.digits.substr(0, static_cast<std::size_t>(d.exponent)) + "." +
               d.digits.substr(static_cast<std::size_t>(d.exponent));
    }
    return out;
}

std::string ReferenceGeneral(double value) {
    Decimal d = Eighteen(value);
    if (!RoundTo(d, 15)) return "0";
    if (d.exponent >= -3 && d.exponent <= 15) return Fixed(d);
    std::string out = d.negative ? "-" : "";
    out += d.digits[0];
    if (d.digits.size() > 1) out += "." + d.digits.substr(1);
    return out + "E" + std::to_string(d.exponent - 1);
}

std::string ReferenceFixed3(double value) {
    Decimal d = Eighteen(value);
    if (!RoundTo(d, 15)) return "0";
    if (!RoundTo(d, d.exponent + 3)) return "0";
    return Fixed(d);
}

void CheckForm(double value, const std::string& text, const std::string& reference,
               const std::string& written, std::string (*format)(double), double tolerance) {
    const std::string detail = text + " / expected " + reference;
    FUZZ_CHECK(text == reference, detail);
    FUZZ_CHECK(written == text, written + " / " + text);
    const std::optional<double> back = TryStrToFloat(text);
    if (std::isinf(std::strtod(reference.c_str(), nullptr))) {
        // The 15 digits of the largest doubles round up beyond the largest double
        // (1.79769313486232E308): no form of 15 digits can hold them, and reading refuses it.
        FUZZ_CHECK(!back.has_value(), detail);
        return;
    }
    FUZZ_CHECK(back.has_value(), detail);
    FUZZ_CHECK(format(*back) == text, detail);
    FUZZ_CHECK(std::fabs(*back - value) <= tolerance, detail);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const std::optional<int32_t> integer = TryStrToInt(text);
    try {
        const int32_t strict = StrToInt(text);
        FUZZ_CHECK(integer && *integer == strict, text);
    } catch (const ConvertError&) {
        FUZZ_CHECK(!integer, text);
    }
    if (const std::optional<int32_t> profile = TryProfileStrToInt(text)) {
        // The settings file's rule is the dialog's without leading blanks and a bare "x".
        FUZZ_CHECK(integer && *integer == *profile, text);
        FUZZ_CHECK(TryProfileStrToInt(std::to_string(*profile)) == profile, text);
    }
    if (const std::optional<double> real = TryStrToFloat(text)) FUZZ_CHECK(std::isfinite(*real), text);

    if (size >= sizeof(double)) {
        double value;
        std::memcpy(&value, data, sizeof value);
        if (std::isfinite(value)) {
            char buffer[kNumberBufferSize];
            const std::string general = FormatGeneral(value);
            CheckForm(value, general, ReferenceGeneral(value),
                      std::string(buffer, WriteGeneral(buffer, value)), FormatGeneral,
                      std::fabs(value) * 5.2e-15 + 5e-324);
            const std::string fixed = FormatFixed3(value);
            CheckForm(value, fixed, ReferenceFixed3(value),
                      std::string(buffer, WriteFixed3(buffer, value)), FormatFixed3,
                      0.0005 + std::fabs(value) * 5.2e-15 + 5e-324);
        }
    }
    return 0;
}
