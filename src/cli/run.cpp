#include "cli/run.h"

#include <unistd.h>

#include <cmath>
#include <functional>
#include <future>
#include <iostream>

#include "nc/job_figures.h"
#include "output/contour_files.h"
#include "output/raster_image.h"
#include "output/run_stages.h"
#include "output/save_file.h"
#include "platform/file_read.h"
#include "platform/file_write.h"
#include "platform/messages.h"
#include "platform/numtext.h"
#include "platform/text_lines.h"
#include "platform/font_files.h"
#include "settings/job_file.h"
#include "settings/profile_file.h"
#include "settings/stage_inputs.h"
#include "trace/glyph_layout.h"
#include "trace/number_writer.h"

namespace tracemill::cli {
namespace fs = std::filesystem;

void RunNotes::Warn(const std::string& message) const {
    if (kept)
        kept->push_back(message);
    else
        std::cerr << "tracemill: " << message << "\n";
}

void RunNotes::Figures(const std::string& text) const {
    if (text.empty()) return;
    if (kept)
        kept->push_back(text);
    else
        std::cerr << text;
}

std::string ReadWholeFile(const fs::path& path, std::size_t maxBytes) {
    FileReadResult read = ReadFileCapped(path, maxBytes, FileContent::Text);
    switch (read.status) {
    case FileReadResult::Status::Ok: return std::move(read.bytes);
    case FileReadResult::Status::TooLarge:
        throw RunError{Message(Msg::FileTooLarge, path, maxBytes >> 20)};
    case FileReadResult::Status::NotText: throw RunError{Message(Msg::FileNotText, path)};
    case FileReadResult::Status::Missing:
    case FileReadResult::Status::Unreadable: break;
    }
    throw RunError{Message(Msg::FileNotReadable, path)};
}

namespace {

// The program's own file, found as the window finds it; no application object is needed.
fs::path RunningExecutable() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path("tracemill") : self;
}

}  // namespace

ControlValues LoadControlValues(const Options& o) {
    Settings loaded;
    std::optional<ProfileFile> profile;
    if (o.settingsFile) {
        profile = ProfileFile::FromText(ReadWholeFile(*o.settingsFile, kMaxProfileBytes));
    } else if (const auto file = ExistingSettingsFile(RunningExecutable())) {
        profile = ProfileFile::Load(*file);
    }
    if (profile) {
        for (SettingPage page : kSettingPages) ReadPage(*profile, page, loaded);
    }
    ControlValues controls(loaded);
    for (const SettingChange& change : o.settingChanges) change.ApplyTo(controls);
    return controls;
}

namespace {

// The files of one run go into place together, once every one of them is complete: a failure
// on the way leaves every old file as it was (standard output and devices are written at once).
void PutInPlace(FileWriteBatch& batch) {
    if (!batch.Commit()) throw RunError{FileCreateMessage(batch.failedTarget(), batch.error())};
}

void WriteOutput(const std::string& target, std::string_view bytes) {
    if (target == "-") {
        std::cout.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        std::cout.flush();
        if (!std::cout) throw RunError{Message(Msg::StdoutNotWritable)};
        return;
    }
    WriteFileAtomically(target, bytes);
}

// A text page's content with CR LF line ends, written in pieces as it is converted: a second
// whole copy of a text of a million lines is not needed.
void WriteTextOutput(const std::string& target, std::string_view pageText) {
    if (target != "-") {
        WriteTextFile(target, pageText);
        return;
    }
    ForEachCrLfPiece(pageText, [](std::string_view piece) {
        std::cout.write(piece.data(), static_cast<std::streamsize>(piece.size()));
        return static_cast<bool>(std::cout);
    });
    std::cout.flush();
    if (!std::cout) throw RunError{Message(Msg::StdoutNotWritable)};
}

// What the figures and the work-area check of the program made have to say, as the path page
// tells them: the problem (an unreadable line, or lettering beyond the work area) and, with
// --stats, the figures.
struct JobCheck {
    std::string problem;
    std::string figures;
};

// Starts the check. With the figures taken while the program was written it is only told;
// otherwise it reads the program, on a second core while the texts are written. Under --strict
// it waits to be told, before anything is written. A rapid rate the figures cannot use is
// refused here, before anything is written either way.
std::future<JobCheck> StartJobCheck(const Options& o, const LiveValues& live, std::string_view program,
                                    const std::optional<WrittenProgramFigures>& written,
                                    const OperationFigures& operation, const std::string& traceFigures) {
    const int32_t workX = live.Integer(SettingOf(&Settings::FontWorkX));
    const int32_t workY = live.Integer(SettingOf(&Settings::FontWorkY));
    const std::optional<int32_t> rapidRate = ReadRapidRate(live);
    if (o.stats && !rapidRate) throw RunError{Message(Msg::RapidRateNotPositive)};
    const bool stats = o.stats;
    const bool statsToFile = o.statsOut.has_value();
    const auto check = [=, rate = rapidRate.value_or(kDefaultRapidRate)] {
        const JobReport report = written ? ReportWrittenJob(*written, rate, workX, workY)
                                         : ReportJob(program, rate, workX, workY, KeepMoves::No);
        JobCheck result;
        // A tool of its own width reaches its radius beyond its centre's path.
        const std::string warning =
            operation.used
                ? WorkAreaWarning(CheckSweptWorkArea(report.figures, operation.toolRadius, workX, workY))
                : report.warning;
        result.problem = report.error.empty() ? warning : report.error;
        if (!stats) return result;
        // The line that stopped the reading is told once on standard error; a figures file
        // gets it in place of the figures.
        if (!report.error.empty()) {
            if (statsToFile) result.figures = report.error + '\n';
            return result;
        }
        result.figures = report.figuresText + '\n';
        if (operation.used) result.figures += FormatOperationFigures(operation) + '\n';
        if (report.error.empty() && !report.boxText.empty()) result.figures += report.boxText + '\n';
        if (!traceFigures.empty()) result.figures += traceFigures + '\n';
        return result;
    };
    return std::async(o.strict || written ? std::launch::deferred : std::launch::async, check);
}

// Lettering beyond the work area is warned, and with --strict it ends the run as an error. The
// figures go to standard error at once, or are returned for their file.
std::string TellJobCheck(const Options& o, std::future<JobCheck>& pending, const RunNotes& notes) {
    JobCheck check = pending.get();
    if (!check.problem.empty()) {
        if (o.strict) throw RunError{check.problem};
        notes.Warn(check.problem);
    }
    if (!o.statsOut) {
        notes.Figures(check.figures);
        return {};
    }
    return std::move(check.figures);
}

// The texts written with the check of the program beside them; returns the figures for their
// file. Under --strict the check's verdict comes first, since it decides whether anything is
// written at all.
std::string WriteTextsBesideCheck(const Options& o, const LiveValues& live, const NcResult& program,
                                  const OperationFigures& operation, const RunNotes& notes,
                                  const std::function<void()>& writeTexts,
                                  const std::string& traceFigures = {}) {
    // What the tool cannot reach is told whatever else happens.
    for (const std::string& note : operation.notes) notes.Warn(note);
    std::future<JobCheck> check =
        StartJobCheck(o, live, program.text, program.figures, operation, traceFigures);
    if (o.strict) {
        std::string figures = TellJobCheck(o, check, notes);
        writeTexts();
        return figures;
    }
    writeTexts();
    return TellJobCheck(o, check, notes);
}

// The traced contours as drawings, read from the coordinate text as the NC stage reads it.
void WriteDrawings(const Options& o, const LiveValues& live, std::string_view coordinates) {
    if (!o.dxfOut && !o.svgOut) return;
    // Placed as the program cuts them, so that the drawing shows what is milled where.
    const ContourReadResult read = ReadDrawingContours(coordinates, ReadNcOptions(live).center);
    if (!read.error.empty()) throw RunError{read.error};
    if (o.dxfOut) WriteDxfFile(*o.dxfOut, read.contours);
    if (o.svgOut) {
        WriteSvgFile(*o.svgOut, read.contours, live.Integer(SettingOf(&Settings::FontWorkX)),
                     live.Integer(SettingOf(&Settings::FontWorkY)));
    }
}

// "ﾃﾞｰﾀ作成中... 42%" on standard error, rewritten in place and wiped at the end; only when
// asked for and someone watches (standard error a terminal).
class ProgressLine {
public:
    explicit ProgressLine(bool asked) : shown_(asked && ::isatty(STDERR_FILENO) == 1) {}
    ~ProgressLine() {
        if (drawn_) std::fputs("\r\033[K", stderr);
    }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    Progress Function() {
        if (!shown_) return {};
        return [this](uint64_t done, uint64_t total) {
            const int percent =
                total == 0 ? 100 : static_cast<int>(std::min<uint64_t>(done, total) * 100 / total);
            if (percent != last_) {
                last_ = percent;
                drawn_ = true;
                std::fprintf(stderr, "\r%s", Message(Msg::ProgressPercent, percent).c_str());
                std::fflush(stderr);
            }
            return true;
        };
    }

private:
    bool shown_;
    bool drawn_ = false;
    int last_ = -1;
};

}  // namespace

// The NC program from a coordinate text: no font, no image, no toolkit.
void RunNcFrom(const Options& o) {
    StageClock clock(o.verbose);
    const ControlValues controls = LoadControlValues(o);
    clock.Lap("settings", "");
    // The tracer's limit on the text it makes is also the most that is read back.
    const std::string coordinates = ReadWholeFile(*o.ncFrom, TraceOptions().maxTextBytes);
    NcResult result;
    OperationFigures operation;
    {
        ProgressLine progress(o.progress);
        NcOptions nc = ReadNcOptions(controls);
        nc.takeFigures = true;
        result = MakeOperationProgram(coordinates, nc, ReadOperationOptions(controls), operation,
                                      progress.Function());
    }
    if (result.status != 0) throw RunError{result.error};
    clock.Lap("nc", std::to_string(result.lineCount) + " lines");
    FileWriteBatch batch;
    const std::string figures = WriteTextsBesideCheck(o, controls, result, operation, {}, [&] {
        if (o.ncOut) WriteTextOutput(*o.ncOut, result.text);
    });
    WriteDrawings(o, controls, coordinates);
    if (o.statsOut) WriteOutput(*o.statsOut, figures);
    PutInPlace(batch);
}

std::string FontSetup::Shown() const {
    std::string family = request.family;
    if (family.empty() && file) family = FontFileFamily(file->file, file->index).value_or(file->file);
    return family + " " + FormatGeneral(request.pixelSize) + " px";
}

FontSetup SetUpFont(const Options& o, const LiveValues& live) {
    FontSetup setup;
    std::error_code ec;
    // A job's font that is not there: the --font given stands in for it, or the run stops.
    const bool jobFileMissing = o.fontFile && o.fontFileFromJob && !fs::is_regular_file(*o.fontFile, ec);
    if (jobFileMissing && !o.family)
        throw RunError{Message(Msg::JobFontMissing, fs::path(*o.jobFile), *o.fontFile)};
    if (o.fontFile && !jobFileMissing) {
        if (!fs::is_regular_file(*o.fontFile, ec))
            throw RunError{Message(Msg::FontFileNotOpened, fs::path(*o.fontFile))};
        if (IsHersheyFontFile(*o.fontFile)) {
            // A single-stroke font is not fontconfig's: only its size is taken from the request.
            setup.request.family = kWindowFontFamily;
            setup.file = FaceRef{*o.fontFile, 0};
        } else {
            // The family stays unnamed: the glyph source asks for it only when it needs a
            // fallback for a character the file lacks.
            if (!FontFileHasFace(*o.fontFile))
                throw RunError{Message(Msg::FontFileNotOpened, fs::path(*o.fontFile))};
            setup.file = FaceRef{*o.fontFile, o.faceIndex};
        }
    } else if (o.jobFamily && !o.familyAfterJob) {
        FontRequest asked;
        asked.family = *o.jobFamily;
        const std::optional<FontMatch> match = MatchFont(asked);
        if (match && match->exact)
            setup.request.family = *o.jobFamily;
        else if (o.family)
            setup.request.family = *o.family;
        else
            throw RunError{Message(Msg::JobFontMissing, fs::path(*o.jobFile), *o.jobFamily)};
    } else {
        setup.request.family = o.family.value_or(kWindowFontFamily);
    }
    // A regular face of the family, as the window asks for before a style is chosen.
    setup.request.pixelSize = o.points ? *o.points * 96.0 / 72.0
                                       : static_cast<double>(o.pixelSize.value_or(kWindowFontPixels));
    // A height of the lettering rules over the font's size, as in the window.
    if (ReadLetteringHeight(live)) setup.request.pixelSize = kHeightModePixelSize;
    return setup;
}

// Within a tolerance, how close the traced path keeps to the font's curves, as the txt page
// tells it.
std::string TraceFigures(const LiveValues& live, const TraceResult& trace) {
    if (!WithinTolerance(ReadCurveMode(live))) return {};
    char number[kNumberBufferSize];
    const double shown = std::round(trace.maxDeviation * 1e6) / 1e6;
    return Message(Msg::CurveDeviation, std::string(number, WriteGeneral(number, shown)));
}

void MakeAndWrite(const Options& o, const std::string& text, Color textColor, GlyphSource& glyphs,
                  const LiveValues& controls, StageClock& clock, const Progress& progress,
                  const RunNotes& notes, const std::function<void(const TraceSize&)>& beforeTexts) {
    RunResults results;
    // Images only for the files that take them: a work area of metres would make two images of
    // hundreds of megabytes that nobody sees.
    const StageRequests requests{.font = o.fontBmpOut.has_value(),
                                 .outline = o.outlineBmpOut.has_value(),
                                 .programFigures = true};
    const std::string error =
        RunStages(text, textColor, glyphs, controls, results, progress, requests, beforeTexts);
    if (!error.empty()) throw RunError{error};
    // Before anything is written: under --strict a lacking character ends the run.
    if (!results.missing.empty()) {
        const std::string missing = Message(Msg::GlyphsMissing, NameCharacters(results.missing));
        if (o.strict) throw RunError{missing};
        notes.Warn(missing);
    }
    clock.Lap("stages", std::to_string(results.trace.lineCount) + " coordinate lines, " +
                            std::to_string(results.nc.lineCount) + " program lines");
    // Everything is made before anything is written, so a failing stage leaves no files.
    FileWriteBatch batch;
    const std::string figures = WriteTextsBesideCheck(
        o, controls, results.nc, results.operation, notes,
        [&] {
            if (o.txtOut) WriteTextOutput(*o.txtOut, results.trace.text);
            if (o.ncOut) WriteTextOutput(*o.ncOut, results.nc.text);
        },
        TraceFigures(controls, results.trace));
    auto writeBmp = [](const std::string& target, const RgbImage& image) {
        const std::string bytes = BmpBytes(image);
        if (bytes.empty()) throw FileCreateError(target);
        WriteOutput(target, bytes);
    };
    if (o.fontBmpOut) writeBmp(*o.fontBmpOut, results.fontImage);
    if (o.outlineBmpOut) writeBmp(*o.outlineBmpOut, results.outlineImage);
    WriteDrawings(o, controls, results.trace.text);
    if (o.statsOut) WriteOutput(*o.statsOut, figures);
    PutInPlace(batch);
    clock.Lap("write", "");
}

namespace {

// The job of a text run: its lettering, its font as given, and the settings as the run used them.
Job JobOfRun(const Options& o, const FontSetup& setup) {
    Job job;
    job.text = *o.text;
    if (o.fontFile) {
        job.fontFile = fs::absolute(*o.fontFile).string();
        job.faceIndex = o.faceIndex;
    } else {
        job.family = setup.request.family;
    }
    if (o.points)
        job.points = *o.points;
    else
        job.pixelSize = o.pixelSize.value_or(kWindowFontPixels);
    job.color = o.textColor;
    return job;
}

}  // namespace

void RunText(const Options& o) {
    StageClock clock(o.verbose);
    const ControlValues controls = LoadControlValues(o);
    clock.Lap("settings", "");

    if (o.text->empty()) throw RunError{Message(Msg::NoString)};

    const FontSetup setup = SetUpFont(o, controls);
    const std::unique_ptr<GlyphSource> glyphs = setup.OpenGlyphs();
    clock.Lap("font", clock.Verbose() ? setup.Shown() : std::string());

    {
        ProgressLine progress(o.progress);
        MakeAndWrite(o, *o.text, o.textColor.value_or(kTextColor), *glyphs, controls, clock,
                     progress.Function());
    }
    if (o.saveJob) WriteOutput(*o.saveJob, JobFileText(JobOfRun(o, setup), controls));
}

}  // namespace tracemill::cli
