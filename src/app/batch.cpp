#include "app/batch.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPalette>
#include <QtGlobal>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <future>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <new>
#include <string_view>

#include "app/render.h"
#include "app/startup.h"
#include "nc/job_figures.h"
#include "output/contour_files.h"
#include "output/save_file.h"
#include "output/series.h"
#include "platform/file_read.h"
#include "platform/font_files.h"
#include "platform/messages.h"
#include "platform/numtext.h"
#include "platform/text_lines.h"
#include "platform/version.h"
#include "settings/colors.h"
#include "settings/profile_file.h"
#include "settings/setting_options.h"
#include "settings/stage_inputs.h"
#include "trace/lettering_text.h"

namespace tracemill {
namespace fs = std::filesystem;

namespace {

constexpr char kHelp[] =
    "ｳｨﾝﾄﾞｳを開かずに「ﾃﾞｰﾀ作成」を行います: 文字列を描き、輪郭を座標ﾃｷｽﾄにし、\n"
    "ｱｳﾄﾗｲﾝ画像を描いて NC加工ﾌﾟﾛｸﾞﾗﾑを作ります。\n"
    "\n"
    "ﾌｫﾝﾄ:\n"
    "  --font 名前            fontconfig の呼ぶﾌｫﾝﾄ名 (既定 IPAPGothic)\n"
    "  --font-file ﾊﾟｽ        名前の代わりにﾌｫﾝﾄﾌｧｲﾙ; ｺﾚｸｼｮﾝには --face-index N\n"
    "  --size PX              大きさ (ﾋﾟｸｾﾙ、既定 12)\n"
    "  --points PT            大きさ (ﾎﾟｲﾝﾄ; ﾋﾟｸｾﾙ = PT * 96 / 72)\n"
    "設定:\n"
    "  --settings ﾌｧｲﾙ        設定を読む INI ﾌｧｲﾙ (読むだけで書き込みません);\n"
    "                         既定はこのﾌﾟﾛｸﾞﾗﾑの設定ﾌｧｲﾙ、無ければ既定値\n"
    "  --curve 2point|3point|spline|tolerance  --div N  --tol X (許容誤差 既定 0.01)\n"
    "  --vertical             縦書き (上から下へ)\n"
    "  --output-pos all|diff   --center on|off   --work 幅x高さ   --origin-to X,Y\n"
    "  --prog-no ﾃｷｽﾄ   --z ﾃｷｽﾄ   --feed ﾃｷｽﾄ   --spindle ﾃｷｽﾄ\n"
    "  --rapid N              推定時間に使う早送り速度 (毎分、既定 5000)\n"
    "  --bg-color C (両方の画像)   --font-bg-color C   --outline-bg-color C\n"
    "  --line-color C   --line-width N      (C: 0xBBGGRR か Red などの色名)\n"
    "出力 (1つ以上; '-' はﾃｷｽﾄを標準出力へ):\n"
    "  --txt ﾌｧｲﾙ   --nc ﾌｧｲﾙ   --font-bmp ﾌｧｲﾙ   --outline-bmp ﾌｧｲﾙ\n"
    "  --dxf ﾌｧｲﾙ   --svg ﾌｧｲﾙ   輪郭の図面 (CAD、ﾚｰｻﾞｰｶｯﾀｰ)\n"
    "NCﾌﾟﾛｸﾞﾗﾑの検査 (ﾜｰｸ領域をはみ出す文字はいつも標準ｴﾗｰに警告):\n"
    "  --stats [ﾌｧｲﾙ]         切削長、早送り長、ﾌﾟﾗﾝｼﾞ数、推定時間と切削範囲を\n"
    "                         標準ｴﾗｰかﾌｧｲﾙへ\n"
    "  --strict               ﾜｰｸ領域をはみ出せばｴﾗｰ: 終了ｺｰﾄﾞ 1、何も書きません\n"
    "連続実行 (UTF-8 の一覧の1行ごとに1回; 空行は飛ばします):\n"
    "  --text-file 一覧       --text の代わり; 出力名には {n} (0で桁を揃えた行番号)か\n"
    "                         {text} (ﾌｧｲﾙ名に使えるようにした行) を含めます\n"
    "  --jobs N               同時に処理する行数 (既定 CPU のｺｱ数)\n"
    "その他:\n"
    "  --verbose              段階ごとの時間と件数を標準ｴﾗｰへ\n"
    "  --progress             端末なら進み具合を標準ｴﾗｰへ\n"
    "\n"
    "終了ｺｰﾄﾞ: 0 完了、1 ｴﾗｰ (書きかけのﾌｧｲﾙは残しません)、2 使い方の誤り\n";

struct UsageError {
    std::string option;  // the option the message is about; empty for the whole command
    std::string message;
};
struct RunError {
    std::string message;
};

struct Options {
    std::optional<std::string> text;
    std::optional<std::string> textFile;
    unsigned jobs = 0;  // 0: as many as the machine has cores
    std::optional<std::string> ncFrom;
    std::optional<std::string> family;
    std::optional<std::string> fontFile;
    int faceIndex = 0;
    std::optional<int> pixelSize;
    std::optional<double> points;
    std::optional<std::string> settingsFile;
    std::vector<SettingChange> settingChanges;  // in the order given
    std::optional<std::string> txtOut, ncOut, fontBmpOut, outlineBmpOut, dxfOut, svgOut;
    bool stats = false;
    std::optional<std::string> statsOut;  // standard error when not given
    bool strict = false;
    bool progress = false;
    bool verbose = false;
    bool help = false;
    bool version = false;
};

// Every file the command writes, by its option: a series run makes each line's names from these.
template <class O>
auto OutputTargets(O& o) {
    return std::array{
        std::pair{"--txt", &o.txtOut},          std::pair{"--nc", &o.ncOut},
        std::pair{"--font-bmp", &o.fontBmpOut}, std::pair{"--outline-bmp", &o.outlineBmpOut},
        std::pair{"--dxf", &o.dxfOut},          std::pair{"--svg", &o.svgOut},
        std::pair{"--stats", &o.statsOut}};
}

int32_t ParseIntArg(const std::string& option, const std::string& value) {
    if (auto v = TryStrToInt(value)) return *v;
    throw UsageError{option, Message(Msg::NotAnInteger, value)};
}

int32_t ParseIntArg(const std::string& option, const std::string& value, int32_t least) {
    const int32_t v = ParseIntArg(option, value);
    if (v < least) throw UsageError{option, Message(Msg::ValueBelow, value, least)};
    return v;
}

Options ParseArguments(const std::vector<std::string>& args) {
    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= args.size()) throw UsageError{a, Message(Msg::OptionNeedsValue)};
            return args[++i];
        };
        if (a == "--help" || a == "-h")
            o.help = true;
        else if (a == "--version")
            o.version = true;
        else if (a == "--verbose")
            o.verbose = true;
        else if (a == "--text")
            o.text = value();
        else if (a == "--text-file")
            o.textFile = value();
        else if (a == "--jobs")
            o.jobs = static_cast<unsigned>(ParseIntArg(a, value(), 1));
        else if (a == "--nc-from")
            o.ncFrom = value();
        else if (a == "--font")
            o.family = value();
        else if (a == "--font-file")
            o.fontFile = value();
        else if (a == "--face-index")
            o.faceIndex = ParseIntArg(a, value(), 0);
        else if (a == "--size")
            o.pixelSize = ParseIntArg(a, value(), 1);
        else if (a == "--points") {
            const std::string v = value();
            auto pt = TryStrToFloat(v);
            if (!pt || *pt <= 0) throw UsageError{a, Message(Msg::ValueNotPositive, v)};
            o.points = *pt;
        } else if (a == "--settings")
            o.settingsFile = value();
        else if (IsSettingOption(a)) {
            const std::string v = SettingOptionTakesValue(a) ? value() : std::string();
            try {
                o.settingChanges.push_back(ReadSettingOption(a, v));
            } catch (const SettingOptionError& e) {
                throw UsageError{e.option, e.message};
            }
        } else if (a == "--txt")
            o.txtOut = value();
        else if (a == "--nc")
            o.ncOut = value();
        else if (a == "--font-bmp")
            o.fontBmpOut = value();
        else if (a == "--outline-bmp")
            o.outlineBmpOut = value();
        else if (a == "--dxf")
            o.dxfOut = value();
        else if (a == "--svg")
            o.svgOut = value();
        else if (a == "--strict")
            o.strict = true;
        else if (a == "--progress")
            o.progress = true;
        else if (a == "--stats") {
            o.stats = true;
            // The file is optional: a word after it that is no option names it.
            if (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) o.statsOut = args[++i];
        } else
            throw UsageError{{}, Message(Msg::UnknownArgument, a)};
    }
    if (o.help || o.version) return o;
    if (o.text) {
        // Bytes that are no UTF-8 would be drawn and milled as replacement characters; line
        // breaks and tabs become blanks, as in the window's string field.
        std::string error;
        std::optional<std::string> lettering = NormaliseLettering(*o.text, &error);
        if (!lettering) throw UsageError{"--text", error};
        o.text = std::move(*lettering);
    }
    if (o.textFile && o.text) throw UsageError{{}, Message(Msg::GiveNotBoth, "--text", "--text-file")};
    if (o.textFile && o.ncFrom)
        throw UsageError{{}, Message(Msg::GiveNotBoth, "--text-file", "--nc-from")};
    if (o.jobs != 0 && !o.textFile) throw UsageError{"--jobs", Message(Msg::NeedsTextFile)};
    if ((o.text.has_value() || o.textFile.has_value()) == o.ncFrom.has_value())
        throw UsageError{{}, Message(Msg::GiveOneOf, "--text", "--nc-from")};
    if (o.family && o.fontFile) throw UsageError{{}, Message(Msg::GiveNotBoth, "--font", "--font-file")};
    if (o.pixelSize && o.points) throw UsageError{{}, Message(Msg::GiveNotBoth, "--size", "--points")};
    if (o.ncFrom && (o.txtOut || o.fontBmpOut || o.outlineBmpOut))
        throw UsageError{{}, Message(Msg::NcFromMakesOnlyNc)};
    if (!o.txtOut && !o.ncOut && !o.fontBmpOut && !o.outlineBmpOut && !o.dxfOut && !o.svgOut && !o.stats)
        throw UsageError{{}, Message(Msg::NoOutputNamed)};
    if ((o.dxfOut && *o.dxfOut == "-") || (o.svgOut && *o.svgOut == "-"))
        throw UsageError{{}, Message(Msg::DrawingToStdout)};
    if ((o.fontBmpOut && *o.fontBmpOut == "-") || (o.outlineBmpOut && *o.outlineBmpOut == "-"))
        throw UsageError{{}, Message(Msg::ImageToStdout)};
    if ((o.txtOut == "-") + (o.ncOut == "-") + (o.statsOut == "-") > 1)
        throw UsageError{{}, Message(Msg::TwoTextsToStdout)};
    if (o.textFile) {
        for (const auto& [option, target] : OutputTargets(o)) {
            if (!*target) continue;
            if (**target == "-") throw UsageError{option, Message(Msg::SeriesToStdout)};
            if (!PatternNamesEachLine(**target))
                throw UsageError{option, Message(Msg::SeriesNameNeedsField, **target)};
        }
    }
    return o;
}

// One open and one read: the name may be a pipe, /dev/stdin or a FIFO, which give their
// content once. Anything beyond the cap is not read on.
std::string ReadWholeFile(const fs::path& path, std::size_t maxBytes) {
    FileReadResult read = ReadFileCapped(path, maxBytes);
    switch (read.status) {
    case FileReadResult::Status::Ok: return std::move(read.bytes);
    case FileReadResult::Status::TooLarge:
        throw RunError{Message(Msg::FileTooLarge, path, maxBytes >> 20)};
    case FileReadResult::Status::Missing:
    case FileReadResult::Status::Unreadable: break;
    }
    throw RunError{Message(Msg::FileNotReadable, path)};
}

// The program's own file, found as the window finds it; no application object is needed.
fs::path RunningExecutable() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path("tracemill") : self;
}

ControlValues LoadControlValues(const Options& o) {
    Settings loaded;
    std::optional<ProfileFile> profile;
    if (o.settingsFile) {
        profile = ProfileFile::FromText(ReadWholeFile(*o.settingsFile, kMaxProfileBytes));
    } else if (const auto file = ExistingSettingsFile(RunningExecutable())) {
        profile = ProfileFile::Load(*file);
    }
    if (profile) {
        for (SettingPage page :
             {SettingPage::Font, SettingPage::Outline, SettingPage::Txt, SettingPage::Nc})
            ReadPage(*profile, page, loaded);
    }
    ControlValues controls(loaded);
    for (const SettingChange& change : o.settingChanges) change.ApplyTo(controls);
    return controls;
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

class StageClock {
public:
    explicit StageClock(bool verbose) : verbose_(verbose) {}
    void Lap(const char* stage, const std::string& detail) {
        const auto now = std::chrono::steady_clock::now();
        if (verbose_) {
            const double ms = std::chrono::duration<double, std::milli>(now - last_).count();
            std::fprintf(stderr, "%-12s %9.1f ms  %s\n", stage, ms, detail.c_str());
        }
        last_ = now;
    }

private:
    bool verbose_;
    std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

// What the figures and the work-area check of the program made have to say, as the path page
// tells them: the problem (an unreadable line, or lettering beyond the work area) and, with
// --stats, the figures.
struct JobCheck {
    std::string problem;
    std::string figures;
};

// Starts the check. It only reads the program, so it runs on a second core while the texts are
// written; under --strict it waits to be told, before anything is written. A rapid rate the
// figures cannot use is refused here, before anything is written either way.
std::future<JobCheck> StartJobCheck(const Options& o, const LiveValues& live, std::string_view program) {
    const int32_t workX = live.Integer(SettingOf(&Settings::FontWorkX));
    const int32_t workY = live.Integer(SettingOf(&Settings::FontWorkY));
    const std::optional<int32_t> rapidRate = ReadRapidRate(live);
    if (o.stats && !rapidRate) throw RunError{Message(Msg::RapidRateNotPositive)};
    const bool stats = o.stats;
    const auto check = [=, rate = rapidRate.value_or(kDefaultRapidRate)] {
        const JobReport report = ReportJob(program, rate, workX, workY, KeepMoves::No);
        JobCheck result;
        result.problem = report.error.empty() ? report.warning : report.error;
        if (!stats) return result;
        result.figures = (report.error.empty() ? report.figuresText : report.error) + '\n';
        if (report.error.empty() && !report.boxText.empty()) result.figures += report.boxText + '\n';
        return result;
    };
    return std::async(o.strict ? std::launch::deferred : std::launch::async, check);
}

// Lettering beyond the work area is warned, and with --strict it ends the run as an error. The
// figures go to standard error at once, or are returned for their file.
std::string TellJobCheck(const Options& o, std::future<JobCheck>& pending) {
    JobCheck check = pending.get();
    if (!check.problem.empty()) {
        if (o.strict) throw RunError{check.problem};
        std::cerr << "tracemill: " << check.problem << "\n";
    }
    if (!o.statsOut) {
        std::cerr << check.figures;
        return {};
    }
    return std::move(check.figures);
}

// The texts written with the check of the program beside them; returns the figures for their
// file. Under --strict the check's verdict comes first, since it decides whether anything is
// written at all.
std::string WriteTextsBesideCheck(const Options& o, const LiveValues& live, std::string_view program,
                                  const std::function<void()>& writeTexts) {
    std::future<JobCheck> check = StartJobCheck(o, live, program);
    if (o.strict) {
        std::string figures = TellJobCheck(o, check);
        writeTexts();
        return figures;
    }
    writeTexts();
    return TellJobCheck(o, check);
}

// The traced contours as drawings, read from the coordinate text as the NC stage reads it.
void WriteDrawings(const Options& o, const LiveValues& live, std::string_view coordinates) {
    if (!o.dxfOut && !o.svgOut) return;
    const ContourReadResult read = ReadContours(coordinates);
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

// The NC program from a coordinate text: no font, no image, no toolkit.
void RunNcFrom(const Options& o) {
    StageClock clock(o.verbose);
    const ControlValues controls = LoadControlValues(o);
    clock.Lap("settings", "");
    // The tracer's limit on the text it makes is also the most that is read back.
    const std::string coordinates = ReadWholeFile(*o.ncFrom, TraceOptions().maxTextBytes);
    NcResult result;
    {
        ProgressLine progress(o.progress);
        result = MakeNcProgramFromText(coordinates, ReadNcOptions(controls), progress.Function());
    }
    if (result.status != 0) throw RunError{result.error};
    clock.Lap("nc", std::to_string(result.lineCount) + " lines");
    const std::string figures = WriteTextsBesideCheck(o, controls, result.text, [&] {
        if (o.ncOut) WriteTextOutput(*o.ncOut, result.text);
    });
    WriteDrawings(o, controls, coordinates);
    if (o.statsOut) WriteOutput(*o.statsOut, figures);
}

// The font of a text run, set up once; afterwards only read, by any number of threads.
struct FontSetup {
    QString family;
    std::optional<double> points;
    int pixelSize = 12;
    std::optional<FaceRef> file;  // --font-file
    FontRequest request;

    // The font as the toolkit names it, from which the request for its outlines is made.
    QFont Font() const {
        QFont font(family);
        if (points)
            font.setPointSizeF(*points);
        else
            font.setPixelSize(pixelSize);
        return font;
    }

    // Each run opens its own: a source keeps the faces and glyphs it has loaded.
    std::unique_ptr<GlyphSource> OpenGlyphs() const {
        if (file) {
            auto faces = std::make_shared<FontFaces>(request);
            auto source = std::make_unique<FreeTypeGlyphSource>(
                *file, request.pixelSize, [faces](char32_t code) { return faces->FallbackFor(code); });
            if (!source->OpenError().empty()) throw RunError{source->OpenError()};
            return source;
        }
        std::string error;
        std::unique_ptr<GlyphSource> glyphs = OpenGlyphSource(request, /*requireExact=*/true, &error);
        if (!glyphs) throw RunError{error};
        return glyphs;
    }
};

FontSetup SetUpFont(const Options& o) {
    FontSetup setup;
    if (o.fontFile) {
        std::error_code ec;
        if (!fs::is_regular_file(*o.fontFile, ec))
            throw RunError{Message(Msg::FontFileNotOpened, fs::path(*o.fontFile))};
        const int id = QFontDatabase::addApplicationFont(QString::fromStdString(*o.fontFile));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (id < 0 || families.isEmpty())
            throw RunError{Message(Msg::FontFileNotOpened, fs::path(*o.fontFile))};
        setup.family = families.value(std::min<int>(o.faceIndex, families.size() - 1));
        setup.file = FaceRef{*o.fontFile, o.faceIndex};
    } else {
        setup.family = o.family ? QString::fromStdString(*o.family) : WindowFont().family();
    }
    setup.points = o.points;
    setup.pixelSize = o.pixelSize.value_or(12);
    setup.request = ToFontRequest(setup.Font());
    return setup;
}

// Draws and traces one text, then writes the outputs o names.
void MakeAndWrite(const Options& o, const std::string& text, const QColor& textColor,
                  GlyphSource& glyphs, const LiveValues& controls, StageClock& clock,
                  const Progress& progress = {}) {
    RunResults results;
    const std::string error =
        RunStages(QString::fromStdString(text), textColor, glyphs, controls, results, progress);
    if (!error.empty()) throw RunError{error};
    clock.Lap("stages", std::to_string(results.trace.lineCount) + " coordinate lines, " +
                            std::to_string(results.nc.lineCount) + " program lines");
    // Everything is made before anything is written, so a failing stage leaves no files.
    const std::string figures = WriteTextsBesideCheck(o, controls, results.nc.text, [&] {
        if (o.txtOut) WriteTextOutput(*o.txtOut, results.trace.text);
        if (o.ncOut) WriteTextOutput(*o.ncOut, results.nc.text);
    });
    auto writeBmp = [](const std::string& target, const QImage& image) {
        const std::string bytes = BmpFileBytes(image);
        if (bytes.empty()) throw FileCreateError(target);
        WriteOutput(target, bytes);
    };
    if (o.fontBmpOut) writeBmp(*o.fontBmpOut, results.fontImage);
    if (o.outlineBmpOut) writeBmp(*o.outlineBmpOut, results.outlineImage);
    WriteDrawings(o, controls, results.trace.text);
    if (o.statsOut) WriteOutput(*o.statsOut, figures);
    clock.Lap("write", "");
}

void RunText(const Options& o) {
    StageClock clock(o.verbose);
    const ControlValues controls = LoadControlValues(o);
    clock.Lap("settings", "");

    if (o.text->empty()) throw RunError{Message(Msg::NoString)};

    const FontSetup setup = SetUpFont(o);
    const std::unique_ptr<GlyphSource> glyphs = setup.OpenGlyphs();
    clock.Lap("font", setup.request.family + " " + FormatGeneral(setup.request.pixelSize) + " px");

    const QColor textColor = QGuiApplication::palette().color(QPalette::WindowText);
    ProgressLine progress(o.progress);
    MakeAndWrite(o, *o.text, textColor, *glyphs, controls, clock, progress.Function());
}

// One run per line of the list, as --text would make it with the line's output names.
// Returns the exit status: 1 when any line failed.
int RunTextFile(const Options& o) {
    StageClock clock(o.verbose);
    const ControlValues controls = LoadControlValues(o);
    std::vector<SeriesLine> lines = SplitSeriesList(ReadWholeFile(*o.textFile, kMaxSeriesListBytes));
    if (lines.empty()) throw RunError{Message(Msg::SeriesListEmpty, fs::path(*o.textFile))};
    clock.Lap("settings", std::to_string(lines.size()) + " lines");

    const FontSetup setup = SetUpFont(o);
    setup.OpenGlyphs();  // a font that is not there fails the command, not each line
    clock.Lap("font", setup.request.family + " " + FormatGeneral(setup.request.pixelSize) + " px");

    const QColor textColor = QGuiApplication::palette().color(QPalette::WindowText);
    const SeriesNames names(lines);
    std::vector<std::string> patterns;
    for (const auto& [option, target] : OutputTargets(o)) {
        if (*target) patterns.push_back(**target);
    }
    MarkNameClashes(lines, names, patterns);

    SeriesReport report(stderr, ::isatty(STDERR_FILENO) == 1);
    const unsigned jobs = SeriesJobs(o.jobs, lines.size());
    const std::size_t failed = RunSeries(
        lines, jobs,
        [&]() -> SeriesLineRun {
            return [&](const SeriesLine& line) -> std::string {
                Options one = o;
                for (const auto& [option, target] : OutputTargets(one)) {
                    if (*target) **target = names.For(**target, line);
                }
                StageClock quiet(false);
                try {
                    MakeAndWrite(one, line.text, textColor, *setup.OpenGlyphs(), controls, quiet);
                } catch (const RunError& e) {
                    return e.message;
                }
                return {};
            };
        },
        report);
    clock.Lap("lines", std::to_string(lines.size()) + " lines on " + std::to_string(jobs) +
                           " threads, " + std::to_string(failed) + " failed");
    return failed == 0 ? 0 : 1;
}

// Runs one of the kinds of run; the toolkit is started only for those that draw.
int Run(const Options& o, char* program) {
    try {
        if (o.ncFrom) {
            RunNcFrom(o);
            return 0;
        }
        // No display is needed: images are drawn in memory, and fonts come from fontconfig.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        if (!o.verbose)
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        int qtArgc = 1;
        char* qtArgv[] = {program, nullptr};
        QGuiApplication app(qtArgc, qtArgv);
        if (o.textFile) return RunTextFile(o);
        RunText(o);
        return 0;
    } catch (const RunError& e) {
        std::cerr << "tracemill: " << e.message << "\n";
    } catch (const std::bad_alloc&) {
        std::cerr << "tracemill: " << Message(Msg::OutOfMemory) << "\n";
    } catch (const std::exception& e) {
        std::cerr << "tracemill: " << e.what() << "\n";
    }
    return 1;
}

}  // namespace

std::string RunStages(const QString& text, const QColor& textColor, GlyphSource& glyphs,
                      const LiveValues& live, RunResults& results, const Progress& progress) {
    // The window's images have the size of its drawing area, which the work area gives.
    const int width = ImageExtent(live.Integer(SettingOf(&Settings::FontWorkX)));
    const int height = ImageExtent(live.Integer(SettingOf(&Settings::FontWorkY)));

    const QColor background = ToQColor(ReadFontBackground(live));
    const LayoutOptions layoutOptions = ReadLayoutOptions(live, height);
    TraceOptions options = ReadTraceOptions(live);
    if (std::string refused = CheckTraceOptions(options); !refused.empty()) return refused;
    // Drawn from the glyph positions the trace follows, so that the picture shows what is cut.
    const GlyphLayout layout = LayOutText(text.toStdString(), glyphs, layoutOptions);
    results.fontImage = NewImage(width, height);
    RenderFontImage(results.fontImage, layout, textColor, background);

    options.imageHeight = height;
    options.imageWidth = width;
    const OutlineColors colors = ReadOutlineColors(live);
    results.outlineImage = NewImage(width, height);
    FillImage(results.outlineImage, ToQColor(colors.background));
    const int32_t lineWidth = ReadOutlineLineWidth(live);
    options.lineWidth = lineWidth;
    // The trace is the first part of the work, the program the rest, as in the window.
    constexpr double kTraceShare = 0.4;
    const auto part = [&progress](double from, double to) -> Progress {
        if (!progress) return {};
        return [&progress, from, to](uint64_t done, uint64_t total) {
            const double share =
                total == 0 ? 1.0 : static_cast<double>(done) / static_cast<double>(total);
            return progress(static_cast<uint64_t>((from + (to - from) * share) * 1000), 1000);
        };
    };
    results.trace = TraceLayout(layout, options, part(0.0, kTraceShare));
    if (results.trace.status != 0) return results.trace.error;
    DrawPenSteps(results.outlineImage, results.trace.pen, ToQColor(colors.line), lineWidth);

    results.nc = MakeNcProgramFromText(results.trace.text, ReadNcOptions(live), part(kTraceShare, 1.0));
    if (results.nc.status != 0) return results.nc.error;
    return {};
}

int RunBatch(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    Options options;
    try {
        options = ParseArguments(args);
    } catch (const UsageError& e) {
        std::cerr << "tracemill: " << (e.option.empty() ? "" : e.option + ": ") << e.message << "\n"
                  << MessageText(Msg::Usage);
        return 2;
    }
    if (options.help) {
        std::cout << MessageText(Msg::Usage) << "\n" << kHelp;
        return 0;
    }
    if (options.version) {
        std::cout << "tracemill ver " << kProgramVersion << "\n";
        return 0;
    }

    return Run(options, argv[0]);
}

}  // namespace tracemill
