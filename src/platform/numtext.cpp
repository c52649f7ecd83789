#include "platform/numtext.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

#include "platform/messages.h"

namespace tracemill {

ConvertError::ConvertError(const std::string& text)
    : std::runtime_error(Message(Msg::NotAnInteger, text)) {}

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool StartsWithHexPrefix(std::string_view s, bool allow_bare_x, std::size_t& prefix_len) {
    if (!s.empty() && s[0] == '$') {
        prefix_len = 1;
        return true;
    }
    if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        prefix_len = 2;
        return true;
    }
    if (allow_bare_x && !s.empty() && (s[0] == 'x' || s[0] == 'X')) {
        prefix_len = 1;
        return true;
    }
    return false;
}

std::optional<int32_t> ParseInteger(std::string_view s, bool allow_bare_x) {
    bool negative = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }

    std::size_t prefix_len = 0;
    if (StartsWithHexPrefix(s, allow_bare_x, prefix_len)) {
        s.remove_prefix(prefix_len);
        if (s.empty() || s.size() > 8) return std::nullopt;
        uint32_t pattern = 0;
        for (char c : s) {
            int d = HexDigit(c);
            if (d < 0) return std::nullopt;
            pattern = (pattern << 4) | static_cast<uint32_t>(d);
        }
        // The digits are a bit pattern; a sign in front negates that pattern, wrapping
        // like the 32-bit register it was computed in.
        if (negative) pattern = 0u - pattern;
        return static_cast<int32_t>(pattern);
    }

    if (s.empty()) return std::nullopt;
    // Up to 2^31 in magnitude; anything larger is refused as soon as it is seen, so a long
    // run of digits cannot overflow the accumulator.
    const uint64_t limit = negative ? 2147483648ull : 2147483647ull;
    uint64_t magnitude = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        magnitude = magnitude * 10 + static_cast<uint64_t>(c - '0');
        if (magnitude > limit) return std::nullopt;
    }
    int64_t value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    return static_cast<int32_t>(value);
}

}  // namespace

std::optional<int32_t> TryStrToInt(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    return ParseInteger(text.substr(i), /*allow_bare_x=*/true);
}

std::optional<int32_t> TryProfileStrToInt(std::string_view text) {
    return ParseInteger(text, /*allow_bare_x=*/false);
}

int32_t StrToInt(std::string_view text) {
    if (auto v = TryStrToInt(text)) return *v;
    throw ConvertError(std::string(text));
}

namespace {

// For a text that from_chars found out of range: whether it is too small rather than too
// large. A number too small for a double is still a number and reads as zero; one too large
// has no value to read as.
bool IsUnderflow(std::string_view s) {
    if (!s.empty() && s[0] == '-') s.remove_prefix(1);
    long lead = 0;  // decimal exponent of the first significant digit, plus one
    bool seen_point = false, seen_digit = false;
    std::size_t i = 0;
    for (; i < s.size() && s[i] != 'e' && s[i] != 'E'; ++i) {
        if (s[i] == '.') {
            seen_point = true;
        } else if (!seen_digit && s[i] == '0') {
            if (seen_point) --lead;
        } else {
            seen_digit = true;
            if (!seen_point) ++lead;
        }
    }
    long exponent = 0;
    if (i < s.size()) {
        std::string_view e = s.substr(i + 1);
        bool negative = !e.empty() && e[0] == '-';
        if (!e.empty() && (e[0] == '-' || e[0] == '+')) e.remove_prefix(1);
        for (char c : e) exponent = std::min(exponent * 10 + (c - '0'), 1000000L);
        if (negative) exponent = -exponent;
    }
    return lead + exponent < 0;
}

}  // namespace

std::optional<double> TryStrToFloat(std::string_view text) {
    std::string_view s = text;
    // from_chars takes no '+', but a typed "+1.5" is a number.
    if (!s.empty() && s[0] == '+') {
        s.remove_prefix(1);
        if (!s.empty() && (s[0] == '-' || s[0] == '+')) return std::nullopt;
    }
    if (s.empty()) return std::nullopt;
    // Only digits, a point, a sign and an exponent make a number here: this keeps out the
    // "inf", "nan" and "infinity" that from_chars would otherwise take.
    for (char c : s) {
        bool ok = (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E';
        if (!ok) return std::nullopt;
    }
    double value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
    if (end != s.data() + s.size()) return std::nullopt;
    if (ec == std::errc::result_out_of_range && IsUnderflow(s)) return s[0] == '-' ? -0.0 : 0.0;
    if (ec != std::errc()) return std::nullopt;
    return value;
}

namespace {

// The decimal digits of |value| as a correctly rounded 18-digit expansion (the precision the
// classic runtime prints at before it rounds to the requested digits), with value =
// 0.d1 d2 ... d18 x 10^exponent. For 0 the digits are all '0' and the exponent 0.
struct Decimal {
    std::array<char, 19> digits{};  // 18 digits plus one spare for a carry
    int count = 18;
    int exponent = 0;
    bool negative = false;
    bool zero = false;
};

Decimal ToDecimal(double value) {
    Decimal d;
    d.negative = std::signbit(value);
    double magnitude = std::fabs(value);
    if (magnitude == 0) {
        d.zero = true;
        d.digits.fill('0');
        return d;
    }
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific, 17);
    // buf: "d.ddddddddddddddddde[+-]xx"
    const char* p = buf;
    int n = 0;
    for (; p < res.ptr && *p != 'e'; ++p) {
        if (*p != '.') d.digits[n++] = *p;
    }
    int exp10 = 0;
    ++p;  // 'e'
    if (*p == '+') ++p;
    std::from_chars(p, res.ptr, exp10);
    d.exponent = exp10 + 1;
    return d;
}

// Keeps the first `keep` digits, a following digit of 5 or more rounding the magnitude up.
// Returns false when nothing is left (the value rounds to zero).
bool RoundDigits(Decimal& d, int keep) {
    if (d.zero) return false;
    if (keep >= d.count) return true;
    if (keep < 0) {
        d.zero = true;
        return false;
    }
    bool up = d.digits[keep] >= '5';
    d.count = keep;
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.digits[i] == '9') {
            d.digits[i] = '0';
            --i;
        }
        if (i >= 0) {
            ++d.digits[i];
        } else {
            // All nines: the carry becomes a new leading 1.
            for (int j = d.count; j > 0; --j) d.digits[j] = d.digits[j - 1];
            d.digits[0] = '1';
            ++d.count;
            ++d.exponent;
        }
    }
    while (d.count > 0 && d.digits[d.count - 1] == '0') --d.count;
    if (d.count == 0) {
        d.zero = true;
        return false;
    }
    return true;
}

std::string NonFinite(double value) {
    if (std::isnan(value)) return "NAN";
    return value < 0 ? "-INF" : "INF";
}

// Fixed notation of the (already rounded) digits: integer part, then the decimals.
std::string FixedText(const Decimal& d) {
    std::string out;
    if (d.negative) out += '-';
    if (d.exponent <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-d.exponent), '0');
        out.append(d.digits.data(), static_cast<std::size_t>(d.count));
        return out;
    }
    if (d.count <= d.exponent) {
        out.append(d.digits.data(), static_cast<std::size_t>(d.count));
        out.append(static_cast<std::size_t>(d.exponent - d.count), '0');
        return out;
    }
    out.append(d.digits.data(), static_cast<std::size_t>(d.exponent));
    out += '.';
    out.append(d.digits.data() + d.exponent, static_cast<std::size_t>(d.count - d.exponent));
    return out;
}

}  // namespace

std::string FormatGeneral(double value) {
    if (!std::isfinite(value)) return NonFinite(value);
    Decimal d = ToDecimal(value);
    if (!RoundDigits(d, 15)) return "0";
    // exponent is that of 0.d1d2..., so [1E-4, 1E15) is -3 <= exponent <= 15; the test comes
    // after rounding, so 999999999999999.9 becomes "1E15".
    if (d.exponent >= -3 && d.exponent <= 15) return FixedText(d);
    std::string out;
    if (d.negative) out += '-';
    out += d.digits[0];
    if (d.count > 1) {
        out += '.';
        out.append(d.digits.data() + 1, static_cast<std::size_t>(d.count - 1));
    }
    out += 'E';
    out += std::to_string(d.exponent - 1);
    return out;
}

std::string FormatGeneralFixedNotation(double value) {
    if (!std::isfinite(value)) return NonFinite(value);
    Decimal d = ToDecimal(value);
    if (!RoundDigits(d, 15)) return "0";
    return FixedText(d);
}

std::string FormatFixed3(double value) {
    if (!std::isfinite(value)) return NonFinite(value);
    Decimal d = ToDecimal(value);
    // A double carries 15 significant decimal digits; what lies beyond them is the binary
    // representation's noise. Rounding there first makes the half decided on the decimal value
    // that was meant: 1.0005 is stored as 1.000499999999999944..., is 1.0005 at 15 digits and
    // so becomes 1.001, as the general form shows it.
    if (!RoundDigits(d, 15)) return "0";
    // Digits before the point plus three decimals.
    if (!RoundDigits(d, d.exponent + 3)) return "0";
    return FixedText(d);
}

// ---- exact decimal arithmetic ------------------------------------------------------------
//
// The two forms above round twice: first to the 18 significant digits of the runtime's exact
// conversion (ties to even), then half away from zero at the 15th digit and, for "0.###", at the
// third decimal. The same steps in integer arithmetic: a double is mantissa x 2^-shift, and
// mantissa x 10^n fits in 128 bits for the n needed below 1E15.

namespace {

__extension__ typedef unsigned __int128 Wide;

constexpr std::array<Wide, 22> kWidePow10 = [] {
    std::array<Wide, 22> table{};
    Wide p = 1;
    for (Wide& entry : table) {
        entry = p;
        p *= 10;
    }
    return table;
}();

// Doubles nearest 10^(i-4), i = 0..22: 1E-4 to 1E18.
constexpr double kPow10Double[23] = {1e-4, 1e-3, 1e-2, 1e-1, 1e0,  1e1,  1e2,  1e3,
                                     1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                     1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};

// The number of digits before the point of a magnitude m in [1E-4, 1E15) (bits its pattern):
// k with 10^(k-1) <= m < 10^k, so 0 for [0.1, 1) and -3 for [1E-4, 1E-3). The binary exponent
// leaves two candidates; one comparison decides. Powers of ten from 1 up are exact doubles; the
// doubles nearest 0.1 to 0.0001 lie just above those values with no double between, so
// comparing with them is exact too.
int LeadingDigitPlace(double m, uint64_t bits) {
    const int binary = static_cast<int>(bits >> 52) - 1023;  // m in [2^binary, 2^(binary+1))
    int k = ((binary * 78913) >> 18) + 1;                    // floor(binary x log10 2) + 1
    if (m >= kPow10Double[k + 4]) ++k;
    return k;
}

// m x 10^(18 - lead) rounded to an integer with ties to even: the 18 significant digits of the
// exact conversion. m in [1E-4, 1E15), bits its pattern, lead its LeadingDigitPlace.
uint64_t EighteenDigits(uint64_t bits, int lead) {
    const uint64_t mantissa = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
    const int shift = 1075 - static_cast<int>(bits >> 52);  // m = mantissa x 2^-shift, 3..66
    const Wide product = Wide{mantissa} * kWidePow10[static_cast<std::size_t>(18 - lead)];
    const uint64_t whole = static_cast<uint64_t>(product >> shift);  // below 10^18
    const Wide rest = product - (Wide{whole} << shift);
    const Wide half = Wide{1} << (shift - 1);
    return whole + ((rest > half || (rest == half && (whole & 1))) ? 1 : 0);
}

// The 15 significant digits of m as FormatGeneral keeps them: m x 10^(15 - lead), the 18 digits
// rounded half up at the fifteenth.
uint64_t FifteenDigits(uint64_t bits, int lead) { return (EighteenDigits(bits, lead) + 500) / 1000; }

template <uint64_t Scale>
uint64_t HalfUp(uint64_t n) {
    return (n + Scale / 2) / Scale;
}

// n x 10^-places rounded half up, with a constant divisor for each count of places (0..15).
uint64_t DropPlacesHalfUp(uint64_t n, int places) {
    switch (places) {
    case 0: return n;
    case 1: return HalfUp<kPowersOfTen[1]>(n);
    case 2: return HalfUp<kPowersOfTen[2]>(n);
    case 3: return HalfUp<kPowersOfTen[3]>(n);
    case 4: return HalfUp<kPowersOfTen[4]>(n);
    case 5: return HalfUp<kPowersOfTen[5]>(n);
    case 6: return HalfUp<kPowersOfTen[6]>(n);
    case 7: return HalfUp<kPowersOfTen[7]>(n);
    case 8: return HalfUp<kPowersOfTen[8]>(n);
    case 9: return HalfUp<kPowersOfTen[9]>(n);
    case 10: return HalfUp<kPowersOfTen[10]>(n);
    case 11: return HalfUp<kPowersOfTen[11]>(n);
    case 12: return HalfUp<kPowersOfTen[12]>(n);
    case 13: return HalfUp<kPowersOfTen[13]>(n);
    case 14: return HalfUp<kPowersOfTen[14]>(n);
    default: return HalfUp<kPowersOfTen[15]>(n);
    }
}

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the decimal digits of v (at least one) so that they end at end; returns their start.
char* DigitsBefore(char* end, uint64_t v) {
    while (v >= 100) {
        const std::size_t pair = static_cast<std::size_t>(v % 100) * 2;
        v /= 100;
        end -= 2;
        end[0] = kDigitPairs[pair];
        end[1] = kDigitPairs[pair + 1];
    }
    if (v >= 10) {
        end -= 2;
        end[0] = kDigitPairs[v * 2];
        end[1] = kDigitPairs[v * 2 + 1];
    } else {
        *--end = static_cast<char>('0' + v);
    }
    return end;
}

}  // namespace

std::optional<DecimalDigits> GeneralDigits(double value) {
    const double m = std::fabs(value);
    if (m == 0) return DecimalDigits{0, 0, false};
    if (!(m >= 1e-4 && m < 1e15)) return std::nullopt;
    uint64_t bits;
    std::memcpy(&bits, &m, sizeof bits);
    const int lead = LeadingDigitPlace(m, bits);
    const int decimals = 15 - lead;
    // m x 10^decimals is below 10^15, so the product is off by at most 1/16; the 18-digit step
    // moves the value by 1/2000 at most. Away from a half, rounding the product decides alike;
    // a value read from a decimal text of up to 15 digits lies within 0.12 of a whole number.
    const double product = m * kPow10Double[decimals + 4];
    const uint64_t whole = static_cast<uint64_t>(product);
    const double fraction = product - static_cast<double>(whole);
    const uint64_t digits = (fraction < 0.4 || fraction > 0.6) ? whole + (fraction > 0.5 ? 1 : 0)
                                                               : FifteenDigits(bits, lead);
    // Rounded up to 10^15 itself: the general form writes that in its exponent form.
    if (decimals == 0 && digits >= kPowersOfTen[15]) return std::nullopt;
    return DecimalDigits{digits, decimals, value < 0};
}

char* numtext_detail::PutUnsigned(char* out, uint64_t v) {
    const int count = DigitCount(v);
    DigitsBefore(out + count, v);
    return out + count;
}

std::optional<int64_t> numtext_detail::ExactThousandths(double value) {
    const double m = std::fabs(value);
    if (!(m < 1e15)) return std::nullopt;  // also NaN
    if (m < 1e-4) return 0;                // rounds to "0" at any stage
    uint64_t bits;
    std::memcpy(&bits, &m, sizeof bits);
    const int lead = LeadingDigitPlace(m, bits);
    const uint64_t fifteen = FifteenDigits(bits, lead);  // with 15 - lead decimals
    const uint64_t q =
        lead <= 12 ? DropPlacesHalfUp(fifteen, 12 - lead) : fifteen * kPowersOfTen[lead - 12];
    const int64_t magnitude = static_cast<int64_t>(q);
    return value < 0 ? -magnitude : magnitude;
}

char* WriteDecimal(char* out, const DecimalDigits& value) {
    uint64_t digits = value.digits;
    int decimals = value.decimals;
    if (digits == 0) {
        *out++ = '0';
        return out;
    }
    // The general form keeps fifteen digits, so a whole 53 comes as 53 and thirteen zeros:
    // dropped eight, four, two and one at a time rather than one by one.
    while (decimals >= 8 && digits % 100000000 == 0) {
        digits /= 100000000;
        decimals -= 8;
    }
    if (decimals >= 4 && digits % 10000 == 0) {
        digits /= 10000;
        decimals -= 4;
    }
    if (decimals >= 2 && digits % 100 == 0) {
        digits /= 100;
        decimals -= 2;
    }
    if (decimals >= 1 && digits % 10 == 0) {
        digits /= 10;
        decimals -= 1;
    }
    if (value.negative) *out++ = '-';
    char buffer[24];
    char* const end = buffer + sizeof buffer;
    const char* start = DigitsBefore(end, digits);
    const int count = static_cast<int>(end - start);
    if (decimals <= 0) {
        std::memcpy(out, start, static_cast<std::size_t>(count));
        out += count;
        for (int i = 0; i < -decimals; ++i) *out++ = '0';
        return out;
    }
    if (count > decimals) {
        const std::size_t whole = static_cast<std::size_t>(count - decimals);
        std::memcpy(out, start, whole);
        out += whole;
        *out++ = '.';
        std::memcpy(out, start + whole, static_cast<std::size_t>(decimals));
        return out + decimals;
    }
    *out++ = '0';
    *out++ = '.';
    for (int i = count; i < decimals; ++i) *out++ = '0';
    std::memcpy(out, start, static_cast<std::size_t>(count));
    return out + count;
}

}  // namespace tracemill
