#include "nc/job_figures.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "platform/messages.h"
#include "platform/numtext.h"

namespace tracemill {

namespace {

// The figures are sums of lengths and times that the reader keeps finite and never negative;
// a value outside that (a caller's own figures) is shown as this rather than cast.
constexpr const char* kNoFigure = "-";

bool Showable(double value) { return std::isfinite(value) && value >= 0.0; }

// A whole number of a rounded figure, also beyond the range of the integer types.
std::string WholeText(double value) {
    if (!Showable(value)) return kNoFigure;
    if (value < 9e15) return std::to_string(static_cast<int64_t>(value));
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 0);
    return std::string(buffer, result.ptr);
}

// One decimal, a half away from zero (the figures are never negative).
std::string OneDecimal(double value) {
    if (!Showable(value) || !Showable(value * 10.0)) return kNoFigure;
    const double tenths = std::round(value * 10.0);
    const double whole = std::floor(tenths / 10.0);
    const int digit = static_cast<int>(std::clamp(tenths - whole * 10.0, 0.0, 9.0));
    return WholeText(whole) + "." + static_cast<char>('0' + digit);
}

std::string ExcessAmount(double amount) {
    const std::string text = FormatFixed3(amount);
    return text == "0" ? "0.001" : text;
}

}  // namespace

void JobFiguresSum::Add(const ToolPosition& start, std::span<const ToolMove> moves) {
    ToolPosition from = start;
    for (const ToolMove& move : moves) {
        AddMove(from, move);
        from = move.to;
    }
}

JobFigures JobFiguresSum::Figures(double rapidRate) const {
    // Callers refuse a rate below 1 with their message; one that gets here anyway is not
    // divided by.
    const double rate = std::isfinite(rapidRate) && rapidRate >= 1.0 ? rapidRate : kDefaultRapidRate;
    JobFigures figures = figures_;
    figures.minutes = feedMinutes_ + figures.rapidLength / rate;
    return figures;
}

JobFigures ComputeJobFigures(const ToolPath& path, double rapidRate) {
    JobFiguresSum sum;
    sum.Add(path.start, path.moves);
    return sum.Figures(rapidRate);
}

std::string FormatJobFigures(const JobFigures& figures) {
    if (!Showable(figures.minutes * 60.0)) {
        return Message(Msg::JobFigures, OneDecimal(figures.cuttingLength),
                       OneDecimal(figures.rapidLength), figures.plunges, kNoFigure);
    }
    const double seconds = std::floor(figures.minutes * 60.0 + 0.5);
    const double minutes = std::floor(seconds / 60.0);
    const double rest = seconds - minutes * 60.0;
    // From an hour on, hours: "451分22秒" has to be worked out before it means anything.
    const double hours = std::floor(minutes / 60.0);
    const std::string time = hours > 0 ? Message(Msg::TimeHours, WholeText(hours),
                                                 WholeText(minutes - hours * 60.0), WholeText(rest))
                                       : Message(Msg::TimeMinutes, WholeText(minutes), WholeText(rest));
    return Message(Msg::JobFigures, OneDecimal(figures.cuttingLength), OneDecimal(figures.rapidLength),
                   figures.plunges, time);
}

std::string FormatLetteringBox(const JobFigures& figures) {
    if (!figures.lettering) return {};
    const JobBox& b = *figures.lettering;
    return Message(Msg::LetteringExtent, FormatGeneral(b.minX), FormatGeneral(b.maxX),
                   FormatGeneral(b.minY), FormatGeneral(b.maxY));
}

WorkAreaExcess CheckWorkArea(const JobFigures& figures, double workX, double workY) {
    WorkAreaExcess excess;
    if (!figures.lettering) return excess;
    const JobBox& b = *figures.lettering;
    excess.left = std::max(0.0, 0.0 - b.minX);
    excess.right = std::max(0.0, b.maxX - workX);
    excess.bottom = std::max(0.0, 0.0 - b.minY);
    excess.top = std::max(0.0, b.maxY - workY);
    return excess;
}

std::string WorkAreaWarning(const WorkAreaExcess& excess) {
    if (!excess.any()) return {};
    std::string parts;
    auto add = [&](double amount, const char* side) {
        if (!(amount > 0)) return;
        if (!parts.empty()) parts += " / ";
        parts += side;
        parts += ExcessAmount(amount);
    };
    add(excess.left, "X-");
    add(excess.right, "X+");
    add(excess.bottom, "Y-");
    add(excess.top, "Y+");
    return Message(Msg::WorkAreaExceeded, parts);
}

namespace {

// The texts of a report whose figures and error are in place.
void TellReport(JobReport& report, double workX, double workY) {
    report.figuresText = FormatJobFigures(report.figures);
    report.boxText = FormatLetteringBox(report.figures);
    // Half a program says nothing about where the whole one cuts.
    if (report.error.empty()) {
        report.excess = CheckWorkArea(report.figures, workX, workY);
        report.warning = WorkAreaWarning(report.excess);
    }
}

}  // namespace

JobReport ReportJob(std::string_view programText, double rapidRate, double workX, double workY,
                    KeepMoves keep) {
    JobReport report;
    if (keep == KeepMoves::Yes) {
        report.path = ReadToolPath(programText);
        report.figures = ComputeJobFigures(report.path, rapidRate);
    } else {
        JobFiguresSum sum;
        report.path = ReadToolPath(
            programText,
            [&sum](const ToolPosition& from, std::span<const ToolMove> moves) { sum.Add(from, moves); });
        report.figures = sum.Figures(rapidRate);
    }
    report.error = report.path.error;
    TellReport(report, workX, workY);
    return report;
}

JobReport ReportWrittenJob(const WrittenProgramFigures& written, double rapidRate, double workX,
                           double workY) {
    JobReport report;
    report.path.errorLine = written.errorLine;
    report.path.error = written.error;
    report.figures = written.sum.Figures(rapidRate);
    report.error = written.error;
    TellReport(report, workX, workY);
    return report;
}

std::string JobReport::StatusLine() const {
    if (!error.empty()) return error;
    if (warning.empty()) return figuresText;
    return figuresText + "  " + warning;
}

}  // namespace tracemill
