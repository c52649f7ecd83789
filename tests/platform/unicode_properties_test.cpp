// The program's tables of character properties against ICU, whose data they were made from,
// over every code point: a newer ICU with a newer Unicode fails here, and
// tools/unicode-tables/unicode_tables.cpp makes the tables again.
#include "platform/unicode_properties.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

namespace tracemill {
namespace {

TEST(UnicodeProperties, AreIcusForEveryCodePoint) {
    int differing = 0;
    for (UChar32 c = 0; c <= 0x10FFFF && differing < 10; ++c) {
        const auto code = static_cast<char32_t>(c);
        const int category = u_charType(c);
        UnicodeVerticalOrientation orientation = UnicodeVerticalOrientation::Upright;
        switch (u_getIntPropertyValue(c, UCHAR_VERTICAL_ORIENTATION)) {
        case U_VO_ROTATED: orientation = UnicodeVerticalOrientation::Rotated; break;
        case U_VO_TRANSFORMED_ROTATED:
            orientation = UnicodeVerticalOrientation::TransformedRotated;
            break;
        default: break;
        }
        const bool same = IsControlCharacter(code) == (category == U_CONTROL_CHAR) &&
                          IsFormatCharacter(code) == (category == U_FORMAT_CHAR) &&
                          IsLineOrParagraphSeparator(code) ==
                              (category == U_LINE_SEPARATOR || category == U_PARAGRAPH_SEPARATOR) &&
                          VerticalOrientationProperty(code) == orientation;
        if (!same) {
            ++differing;
            ADD_FAILURE() << "U+" << std::hex << c << " differs from ICU " << U_ICU_VERSION;
        }
    }
    // Beyond the code points: nothing.
    EXPECT_FALSE(IsControlCharacter(0x110000));
    EXPECT_EQ(VerticalOrientationProperty(0xFFFFFFFF), UnicodeVerticalOrientation::Upright);
}

}  // namespace
}  // namespace tracemill
