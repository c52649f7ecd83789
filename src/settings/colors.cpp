/*
 * Fills the pickers' colour table, red in the low byte and blue in the third: Sky blue, 0xF0CAA6,
 * is red A6, green CA and blue F0.
 */
#include "settings/colors.h"

namespace tracemill {

const std::array<NamedColor, 20> kPickerColors{{
    {"Black", 0x000000},       {"Maroon", 0x000080},   {"Green", 0x008000}, {"Olive green", 0x008080},
    {"Navy blue", 0x800000},   {"Purple", 0x800080},   {"Teal", 0x808000},  {"Gray", 0x808080},
    {"Silver", 0xC0C0C0},      {"Red", 0x0000FF},      {"Lime", 0x00FF00},  {"Yellow", 0x00FFFF},
    {"Blue", 0xFF0000},        {"Fuchsia", 0xFF00FF},  {"Aqua", 0xFFFF00},  {"White", 0xFFFFFF},
    {"Money green", 0xC0DCC0}, {"Sky blue", 0xF0CAA6}, {"Cream", 0xF0FBFF}, {"Medium gray", 0xA4A0A0},
}};

}  // namespace tracemill
