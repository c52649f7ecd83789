/*
 * Holds a text as one UTF-8 string beside an index of the byte offsets where its rows start, and
 * edits both in place. Incoming text passes through NormalizeLineEnds and ValidUtf8 before it is
 * stored. Replace records an edit and applies it with Splice; Undo and Redo move done_ through the
 * recorded edits and apply them through Splice as well. The index begins with 0 and has to match
 * the text, because row lookups rely on it without scanning.
 */
#include "app/memo_text.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace tracemill {
namespace {

// Undo keeps at most this much removed and inserted text; the oldest steps go first, the last
// one always stays.
constexpr std::size_t kMaxUndoBytes = std::size_t{64} << 20;

}  // namespace

MemoText::MemoText() : starts_{0} {}

MemoText::MemoText(std::string text) : MemoText(std::move(text), 0) {}

MemoText::MemoText(std::string text, std::size_t lineCount)
    : text_(ValidUtf8(NormalizeLineEnds(std::move(text)))) {
    // The count only sizes the index: n lines ended by LF make n + 1 rows, and a count of 0 makes
    // Index do the counting.
    Index(lineCount + 1);
}

namespace {

// Length of the well-formed UTF-8 sequence at p, or 0.
std::size_t SequenceLength(const unsigned char* p, std::size_t available) {
    const unsigned char c = p[0];
    if (c < 0x80) return 1;
    std::size_t length;
    unsigned char low = 0x80, high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        // A smaller second byte would spell a value below U+0800, which fits in two bytes; F0
        // likewise bars values below U+10000.
        if (c == 0xE0) low = 0xA0;
        if (c == 0xED) high = 0x9F;  // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        if (c == 0xF0) low = 0x90;
        if (c == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (available < length) return 0;
    if (p[1] < low || p[1] > high) return 0;
    for (std::size_t k = 2; k < length; ++k)
        if (p[k] < 0x80 || p[k] > 0xBF) return 0;
    return length;
}

}  // namespace

// The first pass looks for a bad byte and returns good text unchanged. From there on, a byte that
// starts no valid sequence becomes U+FFFD and the scan moves on by one, so E2 82 followed by 'z'
// gives two U+FFFD and the 'z'.
std::string MemoText::ValidUtf8(std::string text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    std::size_t length = 1;
    while (i < n) {
        // Eight bytes at a time while they are all ASCII, as the stages' texts are.
        for (uint64_t word;
             i + 8 <= n && (std::memcpy(&word, p + i, 8), (word & 0x8080808080808080ull) == 0);)
            i += 8;
        if (i >= n) break;
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        length = SequenceLength(p + i, n - i);
        if (length == 0) break;
        i += length;
    }
    if (i == n) return text;
    std::string out(text, 0, i);
    out.reserve(text.size() + 16);
    while (i < n) {
        length = SequenceLength(p + i, n - i);
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(text, i, length);
            i += length;
        }
    }
    return out;
}

std::string MemoText::NormalizeLineEnds(std::string text) {
    if (text.find('\r') == std::string::npos) return text;
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            out += text[i];
        } else {
            out += '\n';
            // CR LF is one line end and a lone CR another: "a\r\nb\rc" becomes "a\nb\nc".
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        }
    }
    return out;
}

void MemoText::Index(std::size_t rowsExpected) {
    starts_.clear();
    const char* begin = text_.data();
    const char* end = begin + text_.size();
    // Without the producer's count, one pass of counting keeps the index to one allocation.
    if (rowsExpected <= 1) {
        rowsExpected = 1;
        for (const char* p = begin;
             (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p))));
             ++p)
            ++rowsExpected;
    }
    starts_.reserve(rowsExpected);
    starts_.push_back(0);
    longest_ = 0;
    // Measures from the last start pushed, so line ends must arrive in ascending order. "ab\n\nc"
    // gives starts 0, 3, 4 and a longest row of 2 bytes.
    const auto lineEnd = [&](const char* lf) {
        const std::size_t next = static_cast<std::size_t>(lf - begin) + 1;
        longest_ = std::max(longest_, next - 1 - starts_.back());
        starts_.push_back(next);
    };
    const char* p = begin;
#if defined(__SSE2__)
    // The stages' lines are some twenty bytes: a search call per line costs more than looking at
    // sixteen bytes at once and taking every line end among them.
    const __m128i lf = _mm_set1_epi8('\n');
    for (; end - p >= 16; p += 16) {
        auto ends = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), lf)));
        // Clearing the lowest set bit each time takes the line ends left to right, as lineEnd
        // needs.
        for (; ends != 0; ends &= ends - 1) lineEnd(p + std::countr_zero(ends));
    }
#endif
    for (; (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)))); ++p)
        lineEnd(p);
    longest_ = std::max(longest_, text_.size() - starts_.back());
}

std::size_t MemoText::RowEnd(std::size_t row) const {
    return row + 1 < starts_.size() ? starts_[row + 1] - 1 : text_.size();
}

std::string_view MemoText::Row(std::size_t row) const {
    if (row >= starts_.size()) return {};
    return std::string_view(text_).substr(starts_[row], RowEnd(row) - starts_[row]);
}

std::size_t MemoText::RowOf(std::size_t offset) const {
    // Finds the first start beyond offset and steps back one; the leading 0 keeps that from going
    // below row 0. With starts 0, 3, 4, offset 2 is in row 0 and offset 3 in row 1.
    auto it = std::upper_bound(starts_.begin(), starts_.end(), offset);
    return static_cast<std::size_t>(it - starts_.begin()) - 1;
}

std::size_t MemoText::LineCount() const {
    const std::size_t rows = starts_.size();
    // An empty last row is no line: "a\n" has starts 0, 2 and size 2, so two rows but one line.
    return starts_.back() == text_.size() ? rows - 1 : rows;
}

void MemoText::Splice(std::size_t from, std::size_t to, std::string_view with) {
    // Both rows are looked up before text_ changes, while the index still fits it. Replacing 1..4
    // of "ab\ncd\nef" with "X" drops start 3 and moves start 6 to 6 - 3 + 1 = 4.
    const std::size_t firstRow = RowOf(from);
    const std::size_t lastRow = RowOf(to);
    text_.replace(from, to - from, with);
    std::vector<std::size_t> added;
    for (std::size_t i = 0; i < with.size(); ++i)
        if (with[i] == '\n') added.push_back(from + i + 1);
    // The rows that started after a removed LF go; the inserted LFs start new ones; every
    // later row moves by the change in length.
    starts_.erase(starts_.begin() + static_cast<std::ptrdiff_t>(firstRow + 1),
                  starts_.begin() + static_cast<std::ptrdiff_t>(lastRow + 1));
    starts_.insert(starts_.begin() + static_cast<std::ptrdiff_t>(firstRow + 1), added.begin(),
                   added.end());
    const std::size_t removed = to - from;
    for (std::size_t k = firstRow + 1 + added.size(); k < starts_.size(); ++k)
        starts_[k] = starts_[k] - removed + with.size();
    // Only raises longest_, so after a deletion it may exceed the longest row left.
    for (std::size_t r = firstRow; r <= firstRow + added.size() && r < starts_.size(); ++r)
        longest_ = std::max(longest_, RowEnd(r) - starts_[r]);
}

std::size_t MemoText::Replace(std::size_t from, std::size_t to, std::string_view with, bool typing) {
    from = std::min(from, text_.size());
    // Needs from bounded first, as clamp requires ordered limits; a to before from becomes a plain
    // insertion.
    to = std::clamp(to, from, text_.size());
    std::string inserted(with);
    inserted = ValidUtf8(NormalizeLineEnds(std::move(inserted)));
    with = inserted;
    if (from == to && with.empty()) return from;

    for (std::size_t i = done_; i < edits_.size(); ++i)
        undoBytes_ -= edits_[i].removed.size() + edits_[i].inserted.size();
    edits_.resize(done_);
    // Typing joins the last step only where that step's text ends: "a" typed at 5 and then "b" at
    // 6 are undone together as "ab".
    const bool merge = typing && from == to && with.find('\n') == std::string_view::npos &&
                       !edits_.empty() && edits_.back().typing &&
                       edits_.back().at + edits_.back().inserted.size() == from;
    if (merge) {
        edits_.back().inserted.append(with);
    } else {
        edits_.push_back(Edit{from, text_.substr(from, to - from), std::string(with), typing});
        ++done_;
    }
    undoBytes_ += (to - from) + with.size();
    while (edits_.size() > 1 && undoBytes_ > kMaxUndoBytes) {
        undoBytes_ -= edits_.front().removed.size() + edits_.front().inserted.size();
        edits_.pop_front();
        // Dropping the front step shifts the list, so done_ falls with it to keep counting the
        // applied steps.
        --done_;
    }
    Splice(from, to, with);
    return from + with.size();
}

std::size_t MemoText::Undo() {
    if (!CanUndo()) return std::string::npos;
    // The step stays in the list for Redo. Its offset fits because later steps are undone first,
    // which puts e.inserted back at e.at.
    Edit& e = edits_[--done_];
    Splice(e.at, e.at + e.inserted.size(), e.removed);
    // A later typed character starts a new step rather than joining the undone one.
    e.typing = false;
    return e.at + e.removed.size();
}

std::size_t MemoText::Redo() {
    if (!CanRedo()) return std::string::npos;
    const Edit& e = edits_[done_++];
    Splice(e.at, e.at + e.removed.size(), e.inserted);
    return e.at + e.inserted.size();
}

}  // namespace tracemill
