// The walk over native outline records (polygon headers, line and spline records) as the
// outline call returns them, on buffers nobody made correctly: every header and record length,
// type and point count may be wrong. The first four bytes pick the curve mode, the division
// count or tolerance, the outline image's width and the origin.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_check.h"
#include "platform/text_lines.h"
#include "trace/number_writer.h"
#include "trace/tracer.h"

using namespace tracemill;
using namespace tracemill::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    TraceOptions options;
    options.mode = static_cast<CurveMode>(1 + data[0] % 4);
    options.divisions = 1 + data[1] % 16;
    // From a chord that may cross the glyph to ones far below a pixel, where a curve needs more
    // steps than any text may hold.
    static constexpr double kTolerances[] = {0.01, 0.5, 3.0, 1e-4, 1e-9, 1e-300, 1e300, 0.05};
    options.tolerance = kTolerances[(data[1] >> 4) & 7];
    options.imageHeight = 150;
    // With a width, pen steps outside the image are left out; without, every one is kept.
    options.imageWidth = (data[0] & 4) ? 300 : 0;
    options.lineWidth = 1 + ((data[0] >> 3) & 7);
    // A limit low enough that a fuzzed buffer cannot make the run slow (a tiny tolerance asks for
    // texts of any size), high enough for real glyphs.
    options.maxTextBytes = std::size_t{64} << 10;
    static constexpr int32_t kOrigins[] = {0,      12, -40, 32767, -32768, 2147483647, -2147483647 - 1,
                                           1000000};
    const int32_t originX = kOrigins[data[2] & 7];
    const int32_t originY = kOrigins[(data[2] >> 3) & 7];

    // The buffer is copied so that its alignment is that of a real outline buffer and the
    // sanitizer sees reads past its end.
    std::vector<uint8_t> buffer(data + 4, data + size);
    TraceResult result;
    const bool ok = TraceOutlineBuffer(buffer.data(), buffer.size(), originX, originY, options, result);
    FUZZ_CHECK(ok == (result.status == 0), result.error);
    if (!ok) FUZZ_CHECK(!result.error.empty() && IsCleanText(result.error), result.error);
    FUZZ_CHECK(result.text.empty() || result.text.back() == '\n', result.text);
    FUZZ_CHECK(CountLines(result.text) == result.lineCount, result.text);
    // At most one line beyond the limit, whatever the estimate made of the text: the run stops
    // at the line that crosses it (or a contour's closing line and its empty line do).
    FUZZ_CHECK(result.text.size() <= options.maxTextBytes + 2 * kNumberBufferSize + 5,
               "beyond the limit");
    return 0;
}
