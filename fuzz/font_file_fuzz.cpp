// A font file nobody made correctly, through FreeType into the tracer: the outline call over
// FreeType (native records, fallback, emboldening and slanting) and the walk over what it
// returns. The file is handed over as /proc/self/fd/N of an in-memory file.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "platform/glyph_outline.h"
#include "platform/text_lines.h"
#include "trace/tracer.h"

using namespace tracemill;
using namespace tracemill::fuzz;

namespace {

int FontFile() {
    static const int fd = ::memfd_create("font", MFD_CLOEXEC);
    return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const int fd = FontFile();
    if (fd < 0) Fail("memfd_create");
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
        Fail("writing the font");
    const std::string path = "/proc/self/fd/" + std::to_string(fd);

    // The style is taken from the size's low bits, so that emboldening and slanting are walked
    // too without giving up bytes of the font.
    StyleRequest style;
    style.weight = (size & 1) ? 700 : 400;
    style.italic = (size & 2) != 0;
    // A small pixel size: the outlines' shapes are the same at any size, and a small one keeps
    // each run short enough for millions of runs.
    FreeTypeGlyphSource source(FaceRef{path, 0}, 12.0, {}, style);
    TraceOptions options;
    options.mode = static_cast<CurveMode>(1 + (size >> 2) % 4);
    options.divisions = 3;
    options.tolerance = 0.05;
    options.maxTextBytes = std::size_t{1} << 20;
    // Letters of the seed fonts, and a character beyond the BMP that no seed has.
    const TraceResult result = TraceString("Ag8O\xF0\x9F\x98\x80", source, options);
    if (result.status != 0) FUZZ_CHECK(!result.error.empty() && IsCleanText(result.error), result.error);
    FUZZ_CHECK(CountLines(result.text) == result.lineCount, result.text);
    return 0;
}
