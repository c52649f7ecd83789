#include "trace/number_writer.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/numtext.h"

namespace tracemill {

// FormatGeneral and FormatFixed3 build a std::string from an 18-digit decimal expansion; that is
// most of the tracer's time. The coordinate text's numbers are nearly all of two easy kinds:
// outline points, which are whole multiples of 1/65536, and curve samples of moderate size. Both
// are written here straight from integers, giving the same text as the two functions (which the
// tests compare over many values); anything else goes through the functions themselves.

namespace {

constexpr uint64_t kPow10[20] = {1ull,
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

int Digits(uint64_t v) {
    int d = 1;
    while (d < 20 && v >= kPow10[d]) ++d;
    return d;
}

char* Copy(char* out, const std::string& text) {
    if (text.size() > kNumberBufferSize) std::abort();  // cannot happen for a finite double
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

// The digits of v, exactly `count` of them (leading zeros included).
char* PutDigits(char* out, uint64_t v, int count) {
    for (int i = count - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + v % 10);
        v /= 10;
    }
    return out + count;
}

// q x 10^-decimals in fixed notation; q has no trailing zero when decimals > 0.
char* PutScaled(char* out, uint64_t q, int decimals) {
    const int digits = Digits(q);
    if (decimals <= 0) {
        out = PutDigits(out, q, digits);
        for (int i = 0; i < -decimals; ++i) *out++ = '0';
        return out;
    }
    if (digits > decimals) {
        const uint64_t whole = q / kPow10[decimals];
        out = PutDigits(out, whole, digits - decimals);
        *out++ = '.';
        return PutDigits(out, q % kPow10[decimals], decimals);
    }
    *out++ = '0';
    *out++ = '.';
    return PutDigits(out, q, decimals);  // leading zeros come from the count
}

}  // namespace

char* WriteGeneral(char* out, double value) {
    const double scaled = value * 65536.0;
    // Exactly n / 65536 with |n| well inside 64 bits, and not so small that the exponent form
    // could be due (the two functions switch to it below 0.0001).
    if (!(std::fabs(scaled) < 9.0e15) || scaled != std::trunc(scaled)) {
        return Copy(out, FormatGeneral(value));
    }
    const int64_t n = static_cast<int64_t>(scaled);
    if (n == 0) {
        *out++ = '0';
        return out;
    }
    const uint64_t m = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
    if (m < 66) return Copy(out, FormatGeneral(value));  // below 0.001

    // m / 65536 = whole + frac / 10^16 exactly, since 10^16 / 2^16 = 5^16.
    const uint64_t whole = m >> 16;
    const uint64_t frac = (m & 0xFFFF) * 152587890625ull;
    uint64_t q;      // significant digits
    int dropped = 0;  // decimal places (of the 16) dropped from q
    if (whole == 0) {
        q = frac;
    } else {
        // The 18-digit expansion first, correctly rounded with ties to even as the shortest
        // exact conversion does; whole has at most 12 digits here.
        const int k = Digits(whole);
        const int d = k > 2 ? k - 2 : 0;
        if (d == 0) {
            q = whole * kPow10[16] + frac;
        } else {
            const uint64_t high = frac / kPow10[d], low = frac % kPow10[d];
            const uint64_t half = 5 * kPow10[d - 1];
            q = whole * kPow10[16 - d] + high;
            if (low > half || (low == half && (q & 1))) ++q;
            dropped = d;
        }
    }
    // Then 15 significant digits, a following 5 or more rounding the magnitude up.
    const int length = Digits(q);
    if (length > 15) {
        const int d = length - 15;
        const uint64_t rest = q % kPow10[d];
        q /= kPow10[d];
        if (rest >= 5 * kPow10[d - 1]) ++q;
        dropped += d;
    }
    while (q % 10 == 0) {
        q /= 10;
        ++dropped;
    }
    if (n < 0) *out++ = '-';
    return PutScaled(out, q, 16 - dropped);
}

char* WriteFixed3(char* out, double value) {
    const double magnitude = std::fabs(value);
    if (!(magnitude < 1e6)) return Copy(out, FormatFixed3(value));
    // Below a million the product carries an error of about 1e-7 and the 18-digit expansion
    // the functions round from moves it by less still; only a value that close to a half
    // thousandth needs the exact treatment.
    const double thousandths = magnitude * 1000.0;
    const double floor = std::floor(thousandths);
    const double fraction = thousandths - floor;
    if (std::fabs(fraction - 0.5) < 1e-6) return Copy(out, FormatFixed3(value));
    uint64_t q = static_cast<uint64_t>(floor) + (fraction > 0.5 ? 1 : 0);
    if (q == 0) {
        *out++ = '0';  // never "-0"
        return out;
    }
    if (value < 0) *out++ = '-';
    int decimals = 3;
    while (decimals > 0 && q % 10 == 0) {
        q /= 10;
        --decimals;
    }
    return PutScaled(out, q, decimals);
}

}  // namespace tracemill
