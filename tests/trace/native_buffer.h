// Hand-made native outline buffers and a glyph source that serves them, for tracer tests.
#pragma once

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/glyph_outline.h"

namespace tracemill::testing {

// Doubles become 16.16 fixed-point numbers, points made of them are appended to a byte vector as
// contour headers and curve records, and a glyph source can hand the finished bytes out. A contour
// has to be started before its records, because its length is counted from where its header
// stands. The source logs each request before answering it, and by the length of that log it can
// refuse one chosen request, so a test can follow the size query, the copy and a failure at
// either.
inline FIXED Fx(double v) {
    // The whole part is the floor and the fraction counts up from it, below zero too: -0.5 gives
    // v16 = -32768, so value is -1 and fract is 32768, a half.
    const long long v16 = std::llround(v * 65536.0);
    FIXED f;
    f.value = static_cast<int16_t>(v16 >> 16);
    f.fract = static_cast<uint16_t>(v16 & 0xFFFF);
    return f;
}

struct Pt {
    FIXED x;
    FIXED y;
};
inline Pt P(double x, double y) { return {Fx(x), Fx(y)}; }

// Builds a buffer contour by contour; cb of each header is filled in when the next contour
// starts or the buffer is taken.
class NativeBuffer {
public:
    NativeBuffer& Contour(Pt start, uint32_t type = TT_POLYGON_TYPE) {
        Close();
        // An index, not a pointer, because later pushes may move the vector's storage.
        header_ = bytes_.size();
        open_ = true;
        Put32(0);
        Put32(type);
        PutPoint(start);
        return *this;
    }
    NativeBuffer& Record(uint16_t type, const std::vector<Pt>& points) {
        Put16(type);
        Put16(static_cast<uint16_t>(points.size()));
        for (const Pt& p : points) PutPoint(p);
        return *this;
    }
    NativeBuffer& Line(const std::vector<Pt>& points) { return Record(TT_PRIM_LINE, points); }
    NativeBuffer& Spline(const std::vector<Pt>& points) { return Record(TT_PRIM_QSPLINE, points); }
    // Raw bytes, for damaged buffers.
    NativeBuffer& Bytes(std::initializer_list<uint8_t> raw) {
        bytes_.insert(bytes_.end(), raw);
        return *this;
    }
    std::vector<uint8_t> Take() {
        Close();
        return bytes_;
    }

private:
    void Close() {
        if (!open_) return;
        // The length includes the header: 16 bytes of it, then 4 + 2 × 8 for a line record of two
        // points, make 36. Raw bytes added while the contour is open count too.
        const auto cb = static_cast<uint32_t>(bytes_.size() - header_);
        for (int i = 0; i < 4; ++i) bytes_[header_ + i] = static_cast<uint8_t>(cb >> (8 * i));
        open_ = false;
    }
    void Put16(uint16_t v) {
        bytes_.push_back(static_cast<uint8_t>(v));
        bytes_.push_back(static_cast<uint8_t>(v >> 8));
    }
    void Put32(uint32_t v) {
        Put16(static_cast<uint16_t>(v));
        Put16(static_cast<uint16_t>(v >> 16));
    }
    void PutFixed(FIXED f) {
        // The fraction goes first, as FIXED lies in memory; swapped, 1.0 would read back as
        // 1/65536.
        Put16(f.fract);
        Put16(static_cast<uint16_t>(f.value));
    }
    void PutPoint(Pt p) {
        PutFixed(p.x);
        PutFixed(p.y);
    }

    std::vector<uint8_t> bytes_;
    std::size_t header_ = 0;
    bool open_ = false;
};

inline GLYPHMETRICS Metrics(int32_t originX, int32_t originY, int16_t incX, int16_t incY = 0) {
    GLYPHMETRICS m{};
    m.gmptGlyphOrigin.x = originX;
    m.gmptGlyphOrigin.y = originY;
    m.gmCellIncX = incX;
    m.gmCellIncY = incY;
    return m;
}

// Serves fixed glyphs and records every call.
class FakeGlyphSource : public GlyphSource {
public:
    struct Glyph {
        GLYPHMETRICS metrics{};
        std::vector<uint8_t> outline;
    };
    struct Call {
        char32_t code;
        uint32_t bufferSize;
        bool withBuffer;
    };

    void Add(char32_t code, GLYPHMETRICS metrics, std::vector<uint8_t> outline = {}) {
        glyphs_[code] = {metrics, std::move(outline)};
    }
    // The call number (0-based, over all calls) that fails with GDI_ERROR.
    void FailAtCall(int call, std::string message) {
        failAt_ = call;
        failMessage_ = std::move(message);
    }

    uint32_t GetGlyphOutline(char32_t code, GLYPHMETRICS* metrics, uint32_t bufferSize,
                             void* buffer) override {
        calls.push_back({code, bufferSize, buffer != nullptr});
        // This call is already logged, so the first one has number 0, and the initial -1 matches
        // none.
        if (static_cast<int>(calls.size()) - 1 == failAt_) {
            last_ = failMessage_;
            return GDI_ERROR;
        }
        auto it = glyphs_.find(code);
        if (it == glyphs_.end()) {
            last_ = "no glyph";
            return GDI_ERROR;
        }
        if (metrics) *metrics = it->second.metrics;
        const auto size = static_cast<uint32_t>(it->second.outline.size());
        // A size query ends here with the metrics filled in; a glyph without an outline answers 0.
        if (!buffer || bufferSize == 0) return size;
        if (bufferSize < size) {
            last_ = "too small";
            return GDI_ERROR;
        }
        std::copy(it->second.outline.begin(), it->second.outline.end(), static_cast<uint8_t*>(buffer));
        return size;
    }
    std::string LastError() const override { return last_; }

    std::vector<Call> calls;

private:
    std::map<char32_t, Glyph> glyphs_;
    int failAt_ = -1;
    std::string failMessage_;
    std::string last_;
};

}  // namespace tracemill::testing
