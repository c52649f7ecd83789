/*
 * Makes bytes showable by decoding one UTF-8 sequence at a time from the front, then copying it,
 * escaping it, or, when decoding returns 0, escaping a single byte and trying again at the next.
 */
#include "platform/display_text.h"

#include <cstdint>

namespace tracemill {

namespace {

void AppendHex(std::string& out, unsigned char byte) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    out += "\\x";
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0xF];
}

// Length of the valid UTF-8 sequence at the start of text (1 to 4), or 0 when it is not one;
// code receives its code point.
std::size_t Utf8Sequence(std::string_view text, char32_t& code) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    // Read without a size check, so text must not be empty; the loop in DisplayText sees to that.
    const unsigned char lead = byte(0);
    std::size_t length;
    char32_t least;
    if (lead < 0x80) {
        code = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, least = 0x80, code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, least = 0x800, code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, least = 0x10000, code = lead & 0x07;
    } else {
        return 0;
    }
    if (text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (byte(i) & 0x3F);
    }
    // The lead byte alone does not rule these out: E0 80 80 decodes to 0, below 0x800, and ED A0
    // 80 to the surrogate 0xD800.
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

}  // namespace

std::string DisplayText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        char32_t code = 0;
        const std::size_t length = Utf8Sequence(text, code);
        if (length == 0) {
            AppendHex(out, static_cast<unsigned char>(text.front()));
            // Only one byte goes, so that a good character after a broken lead survives: in E2 41
            // the E2 is escaped and the A kept.
            text.remove_prefix(1);
            continue;
        }
        if (code == '\\') {
            // Doubled, so that a backslash already in the text cannot pass for the start of an
            // escape.
            out += "\\\\";
        } else if (code == '\t') {
            out += "\\t";
        } else if (code == '\n') {
            out += "\\n";
        } else if (code == '\r') {
            out += "\\r";
        } else if (code == 0x1B) {
            out += "\\e";
        } else if (code < 0x20 || code == 0x7F) {
            AppendHex(out, static_cast<unsigned char>(code));
        } else if (code >= 0x80 && code <= 0x9F) {
            // The two bytes of the C1 control, each shown.
            AppendHex(out, static_cast<unsigned char>(text[0]));
            // The second byte exists, since a code in this range is only accepted as two bytes:
            // U+009B is C2 9B.
            AppendHex(out, static_cast<unsigned char>(text[1]));
        } else {
            out.append(text.substr(0, length));
        }
        text.remove_prefix(length);
    }
    return out;
}

}  // namespace tracemill
