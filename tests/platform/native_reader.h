// Reads native outline buffers back into contours, checking the layout as it goes; for tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/glyph_outline.h"

namespace tracemill::testing {

struct ReadPoint {
    double x;
    double y;
    bool operator==(const ReadPoint&) const = default;
};
struct ReadRecord {
    uint16_t type;
    std::vector<ReadPoint> points;
};
struct ReadContour {
    ReadPoint start;
    std::vector<ReadRecord> records;
};

// The fraction is unsigned even when the value is negative, so it is added to a whole part rounded
// downwards. For example, -0.25 is stored as whole part -1 and fraction 0xC000, giving -1 + 49152
// / 65536.
inline double ReadFixedAt(const uint8_t* p) {
    const uint16_t fract = static_cast<uint16_t>(p[0] | (p[1] << 8));
    const int16_t value = static_cast<int16_t>(p[2] | (p[3] << 8));
    return value + fract / 65536.0;
}

// Empty error when the buffer is a well-formed sequence of contours filling it exactly.
inline std::vector<ReadContour> ReadNative(const std::vector<uint8_t>& buffer, std::string* error) {
    std::vector<ReadContour> contours;
    auto u32 = [&](std::size_t at) {
        return static_cast<uint32_t>(buffer[at] | (buffer[at + 1] << 8) | (buffer[at + 2] << 16) |
                                     (static_cast<uint32_t>(buffer[at + 3]) << 24));
    };
    auto u16 = [&](std::size_t at) { return static_cast<uint16_t>(buffer[at] | (buffer[at + 1] << 8)); };
    auto point = [&](std::size_t at) {
        return ReadPoint{ReadFixedAt(&buffer[at]), ReadFixedAt(&buffer[at + 4])};
    };
    std::size_t pos = 0;
    while (pos < buffer.size()) {
        // With 16 bytes left, the header reads below stay inside the buffer. On an error the comma
        // operator sets the message first and then returns the contours finished so far, without
        // the current one.
        if (buffer.size() - pos < 16) return *error = "short header", contours;
        const uint32_t cb = u32(pos);
        if (u32(pos + 4) != TT_POLYGON_TYPE) return *error = "header type", contours;
        // Comparing with the bytes left avoids adding an unchecked cb to pos. The lower bound also
        // guarantees that pos moves on.
        if (cb < 16 || cb > buffer.size() - pos) return *error = "cb", contours;
        ReadContour c;
        c.start = point(pos + 8);
        std::size_t rec = pos + 16;
        while (rec < pos + cb) {
            if (pos + cb - rec < 4) return *error = "short record", contours;
            ReadRecord r;
            r.type = u16(rec);
            const uint16_t n = u16(rec + 2);
            // The check comes before any point is read. A record without points takes 4 bytes, so
            // the loop still advances.
            if (rec + 4 + 8u * n > pos + cb) return *error = "record beyond cb", contours;
            for (uint16_t i = 0; i < n; ++i) r.points.push_back(point(rec + 4 + 8u * i));
            c.records.push_back(std::move(r));
            rec += 4 + 8u * n;
        }
        contours.push_back(std::move(c));
        pos += cb;
    }
    error->clear();
    return contours;
}

}  // namespace tracemill::testing
