// The few character properties the layout asks of Unicode, from tables made from ICU's data
// (src/platform/unicode_ranges.inc, tools/unicode-tables): loading ICU itself took a tenth of a
// small command-line run's start-up for three lookups.
#pragma once

namespace tracemill {

// General_Category Cc (control) and Cf (format).
bool IsControlCharacter(char32_t code);
bool IsFormatCharacter(char32_t code);
// General_Category Zl and Zp.
bool IsLineOrParagraphSeparator(char32_t code);

// Vertical_Orientation (UAX #50): U and Tu stand upright, R lies sideways, Tr stands upright
// where the font has a vertical form and lies sideways where it has none.
enum class UnicodeVerticalOrientation { Upright, Rotated, TransformedRotated };
UnicodeVerticalOrientation VerticalOrientationProperty(char32_t code);

}  // namespace tracemill
