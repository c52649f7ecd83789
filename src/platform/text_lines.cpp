#include "platform/text_lines.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The saved text is the page's bytes with a CR put before every LF that has none, and a CR LF
// after a last line without a line end: the same bytes as joining its lines with CR LF, found
// without looking at the lines one by one (a line is some twenty bytes, and a call or two per
// line cost more than the copy itself).
bool ForEachCrLfPiece(std::string_view text, const std::function<bool(std::string_view)>& sink) {
    constexpr std::size_t kPiece = 64 * 1024;
    // Room at the end of the piece for one step of the loop below, which stores 16 bytes and
    // may add two.
    constexpr std::size_t kStepRoom = 32;
    char buffer[kPiece];
    char* out = buffer;
    const char* const begin = text.data();
    const char* in = begin;
    const char* const end = begin + text.size();
    const auto lacksCr = [begin](const char* lf) { return lf == begin || lf[-1] != '\r'; };
    while (in != end) {
        if (static_cast<std::size_t>(buffer + kPiece - out) < kStepRoom) {
            if (!sink(std::string_view(buffer, static_cast<std::size_t>(out - buffer)))) return false;
            out = buffer;
        }
#if defined(__SSE2__)
        if (end - in >= 16) {
            // Sixteen bytes copied as they are; where they hold an LF, the copy is kept up to the
            // first one, a CR put before it when it has none, and the next step starts after it.
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
            const unsigned lfs =
                static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'))));
            if (lfs == 0) {
                in += 16;
                out += 16;
                continue;
            }
            const int at = std::countr_zero(lfs);
            out += at;
            in += at;
            if (lacksCr(in)) *out++ = '\r';
            *out++ = '\n';
            ++in;
            continue;
        }
#endif
        if (*in == '\n' && lacksCr(in)) *out++ = '\r';
        *out++ = *in++;
    }
    if (!text.empty() && text.back() != '\n') {
        if (static_cast<std::size_t>(buffer + kPiece - out) < 2) {
            if (!sink(std::string_view(buffer, static_cast<std::size_t>(out - buffer)))) return false;
            out = buffer;
        }
        *out++ = '\r';
        *out++ = '\n';
    }
    return out == buffer || sink(std::string_view(buffer, static_cast<std::size_t>(out - buffer)));
}

std::string JoinLinesCrLf(const std::vector<std::string_view>& lines) { return Join(lines, "\r\n"); }

}  // namespace tracemill
