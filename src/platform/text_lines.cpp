#include "platform/text_lines.h"

#include <cstring>

namespace tracemill {

std::size_t CountLines(std::string_view text) {
    if (text.empty()) return 0;
    // Every LF ends a line; an unterminated last line counts as one more. A CR before the LF
    // needs no attention here, which keeps this a single pass of memchr over large texts.
    std::size_t count = 0;
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        const void* hit = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
        if (!hit) break;
        ++count;
        p = static_cast<const char*>(hit) + 1;
    }
    if (text.back() != '\n') ++count;
    return count;
}

std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    lines.reserve(CountLines(text));
    ForEachLine(text, [&lines](std::string_view line) {
        lines.push_back(line);
        return true;
    });
    return lines;
}

namespace {

std::string Join(const std::vector<std::string_view>& lines, std::string_view eol) {
    std::size_t size = 0;
    for (auto line : lines) size += line.size() + eol.size();
    std::string out;
    out.reserve(size);
    for (auto line : lines) {
        out.append(line);
        out.append(eol);
    }
    return out;
}

}  // namespace

bool ForEachCrLfPiece(std::string_view text, const std::function<bool(std::string_view)>& sink) {
    constexpr std::size_t kPiece = 64 * 1024;
    char buffer[kPiece];
    std::size_t used = 0;
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        const void* hit = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
        const char* lf = hit ? static_cast<const char*>(hit) : end;
        const char* stop = lf;
        if (hit && stop > p && stop[-1] == '\r') --stop;
        const std::size_t length = static_cast<std::size_t>(stop - p);
        if (used + length + 2 > kPiece) {
            if (used > 0 && !sink(std::string_view(buffer, used))) return false;
            used = 0;
            if (length + 2 > kPiece) {
                // A line longer than the piece goes on its own.
                if (!sink(std::string_view(p, length))) return false;
                p = stop;  // only its line end is left to copy
            }
        }
        const std::size_t rest = static_cast<std::size_t>(stop - p);
        if (rest > 0) std::memcpy(buffer + used, p, rest);
        used += rest;
        buffer[used++] = '\r';
        buffer[used++] = '\n';
        p = hit ? lf + 1 : end;
    }
    return used == 0 || sink(std::string_view(buffer, used));
}

std::string JoinLinesCrLf(const std::vector<std::string_view>& lines) { return Join(lines, "\r\n"); }

}  // namespace tracemill
