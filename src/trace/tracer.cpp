#include "trace/tracer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "platform/messages.h"
#include "platform/large_buffer.h"
#include "trace/number_writer.h"

namespace tracemill {

namespace {

uint16_t Read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Read32(const uint8_t* p) {
    return static_cast<uint32_t>(Read16(p)) | (static_cast<uint32_t>(Read16(p + 2)) << 16);
}
FIXED ReadFixed(const uint8_t* p) {
    FIXED f;
    f.fract = Read16(p);
    f.value = static_cast<int16_t>(Read16(p + 2));
    return f;
}

using Point = RealPoint;
Point ReadPoint(const uint8_t* p) { return PointFxToReals(POINTFX{ReadFixed(p), ReadFixed(p + 4)}); }

// Pixel of the outline image: the fraction cut toward zero, and values beyond the 32-bit range
// held at its ends (a cast would be undefined there).
int32_t Truncate(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

std::string TooLargeMessage(std::size_t limit) {
    return Message(Msg::CoordinateTextTooLarge, limit >> 20);
}

// Writes points: one line of text and one pen step each, with the running origin added.
class Emitter {
public:
    Emitter(const TraceOptions& options, int32_t originX, int32_t originY, TraceResult& result)
        : options_(options), originX_(originX), originY_(originY), result_(result) {}

    enum class Format { General, Fixed3 };

    void Write(const Point& p, Format format) {
        const double x = originX_ + p.x;
        const double y = originY_ + p.y;
        char buf[2 * kNumberBufferSize + 4];
        char* out = buf;
        if (format == Format::General) {
            out = WriteGeneral(out, x);
            *out++ = ' ';
            out = WriteGeneral(out, y);
        } else {
            out = WriteFixed3(out, x);
            *out++ = ' ';
            out = WriteFixed3(out, y);
        }
        *out++ = ' ';
        *out++ = '\n';
        result_.text.append(buf, static_cast<std::size_t>(out - buf));
        ++result_.lineCount;
        result_.pen.push_back(Pixel(x, y, true));
    }

    void MoveTo(const Point& p) {
        result_.pen.push_back(Pixel(originX_ + p.x, originY_ + p.y, false));
    }

    void EmptyLine() {
        result_.text += '\n';
        ++result_.lineCount;
    }

private:
    // The pixel of the outline image that a point of the text (origin added) is drawn to.
    PenStep Pixel(double x, double y, bool draw) const {
        return {Truncate(x), Truncate(FlipY(y, options_.imageHeight)), draw};
    }

    const TraceOptions& options_;
    const int32_t originX_;
    const int32_t originY_;
    TraceResult& result_;
};

bool Fail(TraceResult& result, std::string message) {
    result.status = 1;
    result.error = std::move(message);
    return false;
}

}  // namespace

std::string CheckTraceOptions(const TraceOptions& options) {
    if (options.mode == CurveMode::MultiPoint && options.divisions < 1) {
        return Message(Msg::DivisionCountBelowOne);
    }
    return {};
}

double FixedToDouble(FIXED f) { return f.value + f.fract / 65536.0; }

RealPoint PointFxToReals(const POINTFX& p) { return {FixedToDouble(p.x), FixedToDouble(p.y)}; }

double FlipY(double y, int32_t imageHeight) { return imageHeight - y; }

bool TraceOutlineBuffer(const void* buffer, std::size_t size, int32_t originX, int32_t originY,
                        const TraceOptions& options, TraceResult& result) {
    if (std::string refused = CheckTraceOptions(options); !refused.empty()) {
        return Fail(result, std::move(refused));
    }
    const auto* data = static_cast<const uint8_t*>(buffer);
    Emitter emit(options, originX, originY, result);
    using Format = Emitter::Format;
    const bool threePoint = options.mode == CurveMode::ThreePoint;
    const bool multiPoint = options.mode == CurveMode::MultiPoint;
    const int64_t n = options.divisions;

    std::size_t pos = 0;
    while (size - pos >= sizeof(TTPOLYGONHEADER)) {
        const uint32_t cb = Read32(data + pos);
        if (Read32(data + pos + 4) != TT_POLYGON_TYPE) break;
        if (cb < sizeof(TTPOLYGONHEADER) || cb > size - pos) return Fail(result, Message(Msg::DamagedOutline));
        const Point s = ReadPoint(data + pos + 8);
        Point p = s;
        emit.MoveTo(s);

        std::size_t rec = pos + sizeof(TTPOLYGONHEADER);
        std::size_t remaining = cb - sizeof(TTPOLYGONHEADER);
        while (remaining > 0) {
            if (remaining < 4) return Fail(result, Message(Msg::DamagedOutline));
            const uint16_t type = Read16(data + rec);
            const uint16_t count = Read16(data + rec + 2);
            // Every record starts with the point the one before ended on.
            emit.Write(p, Format::General);
            if (type != TT_PRIM_LINE && type != TT_PRIM_QSPLINE) {
                return Fail(result, Message(Msg::ForeignOutlineRecord, type));
            }
            const std::size_t recordSize = 4 + std::size_t{8} * count;
            if (recordSize > remaining) return Fail(result, Message(Msg::DamagedOutline));
            const uint8_t* q = data + rec + 4;

            if (type == TT_PRIM_LINE) {
                for (uint16_t i = 0; i < count; ++i) {
                    p = ReadPoint(q + 8 * i);
                    emit.Write(p, Format::General);
                }
            } else if (count == 1) {
                // A spline record of its end point alone has no control point: a straight step.
                p = ReadPoint(q);
                emit.Write(p, Format::General);
            } else {
                Point a = p;
                for (uint16_t k = 0; k + 1 < count; ++k) {
                    const Point b = ReadPoint(q + 8 * k);
                    Point e;
                    if (k + 2 == count) {
                        e = ReadPoint(q + 8 * (k + 1));
                    } else {
                        const Point next = ReadPoint(q + 8 * (k + 1));
                        e = {(b.x + next.x) / 2, (b.y + next.y) / 2};
                    }
                    if (threePoint) emit.Write(b, Format::General);
                    p = e;
                    if (multiPoint) {
                        const std::size_t least = static_cast<std::size_t>(n + 1) * 6;
                        if (least > options.maxTextBytes ||
                            result.text.size() > options.maxTextBytes - least) {
                            return Fail(result, TooLargeMessage(options.maxTextBytes));
                        }
                        for (int64_t j = 0; j <= n; ++j) {
                            const double t = static_cast<double>(j) / static_cast<double>(n);
                            const Point sample{
                                a.x + 2 * t * (b.x - a.x) + t * t * (a.x - 2 * b.x + e.x),
                                a.y + 2 * t * (b.y - a.y) + t * t * (a.y - 2 * b.y + e.y)};
                            emit.Write(sample, Format::Fixed3);
                        }
                    } else {
                        emit.Write(e, Format::General);
                    }
                    a = e;
                }
            }
            if (result.text.size() > options.maxTextBytes) {
                return Fail(result, TooLargeMessage(options.maxTextBytes));
            }
            rec += recordSize;
            remaining -= recordSize;
        }
        // Exact comparison: a contour whose last point is its start needs no closing line.
        if (s.x != p.x || s.y != p.y) emit.Write(s, Format::General);
        emit.EmptyLine();
        pos += cb;
    }
    return true;
}

TraceResult TraceLayout(const GlyphLayout& layout, const TraceOptions& options) {
    TraceResult result;
    if (std::string refused = CheckTraceOptions(options); !refused.empty()) {
        Fail(result, std::move(refused));
        return result;
    }
    result.originX = layout.endX;
    result.originY = layout.endY;
    try {
        // A first size from a generous glyph (20 curve segments and 40 points, 16 bytes a line;
        // a kanji at 64 px averages 13 segments and 17.6 bytes), capped so that a long text with
        // a large count does not reserve what it may never use; beyond that the text grows by
        // doubling.
        const double linesPerChar =
            options.mode == CurveMode::MultiPoint ? 20.0 * (options.divisions + 1.0) + 40 : 40;
        const double estimate =
            std::min(layout.glyphs.size() * linesPerChar * 16, double{256 << 20});
        ReserveLarge(result.text, std::min(options.maxTextBytes, static_cast<std::size_t>(estimate)));
        ReserveLarge(result.pen, result.text.capacity() / 16);

        for (const LaidGlyph& glyph : layout.glyphs) {
            if (!glyph.outline.empty() &&
                !TraceOutlineBuffer(glyph.outline.data(), glyph.outline.size(), glyph.originX,
                                    glyph.originY, options, result)) {
                result.originX = glyph.originX;
                result.originY = glyph.originY;
                return result;
            }
        }
        if (layout.status != 0) {
            result.status = 1;
            result.error = layout.error;
            result.sourceError = layout.sourceError;
        }
    } catch (const std::bad_alloc&) {
        result.status = 1;
        result.error = Message(Msg::OutOfMemory);
        result.sourceError = true;
    }
    return result;
}

TraceResult TraceString(std::string_view utf8, GlyphSource& source, const TraceOptions& options) {
    if (std::string refused = CheckTraceOptions(options); !refused.empty()) {
        TraceResult result;
        Fail(result, std::move(refused));
        return result;
    }
    return TraceLayout(LayOutText(utf8, source), options);
}

}  // namespace tracemill
