// The twenty named colours the colour pickers offer, in their order.
#pragma once

#include <array>
#include "settings/settings.h"

namespace tracemill {

struct NamedColor {
    const char* name;
    Color value;  // 0x00BBGGRR
};

extern const std::array<NamedColor, 20> kPickerColors;

}  // namespace tracemill
