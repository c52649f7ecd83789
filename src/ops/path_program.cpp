/*
 * Turns a tool path into program text in one pass over its moves, writing only what changes. The
 * leading rapids at safe height fold into the header's single rapid, and the main loop carries on
 * from the move after them. Position, motion mode and feed carry from move to move, so each line
 * depends on those before it.
 */
#include "ops/path_program.h"

#include <cmath>

#include "platform/numtext.h"

namespace tracemill {

namespace {

std::string Word(char letter, double value) {
    int64_t thousandths = std::llround(value * 1000.0);
    if (thousandths == 0) thousandths = 0;  // no "-0."
    char buffer[48];
    char* end = WriteThousandths(buffer, thousandths);
    std::string word(1, letter);
    word.append(buffer, end);
    // A whole number still needs its point: 2.0 gives 2000 thousandths and is written "2.", while
    // 2.5 stays "2.5".
    if (thousandths % 1000 == 0) word += '.';
    return word;
}

}  // namespace

std::string WriteToolpathProgram(const Toolpath& path, const std::string& progNo) {
    std::string text;
    text.reserve(path.moves.size() * 24 + 128);
    const auto line = [&](const std::string& words) {
        text += words;
        text += '\n';
    };
    line("%");
    line(progNo);
    line("G92X0Y0" + Word('Z', path.safeZ));
    // Where the header's rapid leaves the tool: over the first move, still at the safe height.
    double x = 0.0, y = 0.0, z = path.safeZ;
    std::size_t i = 0;
    while (i < path.moves.size() && path.moves[i].kind == PathMoveKind::Rapid && path.moves[i].z >= z) {
        x = path.moves[i].x;
        y = path.moves[i].y;
        ++i;
    }
    line("G90G17G00" + Word('X', x) + Word('Y', y));
    line("S" + FormatGeneral(path.spindle) + "M03");
    bool coolant = false;
    int modal = 0;  // 0 rapid, 1 feed
    double feed = -1.0;
    for (; i < path.moves.size(); ++i) {
        const PathMove& m = path.moves[i];
        std::string words;
        const int kind = m.kind == PathMoveKind::Rapid ? 0 : 1;
        if (kind != modal) words += kind == 0 ? "G00" : "G01";
        // Both sides are rounded as Word rounds them, so 1.0004 after 1.0 writes nothing, and slow
        // drift still gets its word once the rounded figure changes.
        if (std::llround(m.x * 1000.0) != std::llround(x * 1000.0)) words += Word('X', m.x);
        if (std::llround(m.y * 1000.0) != std::llround(y * 1000.0)) words += Word('Y', m.y);
        if (std::llround(m.z * 1000.0) != std::llround(z * 1000.0)) words += Word('Z', m.z);
        x = m.x;
        y = m.y;
        z = m.z;
        // Skipped before modal is updated, so the next move that is written still carries its G
        // word.
        if (words.empty() || words == "G00" || words == "G01") continue;
        modal = kind;
        if (kind == 1) {
            const double f = m.kind == PathMoveKind::Plunge ? path.plungeFeed : path.feed;
            if (f != feed) {
                words += "F" + FormatGeneral(f);
                feed = f;
            }
        }
        if (!coolant) {
            // Coolant on with the first move down to the work, as the engraving program does.
            words += "M08";
            coolant = true;
        }
        line(words);
    }
    line("M09");
    line("M05");
    line("M30");
    line("%");
    return text;
}

}  // namespace tracemill
