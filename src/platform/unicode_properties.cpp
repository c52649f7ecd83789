/*
 * Looks a code point up by binary search in the included range tables, each property answered by
 * its own table or tables through In.
 */
#include "platform/unicode_properties.h"

#include <algorithm>
#include <iterator>

namespace tracemill {

namespace {

struct CodeRange {
    char32_t first;
    char32_t last;
};

#include "platform/unicode_ranges.inc"

template <std::size_t N>
bool In(const CodeRange (&ranges)[N], char32_t code) {
    // Finds the first range starting beyond code, so only the one before can hold it; ranges must
    // ascend without overlap. With 5-9 and 20-30, 12 lands after 5-9 and fails.
    const CodeRange* after =
        std::upper_bound(std::begin(ranges), std::end(ranges), code,
                         [](char32_t c, const CodeRange& r) { return c < r.first; });
    return after != std::begin(ranges) && code <= std::prev(after)->last;
}

}  // namespace

bool IsControlCharacter(char32_t code) { return In(kControl, code); }

bool IsFormatCharacter(char32_t code) { return In(kFormat, code); }

bool IsLineOrParagraphSeparator(char32_t code) { return In(kLineOrParagraphSeparator, code); }

UnicodeVerticalOrientation VerticalOrientationProperty(char32_t code) {
    if (In(kRotated, code)) return UnicodeVerticalOrientation::Rotated;
    if (In(kTransformedRotated, code)) return UnicodeVerticalOrientation::TransformedRotated;
    return UnicodeVerticalOrientation::Upright;
}

}  // namespace tracemill
