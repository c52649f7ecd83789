// The NC program reader, as the path page and --stats use it on a program the user may have
// edited by hand: both ways of reading (keeping the moves, and handing them over in batches)
// must agree, and nothing it takes may lie beyond what a machine takes.
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "nc/gcode_reader.h"
#include "nc/nc_program.h"
#include "platform/text_lines.h"

using namespace tracemill;
using namespace tracemill::fuzz;

namespace {

bool WithinReach(const ToolPosition& p) {
    return std::fabs(p.x) < kNcCoordinateLimit && std::fabs(p.y) < kNcCoordinateLimit &&
           std::fabs(p.z) < kNcCoordinateLimit;
}

bool SamePosition(const ToolPosition& a, const ToolPosition& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view program(reinterpret_cast<const char*>(data), size);
    const ToolPath path = ReadToolPath(program);

    FUZZ_CHECK((path.errorLine == 0) == path.error.empty(), path.error);
    FUZZ_CHECK(path.errorLine <= CountLines(program), path.error);
    if (!path.error.empty()) FUZZ_CHECK(IsCleanText(path.error), path.error);
    FUZZ_CHECK(WithinReach(path.start), "start beyond reach");
    std::size_t lastLine = 0;
    for (const ToolMove& move : path.moves) {
        FUZZ_CHECK(WithinReach(move.to), "move beyond reach");
        FUZZ_CHECK(move.line > lastLine || move.line == lastLine, "moves out of line order");
        FUZZ_CHECK(path.errorLine == 0 || move.line < path.errorLine, "move from the stopping line");
        if (move.kind == MoveKind::Feed) {
            FUZZ_CHECK(move.feed >= 0.001 && move.feed < kNcCoordinateLimit, "feed out of range");
        } else {
            FUZZ_CHECK(move.feed == 0.0, "rapid move with a feed");
        }
        lastLine = move.line;
    }

    // The batches hand over the same moves, each from where the one before ended.
    std::vector<ToolMove> streamed;
    ToolPosition expectedFrom = path.start;
    bool fromsAgree = true;
    const ToolPath read =
        ReadToolPath(program, [&](const ToolPosition& from, std::span<const ToolMove> moves) {
            fromsAgree = fromsAgree && SamePosition(from, expectedFrom);
            for (const ToolMove& move : moves) streamed.push_back(move);
            if (!moves.empty()) expectedFrom = moves.back().to;
        });
    FUZZ_CHECK(read.moves.empty(), "the streamed path kept its moves");
    FUZZ_CHECK(read.error == path.error && read.errorLine == path.errorLine, read.error);
    FUZZ_CHECK(SamePosition(read.start, path.start), "different start");
    FUZZ_CHECK(fromsAgree, "a batch did not start where the one before ended");
    FUZZ_CHECK(streamed.size() == path.moves.size(), "different number of moves");
    for (std::size_t i = 0; i < streamed.size(); ++i) {
        FUZZ_CHECK(SamePosition(streamed[i].to, path.moves[i].to) &&
                       streamed[i].kind == path.moves[i].kind &&
                       streamed[i].feed == path.moves[i].feed && streamed[i].line == path.moves[i].line,
                   "different move");
    }
    return 0;
}
