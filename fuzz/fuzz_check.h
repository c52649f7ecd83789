// What the fuzz targets share: a check that stops the run with a message (libFuzzer keeps the
// input that made it fail), and the rule every message shown to the user must keep.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace tracemill::fuzz {

[[noreturn]] inline void Fail(const char* what, std::string_view detail = {}) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::fwrite(detail.data(), 1, detail.size(), stderr);
    std::fputc('\n', stderr);
    std::abort();
}

#define FUZZ_CHECK(condition, detail)                                    \
    do {                                                                 \
        if (!(condition)) ::tracemill::fuzz::Fail(#condition, (detail)); \
    } while (0)

// Valid UTF-8 without control characters (C0, DEL, C1): what a message may show of outside
// text, so that nothing in it acts on a terminal or breaks the message's line.
inline bool IsCleanText(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) return false;
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
        if (length == 0 || c > 0xF4 || i + length > text.size()) return false;
        char32_t code = c & (0x3F >> (length - 1));
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        const char32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        if (code >= 0x80 && code <= 0x9F) return false;
        i += length;
    }
    return true;
}

}  // namespace tracemill::fuzz
