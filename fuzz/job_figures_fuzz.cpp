// The job figures and the work-area check of a program the user may have edited by hand, with
// the rapid rate and the work area a settings file may hold (the first two bytes pick them):
// whatever the program says, the figures are numbers that read as such, never "inf" or "nan",
// and the report that keeps no moves tells the same as the one that does.
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "nc/job_figures.h"

using namespace tracemill;
using namespace tracemill::fuzz;

namespace {

// The figures text: digits, one point per length, and the fixed words between them.
bool PlainFigures(const std::string& text) {
    if (text.rfind("切削長 ", 0) != 0) return false;
    if (text.find("inf") != std::string::npos || text.find("nan") != std::string::npos) return false;
    // "-" stands for a figure that could not be shown; a program read cannot give one.
    if (text.find(" -") != std::string::npos) return false;
    return text.size() < 200;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    static constexpr double kRates[] = {5000, 1, 3000, 2147483647, 0, -1, 0.5, NAN};
    static constexpr double kWork[] = {450, 150, 0, -1, 2147483647, -2147483648.0, 1, 999999999};
    const double rate = kRates[data[0] & 7];
    const double workX = kWork[(data[0] >> 3) & 7];
    const double workY = kWork[data[1] & 7];
    const std::string_view program(reinterpret_cast<const char*>(data) + 2, size - 2);

    const JobReport kept = ReportJob(program, rate, workX, workY, KeepMoves::Yes);
    const JobReport summed = ReportJob(program, rate, workX, workY, KeepMoves::No);
    const JobFigures& f = kept.figures;
    FUZZ_CHECK(std::isfinite(f.cuttingLength) && f.cuttingLength >= 0, kept.figuresText);
    FUZZ_CHECK(std::isfinite(f.rapidLength) && f.rapidLength >= 0, kept.figuresText);
    FUZZ_CHECK(std::isfinite(f.minutes) && f.minutes >= 0, kept.figuresText);
    FUZZ_CHECK(PlainFigures(kept.figuresText), kept.figuresText);
    FUZZ_CHECK(IsCleanText(kept.StatusLine()), kept.StatusLine());
    FUZZ_CHECK(
        kept.boxText.find("inf") == std::string::npos && kept.boxText.find("nan") == std::string::npos,
        kept.boxText);
    FUZZ_CHECK(
        kept.warning.find("inf") == std::string::npos && kept.warning.find("nan") == std::string::npos,
        kept.warning);
    if (f.lettering) {
        FUZZ_CHECK(f.lettering->minX <= f.lettering->maxX && f.lettering->minY <= f.lettering->maxY,
                   kept.boxText);
    }
    // The same moves summed in batches: the same texts, to the digit.
    FUZZ_CHECK(summed.figuresText == kept.figuresText, summed.figuresText + " / " + kept.figuresText);
    FUZZ_CHECK(summed.boxText == kept.boxText, summed.boxText);
    FUZZ_CHECK(summed.warning == kept.warning, summed.warning);
    FUZZ_CHECK(summed.StatusLine() == kept.StatusLine(), summed.StatusLine());
    FUZZ_CHECK(summed.path.moves.empty(), "the summed report kept its moves");
    return 0;
}
