// The line list of a text page: lines end with LF or CR LF, and a final line break does not
// start another line ("a\n" is one line, "a\n\n" two, "" none). Every page of the main window
// and every stage that counts or reads lines goes through these.
#pragma once

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tracemill {

std::size_t CountLines(std::string_view text);
// Views into text; valid while text lives.
std::vector<std::string_view> SplitLines(std::string_view text);

// The lines SplitLines gives, one by one without a list of them, for a reader of millions of
// lines: visit(line) returns false to stop there, and so does ForEachLine.
template <class Visit>
bool ForEachLine(std::string_view text, Visit&& visit) {
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
        const char* stop = lf ? static_cast<const char*>(lf) : end;
        const char* const next = lf ? stop + 1 : end;
        if (lf && stop > p && stop[-1] == '\r') --stop;
        if (!visit(std::string_view(p, static_cast<std::size_t>(stop - p)))) return false;
        p = next;
    }
    return true;
}
// Every line followed by CR LF (the form of a saved text file).
std::string JoinLinesCrLf(const std::vector<std::string_view>& lines);
// JoinLinesCrLf(SplitLines(text)), handed to sink in consecutive pieces of some tens of
// kilobytes, so that a text of millions of lines is saved without a second copy of it. Stops
// and returns false as soon as sink returns false.
bool ForEachCrLfPiece(std::string_view text, const std::function<bool(std::string_view)>& sink);

}  // namespace tracemill
