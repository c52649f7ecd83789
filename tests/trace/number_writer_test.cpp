#include "trace/number_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "platform/numtext.h"

namespace tracemill {
namespace {

std::string General(double v) {
    char buf[kNumberBufferSize];
    return std::string(buf, WriteGeneral(buf, v));
}
std::string Fixed3(double v) {
    char buf[kNumberBufferSize];
    return std::string(buf, WriteFixed3(buf, v));
}

// The writers that also tell the number their text reads as: the same text, and that number
// bit for bit, or NaN where they leave it to a reader.
template <typename Write>
void CheckRead(double v, const std::string& expected, Write write) {
    char buf[kNumberBufferSize];
    double read = 0;
    const std::string text(buf, write(buf, v, read));
    ASSERT_EQ(text, expected) << std::hexfloat << v;
    if (std::isnan(read)) return;
    const double parsed = std::strtod(text.c_str(), nullptr);
    ASSERT_EQ(std::memcmp(&read, &parsed, sizeof read), 0)
        << text << " read as " << std::hexfloat << read;
}

// The writers take shortcuts; their texts must be those of the two number functions.
TEST(NumberWriter, GeneralFormMatchesFormatGeneral) {
    std::mt19937_64 random(7);
    auto check = [](double v) {
        ASSERT_EQ(General(v), FormatGeneral(v)) << std::hexfloat << v;
        CheckRead(v, FormatGeneral(v),
                  [](char* out, double value, double& read) { return WriteGeneral(out, value, read); });
    };
    // Outline points with an origin: every magnitude of whole part, every fraction of 1/65536.
    for (int64_t whole : {0LL, 1LL, 9LL, 10LL, 99LL, 100LL, 999LL, 1000LL, 32767LL, 99999LL,
                          2147483647LL, 2147516415LL, 99999999999LL}) {
        for (int fract = 0; fract < 65536; fract += 1 + fract / 64) {
            check(whole + fract / 65536.0);
            check(-(whole + fract / 65536.0));
        }
        check(whole + 65535 / 65536.0);
    }
    std::uniform_int_distribution<int64_t> n(-(int64_t{1} << 47), int64_t{1} << 47);
    std::uniform_int_distribution<int64_t> small(-(int64_t{1} << 24), int64_t{1} << 24);
    for (int i = 0; i < 200000; ++i) {
        check(static_cast<double>(n(random)) / 65536.0);
        check(static_cast<double>(small(random)) / 65536.0);
    }
    // Not multiples of 1/65536: these go the long way and must still agree.
    for (double v : {0.1, 1.0 / 3, 1e-5, 1e15, 123456789012345678.0, 0.0001, -0.00099}) check(v);
}

TEST(NumberWriter, Fixed3MatchesFormatFixed3) {
    std::mt19937_64 random(11);
    auto check = [](double v) {
        ASSERT_EQ(Fixed3(v), FormatFixed3(v)) << std::hexfloat << v;
        CheckRead(v, FormatFixed3(v),
                  [](char* out, double value, double& read) { return WriteFixed3(out, value, read); });
    };
    for (double v : {0.0, -0.0, 0.0004, -0.0004, 0.0005, -0.0005, 1.0005, 2.5, -2.5, 12.3456,
                     999999.9995, 1e6, -1e6, 1e300, 0.9995, 1.9994999, 0.001, 12.515625}) {
        check(v);
    }
    std::uniform_real_distribution<double> wide(-40000, 40000);
    std::uniform_real_distribution<double> narrow(-2, 2);
    for (int i = 0; i < 200000; ++i) {
        check(wide(random));
        check(narrow(random));
        // Values at and next to a half thousandth, where the rounding decides.
        const double half = std::floor(wide(random) * 1000) / 1000 + 0.0005;
        check(half);
        check(std::nextafter(half, 0.0));
        check(std::nextafter(half, 1e9));
    }
    // Halves held exactly, as an outline's multiples of 1/64 and 1/16 are, up to the largest
    // magnitudes the quick rounding takes, and the doubles beside them.
    std::uniform_int_distribution<int64_t> odd(-500000000, 500000000);
    for (int i = 0; i < 200000; ++i) {
        for (const double exact : {static_cast<double>(2 * odd(random) + 1) / 2000,
                                   static_cast<double>(odd(random)) / 64 + 0.0625}) {
            check(exact);
            check(std::nextafter(exact, 0.0));
            check(std::nextafter(exact, 2e9));
        }
    }
    for (const double v : {999999999.9995, -999999999.9995, 0.0005, 0.0625, 1e-4 + 0.0005}) check(v);
}

}  // namespace
}  // namespace tracemill
