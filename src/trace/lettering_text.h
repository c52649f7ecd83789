// The string to be cut as the user gives it (typed, pasted or on the command line), made
// ready for layout.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tracemill {

// The most characters one run lays out: far beyond any plate, and a bound on what a run may
// take (memory grows with the characters: some 2 GB for a million). A longer string, typed,
// pasted, given on the command line or as a line of a series, is refused with its message.
inline constexpr std::size_t kMostLetteringCharacters = 20000;

// One code point of UTF-8 at text[pos], moving pos past it; false for anything that is not
// well-formed (overlong forms, surrogates, beyond U+10FFFF, cut short), pos then unchanged.
bool DecodeUtf8(std::string_view text, std::size_t& pos, char32_t& code);

// The lettering with every line break (CR LF, LF, CR and Unicode's other line and paragraph
// separators) and every tab turned into one blank: a pasted line should not cut a
// missing-glyph box into the work. nullopt, with *error set, when the bytes are not UTF-8 (the
// message names the first bad byte, counting from 1).
// With keepLineBreaks, each line break becomes one LF instead, for lettering set in lines.
std::optional<std::string> NormaliseLettering(std::string_view utf8, std::string* error = nullptr,
                                              bool keepLineBreaks = false);

}  // namespace tracemill
