// The two number forms of the coordinate text, written straight into a caller's buffer: the
// tracer writes millions of them and must not allocate per number. The texts are exactly those
// of FormatGeneral and FormatFixed3.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "platform/numtext.h"

namespace tracemill {

// Room for any number either function writes: the general form stays short, but "0.###" of the
// largest double has 309 digits before the point.
inline constexpr std::size_t kNumberBufferSize = 320;

// Both write at out (at least kNumberBufferSize bytes free), no terminator, and return the end.
char* WriteGeneral(char* out, double value);
char* WriteFixed3(char* out, double value);

// The same texts, and in read the number that reading the text back gives (the correctly
// rounded value of its decimals), so that a caller handing the numbers on need not read them
// again: NaN for a text in the exponent form or of 1E15 and more, which these leave to a reader.
char* WriteGeneral(char* out, double value, double& read);

// The values the general form is quickest for: a magnitude below 1E9 (0, or from 1E-4 on) that is
// a whole number of 65536ths, as a glyph's points at a whole-pixel origin are. Splits it into its
// whole part and its 16-bit fraction, whose decimals are exactly decimals (at most sixteen);
// false for any other magnitude.
inline bool SplitSixteenBitFraction(double magnitude, uint32_t& whole, uint32_t& fraction,
                                    int& decimals) {
    if (!(magnitude < 1e9 && (magnitude >= 1e-4 || magnitude == 0))) return false;
    const double units = magnitude * 65536;
    whole = static_cast<uint32_t>(magnitude);
    fraction = static_cast<uint32_t>(units - static_cast<double>(whole) * 65536);
    decimals = fraction == 0 ? 0 : 16 - std::countr_zero(fraction);
    return static_cast<double>(whole) * 65536 + fraction == units;
}

namespace number_writer_detail {
char* WriteFixed3Exactly(char* out, double value, double& read);
}

// Inline: two of them make a line of the text, and a call each costs a sixth as much again.
inline char* WriteFixed3(char* out, double value, double& read) {
    int64_t thousandths = 0;
    if (!QuickThousandths(value, thousandths))
        return number_writer_detail::WriteFixed3Exactly(out, value, read);
    read = static_cast<double>(thousandths) / 1000.0;
    return WriteThousandths(out, thousandths);
}

}  // namespace tracemill
