// A text repeats its letters. Letters whose outlines are the same moved by whole units of the
// operations' integers are worked once and the result moved; these name that sameness.
#pragma once

#include <algorithm>
#include <limits>
#include <string>

#include <clipper.hpp>

namespace tracemill {

// The lower left corner of the box around the paths.
inline ClipperLib::IntPoint CornerOf(const ClipperLib::Paths& paths) {
    ClipperLib::IntPoint corner{std::numeric_limits<ClipperLib::cInt>::max(),
                                std::numeric_limits<ClipperLib::cInt>::max()};
    for (const ClipperLib::Path& path : paths) {
        for (const ClipperLib::IntPoint& q : path) {
            corner.X = std::min(corner.X, q.X);
            corner.Y = std::min(corner.Y, q.Y);
        }
    }
    return corner;
}

// Appends a path, seen from corner, to a key: equal keys, equal shapes.
inline void AppendShapeKey(std::string& key, const ClipperLib::Path& path,
                           const ClipperLib::IntPoint& corner) {
    const std::size_t size = path.size();
    key.append(reinterpret_cast<const char*>(&size), sizeof size);
    for (const ClipperLib::IntPoint& q : path) {
        const ClipperLib::cInt xy[2] = {q.X - corner.X, q.Y - corner.Y};
        key.append(reinterpret_cast<const char*>(xy), sizeof xy);
    }
}

}  // namespace tracemill
