/*
 * Turns the text of a stroke font into lists of pen strokes and serves each glyph as native
 * outline records at a pixel size. Both readers end in Parse, which fills the font;
 * HersheyGlyphSource then scales a glyph's strokes and leads each back along itself, so that it
 * becomes a closed contour without area. OpenStrokeOf undoes that doubling. Characters find their
 * glyph by position alone, so the glyph numbers in the text are checked but not kept.
 */
#include "platform/hershey_font.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "platform/file_read.h"
#include "platform/messages.h"

namespace tracemill {
namespace {

// Hershey's body is 32 units high; the simplex and complex sets stand on a baseline 9 units
// below the centre line (y grows downwards in the file).
constexpr double kBodyUnits = 32.0;
constexpr int kBaseline = 9;
constexpr std::size_t kMaxFileBytes = std::size_t{16} << 20;

std::string CodeText(char32_t code) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(code));
    return buf;
}

// Reads a right-aligned number from fixed columns: "   12" gives 12, while a blank after a digit
// or a field of blanks alone fails. Parse asks for 5 columns at most, so value stays below 100000
// and cannot overflow.
bool Digits(const std::string& s, std::size_t from, std::size_t count, int& value) {
    if (s.size() < from + count) return false;
    value = 0;
    bool any = false;
    for (std::size_t i = from; i < from + count; ++i) {
        const char c = s[i];
        if (c == ' ' && !any) continue;
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
        any = true;
    }
    return any;
}

bool Parse(const std::string& text, HersheyFont& font, std::string* error, const std::string& name);

}  // namespace

bool IsHersheyFontFile(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".jhf";
}

namespace {

bool Parse(const std::string& text, HersheyFont& font, std::string* error, const std::string& name) {
    font.glyphs.clear();
    std::size_t pos = 0;
    int lineNumber = 0;
    auto fail = [&] {
        if (error) *error = Message(Msg::StrokeFontLineInvalid, std::filesystem::path(name), lineNumber);
        return false;
    };
    auto nextLine = [&](std::string& line) {
        if (pos >= text.size()) return false;
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        line.assign(text, pos, end - pos);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        pos = end + 1;
        ++lineNumber;
        return true;
    };
    std::string line;
    while (nextLine(line)) {
        if (line.find_first_not_of(" \t") == std::string::npos) continue;
        // Five columns of glyph number, three of vertex count (the left/right pair included),
        // then the pairs; the original tapes wrap long glyphs onto further lines.
        int number = 0, count = 0;
        if (!Digits(line, 0, 5, number) || !Digits(line, 5, 3, count) || count < 1) return fail();
        std::string pairs = line.substr(8);
        std::string more;
        while (pairs.size() < static_cast<std::size_t>(count) * 2 && nextLine(more)) pairs += more;
        if (pairs.size() < static_cast<std::size_t>(count) * 2) return fail();
        HersheyGlyph g;
        for (int k = 0; k < count; ++k) {
            const char a = pairs[2 * k], b = pairs[2 * k + 1];
            if (a < ' ' || a > '~' || b < ' ' || b > '~') return fail();
            if (k == 0) {
                // Coordinates are letters counted from 'R': in a glyph of 3 pairs "JZLNXN", JZ
                // gives left -8 and right 8, then LN is the point (-6, -4) and XN is (6, -4).
                g.left = a - 'R';
                g.right = b - 'R';
            } else if (a == ' ' && b == 'R') {
                // Tested before decoding, or the pair would become the point (-50, 0).
                g.strokes.emplace_back();  // pen up
            } else {
                if (g.strokes.empty()) g.strokes.emplace_back();
                g.strokes.back().emplace_back(a - 'R', b - 'R');
            }
        }
        // GetGlyphOutline takes size() - 1 of each stroke, which would wrap around for an empty
        // one left by a doubled or trailing pen-up.
        std::erase_if(g.strokes, [](const auto& s) { return s.empty(); });
        // A glyph without strokes is kept, as a space is: dropping it would shift every later
        // character by one.
        font.glyphs.push_back(std::move(g));
    }
    if (font.glyphs.empty()) {
        if (error) *error = Message(Msg::StrokeFontEmpty, std::filesystem::path(name));
        return false;
    }
    return true;
}

}  // namespace

bool ParseHersheyFont(const std::string& text, HersheyFont& font, std::string* error) {
    return Parse(text, font, error, "");
}

bool ReadHersheyFont(const std::string& path, HersheyFont& font, std::string* error) {
    const FileReadResult read = ReadFileCapped(path, kMaxFileBytes);
    if (read.status != FileReadResult::Status::Ok) {
        if (error) *error = Message(Msg::FontFileNotOpened, std::filesystem::path(path));
        return false;
    }
    return Parse(read.bytes, font, error, path);
}

HersheyGlyphSource::HersheyGlyphSource(HersheyFont font, double pixelSize)
    : font_(std::move(font)), pixelSize_(pixelSize) {}

std::optional<GlyphId> HersheyGlyphSource::FindGlyph(char32_t code) {
    // Tested in this order because code is unsigned and code - 32 would wrap around. With 96
    // glyphs the codes 32 to 127 are found.
    if (code < 32 || code - 32 >= font_.glyphs.size()) return std::nullopt;
    return GlyphId{0, code};
}

uint32_t HersheyGlyphSource::GetGlyphOutline(char32_t code, GLYPHMETRICS* metrics, uint32_t bufferSize,
                                             void* buffer) {
    if (code < 32 || code - 32 >= font_.glyphs.size()) {
        lastError_ =
            WithReason(Message(Msg::GlyphNotLoaded, CodeText(code)), Message(Msg::NotInStrokeFont));
        return GDI_ERROR;
    }
    const HersheyGlyph& g = font_.glyphs[code - 32];
    const double scale = pixelSize_ / kBodyUnits;
    // 26.6 pixels, y up, the glyph's left edge at x = 0.
    auto at = [&](std::pair<int, int> p) {
        return OutlinePoint{static_cast<int32_t>(std::lround((p.first - g.left) * scale * 64)),
                            static_cast<int32_t>(std::lround((kBaseline - p.second) * scale * 64)),
                            OutlinePointKind::On};
    };
    std::vector<OutlinePoint> points;
    std::vector<int> ends;
    for (const auto& stroke : g.strokes) {
        // Out along the stroke and back to its second point; the edge back to the first is
        // implied. A single point becomes a stroke of no length.
        for (const auto& p : stroke) points.push_back(at(p));
        if (stroke.size() == 1) points.push_back(at(stroke[0]));
        // For points 0 1 2 3, k starts at 3 and the body sees 2, then 1, so the contour is 0 1 2 3
        // 2 1. With one or two points the loop adds nothing.
        for (std::size_t k = stroke.size() - 1; k-- > 1;) points.push_back(at(stroke[k]));
        ends.push_back(static_cast<int>(points.size()) - 1);
    }
    scratch_.clear();
    NativeBox box;
    std::string why;
    if (!AppendNativeOutline(points, ends, scratch_, box, &why)) {
        lastError_ = WithReason(Message(Msg::GlyphNotLoaded, CodeText(code)), why);
        return GDI_ERROR;
    }
    if (metrics) {
        *metrics = GLYPHMETRICS{};
        metrics->gmCellIncX = static_cast<int16_t>(std::lround((g.right - g.left) * scale));
        if (!box.Empty()) {
            // The box is in 1/65536 pixel. Rounding outwards keeps all of the outline inside: 4.25
            // to 20.5 pixels gives 4 to 21, a width of 17.
            const auto left = static_cast<int32_t>(std::floor(box.xMin / 65536.0));
            const auto right = static_cast<int32_t>(std::ceil(box.xMax / 65536.0));
            const auto top = static_cast<int32_t>(std::ceil(box.yMax / 65536.0));
            const auto bottom = static_cast<int32_t>(std::floor(box.yMin / 65536.0));
            metrics->gmptGlyphOrigin.x = left;
            metrics->gmptGlyphOrigin.y = top;
            metrics->gmBlackBoxX = static_cast<uint32_t>(right - left);
            metrics->gmBlackBoxY = static_cast<uint32_t>(top - bottom);
        }
    }
    const auto size = static_cast<uint32_t>(scratch_.size());
    if (!buffer || bufferSize == 0) return size;
    if (bufferSize < size) {
        lastError_ = Message(Msg::GlyphBufferTooSmall, CodeText(code), size, bufferSize);
        return GDI_ERROR;
    }
    std::copy(scratch_.begin(), scratch_.end(), static_cast<uint8_t*>(buffer));
    return size;
}

// The far end lies at index n, half the count, and point k must equal point m - k exactly. For 0 1
// 2 3 2 1, m is 6 and n is 3: 1 is compared with 5 and 2 with 4, and points 0 to 3 are returned. A
// contour of two points passes without a comparison.
std::optional<std::vector<StrokePoint>> OpenStrokeOf(const std::vector<StrokePoint>& contour) {
    const std::size_t m = contour.size();
    if (m < 2 || m % 2 != 0) return std::nullopt;
    const std::size_t n = m / 2;
    for (std::size_t k = 1; k < n; ++k)
        if (contour[k].x != contour[m - k].x || contour[k].y != contour[m - k].y) return std::nullopt;
    return std::vector<StrokePoint>(contour.begin(),
                                    contour.begin() + static_cast<std::ptrdiff_t>(n) + 1);
}

std::optional<FaceInfo> HersheyGlyphSource::Face(uint16_t face) const {
    if (face != 0) return std::nullopt;
    FaceInfo info;
    info.pixelSize = pixelSize_;
    // At 32 pixels this gives 25 above the baseline and -7 below it, together the whole body.
    info.ascender = (kBodyUnits / 2 + kBaseline) * pixelSize_ / kBodyUnits;
    info.descender = -(kBodyUnits / 2 - kBaseline) * pixelSize_ / kBodyUnits;
    return info;
}

std::vector<std::string> HersheyFontFiles(const std::string& folder) {
    std::vector<std::string> files;
    // With an error code the iterator does not throw for an unreadable folder; an error part way
    // ends the loop and keeps the files found so far.
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        const std::string path = it->path().string();
        std::error_code notRegular;
        if (IsHersheyFontFile(path) && it->is_regular_file(notRegular)) files.push_back(path);
    }
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace tracemill
