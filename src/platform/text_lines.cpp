#include "platform/text_lines.h"

#include <algorithm>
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
    char buffer[kPiece];
    char* out = buffer;
    const char* const begin = text.data();
    const char* in = begin;
    const char* const end = begin + text.size();
    const auto room = [&buffer, &out] { return static_cast<std::size_t>(buffer + kPiece - out); };
    const auto pass = [&buffer, &out, &sink] {
        const bool more = sink(std::string_view(buffer, static_cast<std::size_t>(out - buffer)));
        out = buffer;
        return more;
    };
    // One byte by the plain rule: an LF without a CR before it gets one.
    const auto plainStep = [begin, &in, &out] {
        if (*in == '\n' && (in == begin || in[-1] != '\r')) *out++ = '\r';
        *out++ = *in++;
    };
#if defined(__SSE2__)
    // Sixteen bytes at a time, every LF of them in the same step: the bytes are stored as they
    // are, and for each LF that wants a CR (from the left) the CR goes in its place and the
    // sixteen bytes from the LF on are stored again one further right, over the rest of the
    // copy. An LF wants a CR unless the byte before it is one: the sixteen bytes that start one
    // byte earlier, compared with CR, tell it for all of them at once. The text's first byte has
    // none before it and goes by the plain rule.
    //
    // A block reads from the byte before it to 31 bytes into it (the second store of its last
    // LF), gives at most 32 bytes and stores up to 47 bytes from where its output starts: the
    // blocks that fit both the text left and the room left in the piece run without a check of
    // either.
    constexpr std::ptrdiff_t kBlockRead = 32;
    constexpr std::size_t kBlockOut = 32;
    constexpr std::size_t kBlockStore = 48;
    const __m128i lfByte = _mm_set1_epi8('\n');
    const __m128i crByte = _mm_set1_epi8('\r');
    if (end - in > kBlockRead) {
        plainStep();
        while (end - in >= kBlockRead) {
            if (room() < kBlockStore && !pass()) return false;
            const std::size_t blocks = std::min(static_cast<std::size_t>(end - in - kBlockRead) / 16 + 1,
                                                (room() - kBlockStore) / kBlockOut + 1);
            for (std::size_t block = 0; block < blocks; ++block) {
                const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
                const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in - 1));
                unsigned lacking = static_cast<unsigned>(_mm_movemask_epi8(
                    _mm_andnot_si128(_mm_cmpeq_epi8(before, crByte), _mm_cmpeq_epi8(bytes, lfByte))));
                while (lacking != 0) {
                    const auto at = static_cast<unsigned>(std::countr_zero(lacking));
                    lacking &= lacking - 1;
                    out[at] = '\r';
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at + 1),
                                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at)));
                    ++out;
                }
                in += 16;
                out += 16;
            }
        }
    }
#endif
    while (in != end) {
        if (room() < 2 && !pass()) return false;
        plainStep();
    }
    if (!text.empty() && text.back() != '\n') {
        if (room() < 2 && !pass()) return false;
        *out++ = '\r';
        *out++ = '\n';
    }
    return out == buffer || pass();
}

std::string JoinLinesCrLf(const std::vector<std::string_view>& lines) { return Join(lines, "\r\n"); }

}  // namespace tracemill
