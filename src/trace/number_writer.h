// The two number forms of the coordinate text, written straight into a caller's buffer: the
// tracer writes millions of them and must not allocate per number. The texts are exactly those
// of FormatGeneral and FormatFixed3.
#pragma once

#include <cstddef>

namespace tracemill {

// Room for any number either function writes: the general form stays short, but "0.###" of the
// largest double has 309 digits before the point.
inline constexpr std::size_t kNumberBufferSize = 320;

// Both write at out (at least kNumberBufferSize bytes free), no terminator, and return the end.
char* WriteGeneral(char* out, double value);
char* WriteFixed3(char* out, double value);

}  // namespace tracemill
