// Writes src/platform/unicode_ranges.inc from the ICU of the build machine: the code points of
// general category Cc, Cf, Zl and Zp, and those of Vertical_Orientation R and Tr, as ranges. The program
// takes these few properties from the tables instead of loading ICU (a tenth of a small run's
// start-up); tests/platform/unicode_properties_test.cpp holds the tables against ICU.
//
//   g++ -O2 tools/unicode-tables/unicode_tables.cpp $(pkg-config --cflags --libs icu-uc) -o ut
//   ./ut > src/platform/unicode_ranges.inc
#include <unicode/uchar.h>
#include <unicode/uversion.h>

#include <cstdio>
#include <functional>

namespace {

void Ranges(const char* name, const char* what, const std::function<bool(UChar32)>& has) {
    std::printf("// %s\nconstexpr CodeRange %s[] = {\n", what, name);
    UChar32 first = -1;
    for (UChar32 c = 0; c <= 0x110000; ++c) {
        const bool in = c <= 0x10FFFF && has(c);
        if (in && first < 0) first = c;
        if (!in && first >= 0) {
            std::printf("    {0x%04X, 0x%04X},\n", static_cast<unsigned>(first),
                        static_cast<unsigned>(c - 1));
            first = -1;
        }
    }
    std::printf("};\n\n");
}

}  // namespace

int main() {
    UVersionInfo unicode;
    u_getUnicodeVersion(unicode);
    std::printf(
        "// Made by tools/unicode-tables/unicode_tables.cpp from ICU %s (Unicode %d.%d); not to be\n"
        "// edited by hand.\n\n",
        U_ICU_VERSION, unicode[0], unicode[1]);
    Ranges("kControl", "General_Category=Cc", [](UChar32 c) { return u_charType(c) == U_CONTROL_CHAR; });
    Ranges("kFormat", "General_Category=Cf", [](UChar32 c) { return u_charType(c) == U_FORMAT_CHAR; });
    Ranges("kLineOrParagraphSeparator", "General_Category=Zl or Zp", [](UChar32 c) {
        return u_charType(c) == U_LINE_SEPARATOR || u_charType(c) == U_PARAGRAPH_SEPARATOR;
    });
    Ranges("kRotated", "Vertical_Orientation=R", [](UChar32 c) {
        return u_getIntPropertyValue(c, UCHAR_VERTICAL_ORIENTATION) == U_VO_ROTATED;
    });
    Ranges("kTransformedRotated", "Vertical_Orientation=Tr", [](UChar32 c) {
        return u_getIntPropertyValue(c, UCHAR_VERTICAL_ORIENTATION) == U_VO_TRANSFORMED_ROTATED;
    });
    return 0;
}
