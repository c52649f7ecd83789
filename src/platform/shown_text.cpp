/*
 * Walks a text one UTF-8 character at a time and copies it, replacing control characters and
 * malformed bytes with hex escapes. The decoder's length steers each step: 0 escapes a single
 * byte, otherwise the decoded value chooses between copy and escape. The size limit is tested
 * before either.
 */
#include "platform/shown_text.h"

#include <cstdint>

namespace tracemill {

namespace {

// The length of the well-formed UTF-8 character at text[pos], or 0 when the bytes there are not
// one (overlong forms, surrogates, beyond U+10FFFF, cut short). code receives its value.
std::size_t Utf8Length(std::string_view text, std::size_t pos, char32_t& code) {
    const auto byte = [&](std::size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t b0 = byte(pos);
    std::size_t length;
    char32_t min;
    if (b0 < 0x80) {
        code = b0;
        return 1;
    } else if ((b0 & 0xE0) == 0xC0) {
        length = 2, min = 0x80, code = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        length = 3, min = 0x800, code = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        length = 4, min = 0x10000, code = b0 & 0x07;
    } else {
        return 0;
    }
    if (pos + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const uint8_t b = byte(pos + i);
        if ((b & 0xC0) != 0x80) return 0;
        code = (code << 6) | (b & 0x3F);
    }
    // Bytes C0 AF decode to 0x2F, below the two-byte minimum 0x80, so the overlong form is refused
    // here.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

void AppendHex(std::string& out, const char* prefix, unsigned value, int digits) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += prefix;
    // Highest digit first: for two digits the shifts are 4 and 0, so 0x1B gives "1B".
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += kHex[(value >> shift) & 0xF];
}

}  // namespace

std::string ShownText(std::string_view text, std::size_t maxBytes) {
    std::string out;
    out.reserve(std::min(text.size(), maxBytes) + 8);
    std::size_t pos = 0;
    while (pos < text.size()) {
        char32_t code = 0;
        const std::size_t length = Utf8Length(text, pos, code);
        // Counts input bytes, not output: sixty control characters pass a limit of 60 and become
        // 240 bytes.
        if (pos + (length == 0 ? 1 : length) > maxBytes) {
            out += "...";
            break;
        }
        if (length == 0) {
            AppendHex(out, "\\x", static_cast<uint8_t>(text[pos]), 2);
            // Only one byte is skipped, so E3 41 gives \xE3 and then a readable A.
            ++pos;
            continue;
        }
        if (code < 0x20 || code == 0x7F) {
            AppendHex(out, "\\x", static_cast<unsigned>(code), 2);
        } else if (code >= 0x80 && code <= 0x9F) {
            AppendHex(out, "\\u", static_cast<unsigned>(code), 4);
        } else {
            out.append(text.substr(pos, length));
        }
        pos += length;
    }
    return out;
}

}  // namespace tracemill
