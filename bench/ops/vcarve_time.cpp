// V-carving and centreline engraving of the 1,000-character mixed string at IPAGothic 64 px with
// a 60° V bit, as the program makes them: lay out the lettering, trace it (curves within 0.01),
// make the tool path and write the program (V-carve at most 2 deep, centreline 0.2), warm (the
// font opened and its glyphs loaded once before); the files are not written. Each operation runs in a
// process of its own so that its peak memory is its own. Prints minimum and median processor and wall
// time over the runs, the peak resident memory and the load average before and after.
//   build/bench/tracemill_vcarve_time [RUNS]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ops/operation_program.h"
#include "platform/font_files.h"
#include "platform/large_buffer.h"
#include "trace/glyph_layout.h"
#include "trace/tracer.h"

namespace tracemill {
namespace {

double ProcessSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string LoadAverage() {
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) != 3) return "?";
    char text[64];
    std::snprintf(text, sizeof text, "%.2f %.2f %.2f", load[0], load[1], load[2]);
    return text;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

int Run(const char* op, int runs) {
    KeepFreedMemoryForReuse();
    std::ifstream in(std::string(TRACEMILL_BENCH_DATA) + "/mixed1000.txt", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    FontRequest request;
    request.family = "IPAGothic";
    request.pixelSize = 64;
    std::string error;
    std::unique_ptr<GlyphSource> source = OpenGlyphSource(request, true, &error);
    if (!source) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const bool vcarve = std::string(op) == "vcarve";
    OperationOptions operation;
    operation.operation = vcarve ? Operation::VCarve : Operation::Centreline;
    operation.tool.kind = ToolKind::Vee;
    operation.tool.angle = 60;
    operation.depth = vcarve ? 2.0 : 0.2;
    operation.arcTolerance = 0.01;
    TraceOptions trace;
    trace.mode = CurveMode::Tolerance;
    trace.tolerance = 0.01;
    std::size_t lines = 0;
    auto once = [&] {
        const GlyphLayout layout = LayOutText(text, *source);
        const TraceResult traced = TraceLayout(layout, trace);
        OperationFigures figures;
        const NcResult program = MakeOperationProgram(traced.text, NcOptions{}, operation, figures);
        if (program.status != 0) std::fprintf(stderr, "%s\n", program.error.c_str());
        lines = program.lineCount;
    };
    once();  // glyphs loaded, memory touched
    std::vector<double> cpu, wall;
    for (int i = 0; i < runs; ++i) {
        const double c0 = ProcessSeconds(), w0 = WallSeconds();
        once();
        cpu.push_back(ProcessSeconds() - c0);
        wall.push_back(WallSeconds() - w0);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf(
        "%-10s runs %d  lines %zu  processor min %.3f s median %.3f s  wall min %.3f s median %.3f s  "
        "peak %.0f MB\n",
        op, runs, lines, *std::min_element(cpu.begin(), cpu.end()), Median(cpu),
        *std::min_element(wall.begin(), wall.end()), Median(wall), usage.ru_maxrss / 1024.0);
    return 0;
}

}  // namespace
}  // namespace tracemill

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    std::printf("mixed1000.txt, IPAGothic 64 px, 60 degree V bit; load average before: %s\n",
                tracemill::LoadAverage().c_str());
    int status = 0;
    for (const char* op : {"vcarve", "centreline"}) {
        std::fflush(stdout);
        const pid_t child = fork();
        if (child == 0) {
            const int code = tracemill::Run(op, runs);
            std::fflush(stdout);
            _exit(code);
        }
        int childStatus = 0;
        waitpid(child, &childStatus, 0);
        if (!WIFEXITED(childStatus) || WEXITSTATUS(childStatus) != 0) status = 1;
    }
    std::printf("load average after: %s\n", tracemill::LoadAverage().c_str());
    return status;
}
