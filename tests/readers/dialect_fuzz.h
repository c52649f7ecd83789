// Random lettering and settings for the NC program writer, each program read by its controller's
// reader and by our own: a font, a size down to a pixel or two (tiny arcs), a few characters, a
// curve mode, the coordinates moved far out, and the program's controller, unit, order, centring
// and words (odd program numbers among them). A job is made from a seed and its number alone, so
// a failure found by a long run (bench/nc/dialect_fuzz.cpp) is made again from the two numbers
// it prints.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "nc/dialect.h"
#include "nc/gcode_reader.h"
#include "nc/nc_program.h"
#include "platform/glyph_outline.h"
#include "readers/controller_check.h"
#include "trace/tracer.h"

namespace tracemill::testing {

// The same numbers from the same seed with every standard library (the library's distributions
// are not bound to one sequence): splitmix64.
class FuzzRandom {
public:
    explicit FuzzRandom(uint64_t seed) : state_(seed) {}
    uint64_t Next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    std::size_t Below(std::size_t n) { return static_cast<std::size_t>(Next() % n); }
    template <typename T, std::size_t N>
    const T& Pick(const T (&items)[N]) {
        return items[Below(N)];
    }

private:
    uint64_t state_;
};

struct FuzzJob {
    std::string description;  // what was chosen, to read in a failure
    std::string text;         // the coordinate text; empty when the font could not be opened
    NcOptions options;
};

// Every number of a coordinate text's lines moved by dx (the first of each pair) and dy.
inline std::string ShiftedText(std::string_view text, double dx, double dy) {
    std::string out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string line(text.substr(start, end - start));
        const char* p = line.c_str();
        char* next = nullptr;
        for (int k = 0;; ++k) {
            const double v = std::strtod(p, &next);
            if (next == p) break;
            char number[64];
            std::snprintf(number, sizeof number, "%.4f ", v + (k % 2 == 0 ? dx : dy));
            out += number;
            p = next;
        }
        out += '\n';
        start = end + 1;
    }
    return out;
}

inline FuzzJob MakeFuzzJob(uint64_t seed, uint64_t number) {
    FuzzRandom random(seed * 0x100000001B3ull + number);
    FuzzJob job;
    static const char* const kFonts[] = {"/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf",
                                         "/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf",
                                         "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"};
    static const char* const kCharacters[] = {"東", "京", "彫", "刻", "鶴", "永", "の", "あ",
                                              "ア", "ｱ",  "S",  "a",  "g",  "o",  "&",  "@",
                                              "0",  "8",  "Q",  ".",  "-",  " "};
    static const double kPixels[] = {1, 2, 3, 5, 8, 12, 24, 64, 64, 200};
    static const double kTolerances[] = {0.002, 0.005, 0.01, 0.01, 0.05, 0.3};
    // Far out, and near the largest the program writes in full (and GRBL's eight digits).
    static const double kShifts[] = {0, 0, 0, 1000, -2500.5, 99999, 9999990, -99999000};
    static const char* const kProgramNumbers[] = {
        "O1321", "O1", "O9999", "O12345", "1234567890123456789012345", "ﾃｽﾄ?1", "(x)", "", "%", "O0"};
    static const char* const kZ[] = {"50", "5", "0.5", "999.999", "12345678"};
    static const char* const kFeeds[] = {"900", "1", "0.001", "12000.5", "99999"};
    static const char* const kSpindles[] = {"9000", "0", "24000", "1"};
    static const int32_t kWorkSides[] = {1, 80, 450, 99999, 999999999};
    static const int32_t kOriginsTo[] = {0, -5, 7, 100000, -999999};

    const char* font = random.Pick(kFonts);
    const double pixels = random.Pick(kPixels);
    std::string letters;
    for (std::size_t n = 1 + random.Below(5); n > 0; --n) letters += random.Pick(kCharacters);
    TraceOptions trace;
    trace.pen = false;
    trace.mode = static_cast<CurveMode>(1 + random.Below(5));
    trace.divisions = static_cast<int32_t>(1 + random.Below(12));
    trace.tolerance = random.Pick(kTolerances);
    const double dx = random.Pick(kShifts), dy = random.Pick(kShifts);

    NcOptions& nc = job.options;
    nc.machine = static_cast<NcMachine>(random.Below(kNcDialects.size()));
    nc.units = static_cast<NcUnitChoice>(random.Below(3));
    nc.order = static_cast<NcOrder>(random.Below(2));
    nc.changedOnly = random.Below(2) == 0;
    nc.progNo = random.Pick(kProgramNumbers);
    nc.zMoveDistance = random.Pick(kZ);
    nc.moveSpeed = random.Pick(kFeeds);
    nc.roundSpeed = random.Pick(kSpindles);
    // The original program writes the number as typed, on a line of its own, as it always did:
    // what it writes there is the user's to choose.
    static const char* const kOriginalNumbers[] = {"O1321", "O1", "O9999"};
    // So is its height, the text with a point appended ("0.5." for 0.5, which no controller reads):
    // whole heights only.
    static const char* const kOriginalHeights[] = {"50", "5", "999"};
    if (nc.machine == NcMachine::Parts) {
        nc.progNo = random.Pick(kOriginalNumbers);
        if (nc.units == NcUnitChoice::Machine) nc.zMoveDistance = random.Pick(kOriginalHeights);
    }
    if (random.Below(3) == 0) {
        nc.center = NcCentring{random.Pick(kWorkSides), random.Pick(kWorkSides), random.Pick(kOriginsTo),
                               random.Pick(kOriginsTo)};
    }

    job.description = "seed " + std::to_string(seed) + " job " + std::to_string(number) + ": font " +
                      font + " " + std::to_string(pixels) + " px, text \"" + letters + "\", curve " +
                      std::to_string(static_cast<int>(trace.mode)) + " divisions " +
                      std::to_string(trace.divisions) + " tol " + std::to_string(trace.tolerance) +
                      ", shift " + std::to_string(dx) + " " + std::to_string(dy) + ", machine " +
                      DialectOf(nc.machine).name + " units " +
                      std::to_string(static_cast<int>(nc.units)) + " order " +
                      std::to_string(static_cast<int>(nc.order)) + " changed-only " +
                      std::to_string(nc.changedOnly) + " prog-no \"" + nc.progNo + "\" z " +
                      nc.zMoveDistance + " feed " + nc.moveSpeed + " spindle " + nc.roundSpeed;
    if (nc.center) {
        job.description += " work " + std::to_string(nc.center->workX) + "x" +
                           std::to_string(nc.center->workY) + " origin-to " +
                           std::to_string(nc.center->originToX) + "," +
                           std::to_string(nc.center->originToY);
    }

    if (!std::filesystem::exists(font)) return job;
    FreeTypeGlyphSource source({font, 0}, pixels);
    if (!source.OpenError().empty()) return job;
    const TraceResult traced = TraceString(letters, source, trace);
    if (traced.status != 0) {
        job.description += " (not traced: " + traced.error + ")";
        return job;
    }
    job.text = dx == 0 && dy == 0 ? traced.text : ShiftedText(traced.text, dx, dy);
    return job;
}

// What became of a job: the program refused with a message, or read through by every reader.
struct FuzzOutcome {
    bool refused = false;
    bool arcs = false;  // the program holds arcs
    std::string fault;  // empty when nothing is wrong
};

// rs274Check: LinuxCNC's check script, or empty to leave LinuxCNC's reading out.
inline FuzzOutcome CheckFuzzJob(const FuzzJob& job, const std::string& rs274Check) {
    FuzzOutcome outcome;
    const NcResult program = MakeNcProgramFromText(job.text, job.options);
    if (program.status != 0) {
        outcome.refused = true;
        if (program.error.empty()) outcome.fault = "refused without a message";
        if (!program.text.empty()) outcome.fault = "refused, yet a program was left";
        return outcome;
    }
    const NcDialect& dialect = DialectOf(job.options.machine);
    for (const char* word : {dialect.arcCw, dialect.arcCcw}) {
        if (program.text.find(std::string(word) + dialect.separator + "X") != std::string::npos)
            outcome.arcs = true;
    }
    if (dialect.longestLine > 0) {
        std::size_t start = 0;
        for (std::size_t end; (end = program.text.find('\n', start)) != std::string::npos;
             start = end + 1) {
            if (end - start > static_cast<std::size_t>(dialect.longestLine)) {
                outcome.fault = "a line longer than the controller takes: " +
                                program.text.substr(start, end - start);
                return outcome;
            }
        }
    }
    if (job.options.machine == NcMachine::Grbl) {
        const std::string refusal = GrblRefusal(program.text);
        if (!refusal.empty()) {
            outcome.fault = "GRBL refuses " + refusal;
            return outcome;
        }
    } else if (!rs274Check.empty()) {
        const Verdict verdict = Rs274(rs274Check, program.text);
        if (verdict.status != 0) {
            outcome.fault = "LinuxCNC refuses: " + verdict.output;
            return outcome;
        }
    }
    const ToolPath path = ReadToolPath(program.text);
    if (!path.error.empty()) outcome.fault = "our reader stops: " + path.error;
    return outcome;
}

}  // namespace tracemill::testing
