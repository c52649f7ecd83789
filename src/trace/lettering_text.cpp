/*
 * Checks lettering and evens out its blanks in a single pass: NormaliseLettering steps through the
 * bytes with DecodeUtf8, replaces breaks and tabs, and copies everything else unchanged. The first
 * malformed sequence ends the pass, and the text built so far is dropped.
 */
#include "trace/lettering_text.h"

#include <cstdint>

#include "platform/messages.h"

namespace tracemill {

bool DecodeUtf8(std::string_view text, std::size_t& pos, char32_t& code) {
    const auto byte = [&](std::size_t i) { return static_cast<uint8_t>(text[i]); };
    // Read before any length check, so the caller must pass pos below text.size().
    const uint8_t b0 = byte(pos);
    int length;
    char32_t min;
    char32_t value;
    if (b0 < 0x80) {
        code = b0;
        ++pos;
        return true;
    } else if ((b0 & 0xE0) == 0xC0) {
        length = 2, min = 0x80, value = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        length = 3, min = 0x800, value = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        length = 4, min = 0x10000, value = b0 & 0x07;
    } else {
        return false;
    }
    if (pos + length > text.size()) return false;
    for (int i = 1; i < length; ++i) {
        const uint8_t b = byte(pos + i);
        if ((b & 0xC0) != 0x80) return false;
        // Each continuation byte adds six bits: E2 80 A8 gives 0x2, 0x80, then 0x2028.
        value = (value << 6) | (b & 0x3F);
    }
    // min catches overlong forms: C0 AF yields 0x2F, below 0x80.
    if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
    code = value;
    pos += length;
    return true;
}

std::optional<std::string> NormaliseLettering(std::string_view utf8, std::string* error,
                                              bool keepLineBreaks) {
    std::string out;
    // Enough for the whole result, since no replacement is longer than what it replaces.
    out.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) {
        const std::size_t at = pos;
        char32_t code;
        if (!DecodeUtf8(utf8, pos, code)) {
            if (error) *error = Message(Msg::InvalidUtf8, at + 1);
            return std::nullopt;
        }
        switch (code) {
        case U'\r':
            // pos is already past the CR here, so CR CR LF counts as two breaks.
            if (pos < utf8.size() && utf8[pos] == '\n') ++pos;  // CR LF is one break
            [[fallthrough]];
        case U'\n':
        case U'\v':
        case U'\f':
        case U'\u0085':  // next line
        case U'\u2028':  // line separator
        case U'\u2029':  // paragraph separator
            out += keepLineBreaks ? '\n' : ' ';
            break;
        case U'\t': out += ' '; break;
        default: out.append(utf8.substr(at, pos - at));
        }
    }
    return out;
}

}  // namespace tracemill
