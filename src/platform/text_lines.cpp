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
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t lf = text.find('\n', start);
        if (lf == std::string_view::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        std::size_t stop = lf;
        if (stop > start && text[stop - 1] == '\r') --stop;
        lines.push_back(text.substr(start, stop - start));
        start = lf + 1;
    }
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

std::string JoinLinesCrLf(const std::vector<std::string_view>& lines) {
    return Join(lines, "\r\n");
}

std::string JoinLinesLf(const std::vector<std::string_view>& lines) {
    return Join(lines, "\n");
}

}  // namespace tracemill
