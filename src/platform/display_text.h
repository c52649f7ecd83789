// Text from outside (a file name, a line of an input file) as it may be shown in a message: a
// terminal must not take part of it for a command, and a message box must not lose it.
#pragma once

#include <string>
#include <string_view>

namespace tracemill {

// Valid UTF-8 stays as it is, except that control characters (C0, DEL, C1) become \xHH (\t, \n,
// \r, \e for the common ones), a backslash becomes \\, and every byte that is not part of valid
// UTF-8 (a stray continuation byte, an overlong form, a surrogate, a code beyond U+10FFFF)
// becomes \xHH. The result is valid UTF-8 without control characters.
std::string DisplayText(std::string_view text);

}  // namespace tracemill
