#include "trace/number_writer.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include "platform/numtext.h"

namespace tracemill {

// FormatGeneral and FormatFixed3 build a std::string from an 18-digit decimal expansion; that
// would be most of the tracer's time. Every number of an ordinary coordinate text lies in the
// range where the integer rounding of the number texts applies, giving the same text; anything
// else goes through the functions themselves.

namespace {

char* Copy(char* out, const std::string& text) {
    if (text.size() > kNumberBufferSize) std::abort();  // cannot happen for a finite double
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

constexpr double kNotRead = std::numeric_limits<double>::quiet_NaN();

// A text never reads as -0: "0" is written for it.
double ReadOf(const DecimalDigits& d) {
    if (d.digits == 0) return 0.0;
    const double magnitude = static_cast<double>(d.digits) / kExactPowersOfTen[d.decimals];
    return d.negative ? -magnitude : magnitude;
}

// The general form of a whole number of 65536ths below 1E9 with at most fifteen digits in all,
// as a glyph's points at a whole-pixel origin are: its exact decimals, found with integers
// alone (the fraction times 5^16 is its sixteen decimals). nullptr for any other value.
char* WriteSixteenBitFraction(char* out, double value) {
    uint32_t whole = 0, fract = 0;
    int decimals = 0;
    if (!SplitSixteenBitFraction(std::fabs(value), whole, fract, decimals)) return nullptr;
    if (whole >= 100000000) {
        if (decimals > 6) return nullptr;  // nine digits before the point
        if (value < 0) *out++ = '-';
        out = numtext_detail::PutUnsigned(out, whole);
    } else {
        // The whole part's digits found at once.
        const numtext_detail::EightDigitText digits = numtext_detail::DigitsOfEight(whole);
        if (digits.count + decimals > 15) return nullptr;
        if (value < 0) *out++ = '-';
        std::memcpy(out, &digits.text, sizeof digits.text);
        out += digits.count;
    }
    if (decimals == 0) return out;
    *out++ = '.';
    const uint64_t sixteen = uint64_t{fract} * 152587890625;
    const uint64_t high =
        numtext_detail::EightDigitLanes(static_cast<uint32_t>(sixteen / 100000000)) + 0x3030303030303030;
    const uint64_t low =
        numtext_detail::EightDigitLanes(static_cast<uint32_t>(sixteen % 100000000)) + 0x3030303030303030;
    std::memcpy(out, &high, sizeof high);
    std::memcpy(out + 8, &low, sizeof low);
    return out + decimals;
}

}  // namespace

char* WriteGeneral(char* out, double value, double& read) {
    if (char* const end = WriteSixteenBitFraction(out, value)) {
        // The text is the value itself; never -0, as "0" reads.
        read = value + 0.0;
        return end;
    }
    if (const std::optional<DecimalDigits> digits = GeneralDigits(value)) {
        read = ReadOf(*digits);
        return WriteDecimal(out, *digits);
    }
    read = kNotRead;
    return Copy(out, FormatGeneral(value));
}

char* number_writer_detail::WriteFixed3Exactly(char* out, double value, double& read) {
    const std::optional<int64_t> thousandths = numtext_detail::ExactThousandths(value);
    if (!thousandths) {
        read = kNotRead;
        return Copy(out, FormatFixed3(value));
    }
    read = static_cast<double>(*thousandths) / 1000.0;
    return WriteThousandths(out, *thousandths);
}

char* WriteGeneral(char* out, double value) {
    if (char* const end = WriteSixteenBitFraction(out, value)) return end;
    if (const std::optional<DecimalDigits> digits = GeneralDigits(value)) {
        return WriteDecimal(out, *digits);
    }
    return Copy(out, FormatGeneral(value));
}

char* WriteFixed3(char* out, double value) {
    int64_t quick = 0;
    if (QuickThousandths(value, quick)) return WriteThousandths(out, quick);
    if (const std::optional<int64_t> thousandths = numtext_detail::ExactThousandths(value)) {
        return WriteThousandths(out, *thousandths);
    }
    return Copy(out, FormatFixed3(value));
}

}  // namespace tracemill
