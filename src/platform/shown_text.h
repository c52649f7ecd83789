// Outside text quoted in a message: a line of a file the user gave, a name.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tracemill {

// text as a message may show it: cut at a character boundary once it is longer than maxBytes
// bytes, with "..." added; control characters (C0, DEL and C1) and bytes that are not UTF-8
// written as \xHH (C1 as \u0080..\u009F), so nothing in it acts on a terminal, breaks the
// message's line or hides what the text holds.
std::string ShownText(std::string_view text, std::size_t maxBytes = 60);

}  // namespace tracemill
