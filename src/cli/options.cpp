/*
 * Turns the command line's words into an Options value, or throws UsageError with the message to
 * print. ParseArguments reads the words from left to right, so a later option replaces an earlier
 * one and a job file takes effect where --job stands. Setting options and a job's settings are not
 * applied here but collected in that same order in settingChanges. Flags remember whether the font
 * file and the size came from a job, which decides whether a later option replaces them or
 * conflicts with them. Once the words are read, the combination is checked as a whole, file names
 * last.
 */
#include "cli/options.h"

#include <cmath>
#include <cstdint>
#include <filesystem>

#include "output/name_clash.h"
#include "output/series.h"
#include "platform/file_read.h"
#include "platform/language.h"
#include "platform/messages.h"
#include "platform/numtext.h"
#include "settings/job_file.h"
#include "trace/lettering_text.h"

namespace tracemill::cli {

namespace {

// The same groups and options in each language, line for line.
constexpr char kHelpJapanese[] =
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
    "  --curve 2point|3point|spline|tolerance|arc  --div N  --tol X (許容誤差 既定 0.01)\n"
    "                         arc: 許容誤差以内の円弧 (G02/G03、座標ﾃｷｽﾄは円弧上の点と中心)\n"
    "  --vertical             縦書き (上から下へ)\n"
    "配置 (銘板のように):\n"
    "  --height 7.5mm|0.3in   文字の高さ (座標、NC、図面、ﾜｰｸ領域はその単位); ﾌｫﾝﾄの大きさは無視\n"
    "  --height-of cap|em|ink 高さを測るもの: 大文字 (既定)、em、文字列全体のｲﾝｸ\n"
    "  --lines                改行で行を分ける (縦書きでは右から左への列)\n"
    "  --line-spacing F       行の間隔 (em の倍数、既定 1.2)\n"
    "  --line-spacing 10mm|0.4in  行の間隔を長さで (--height と一緒に; 単位が違えば換算)\n"
    "  --align left|center|right  行の揃え\n"
    "  --tracking F           文字の後に足す間隔 (em の倍数)   --kerning on|off  ﾌｫﾝﾄのｶｰﾆﾝｸﾞ\n"
    "  --arc-radius R         半径 R の円弧に沿って並べる   --arc-side outside|inside\n"
    "  --arc-angle DEG        円弧上で文字列の中央を置く角度 (右が 0、反時計回り;\n"
    "                         既定は outside で 90 = 上、inside で 270 = 下)\n"
    "  --mirror               左右反転   --rotate DEG  中心の周りに回転 (反時計回り)\n"
    "ｼﾞｮﾌﾞ:\n"
    "  --job ﾌｧｲﾙ             文字列、ﾌｫﾝﾄ、設定をｼﾞｮﾌﾞﾌｧｲﾙから (後の指定が優先)\n"
    "  --save-job ﾌｧｲﾙ        この実行のｼﾞｮﾌﾞを保存\n"
    "  --output-pos all|diff   --center on|off   --work 幅x高さ   --origin-to X,Y\n"
    "  --prog-no ﾃｷｽﾄ   --z ﾃｷｽﾄ   --feed ﾃｷｽﾄ   --spindle ﾃｷｽﾄ\n"
    "  --rapid N              推定時間に使う早送り速度 (毎分、既定 5000)\n"
    "  --machine parts|linuxcnc|grbl|mach|fanuc  NC制御装置 (既定 parts: 従来どおり)\n"
    "  --units machine|mm|inch  単位 (machine: 制御装置の既定、parts はそのまま、他は mm)\n"
    "  --order font|shortest  輪郭の順序 (shortest: 内側の輪郭を先に、早送りを短く)\n"
    "  --bg-color C (両方の画像)   --font-bg-color C   --outline-bg-color C\n"
    "  --line-color C   --line-width N      (C: 0xBBGGRR か Red などの色名)\n"
    "工具と加工 (既定の outline は工具の中心で輪郭線を彫ります):\n"
    "  --op outline|cut-out|cut-in|pocket|clear|vcarve|centreline\n"
    "                         輪郭線 | 文字の切り抜き | 文字形の穴 | 文字のﾎﾟｹｯﾄ | 文字の周囲\n"
    "                         | V彫り (V ﾋﾞｯﾄ、--depth は最大深さ) | 文字の中心線\n"
    "  --tool flat:径 | vee:角度[:先端径]   平ｴﾝﾄﾞﾐﾙ、V ﾋﾞｯﾄ (既定 flat:1)\n"
    "  --depth D   --step-down D   深さ (表面から下へ正の数) と1回の切込み (既定 1, 1)\n"
    "  --step-over %          ﾎﾟｹｯﾄの間隔、工具径に対する割合 (既定 40)\n"
    "  --tabs N   --tab-width W   --tab-height H   切り抜きに残すﾀﾌﾞ (既定 0, 2, 0.5)\n"
    "  --finish D             仕上げ代: 最後に全深さで削る厚さ (既定 0 なし)\n"
    "  --entry plunge|ramp    真下へ突込むか、経路に沿って斜めに入るか\n"
    "  --plunge-feed N        突込み送り速度 (毎分、既定 300)\n"
    "  --clear-margin W       clear で文字の周囲に削る幅 (既定 0 はﾜｰｸ領域全体)\n"
    "出力 (1つ以上; '-' はﾃｷｽﾄを標準出力へ):\n"
    "  --txt ﾌｧｲﾙ   --nc ﾌｧｲﾙ   --font-bmp ﾌｧｲﾙ   --outline-bmp ﾌｧｲﾙ\n"
    "  --dxf ﾌｧｲﾙ   --svg ﾌｧｲﾙ   輪郭の図面 (CAD、ﾚｰｻﾞｰｶｯﾀｰ)\n"
    "NCﾌﾟﾛｸﾞﾗﾑの検査 (ﾜｰｸ領域をはみ出す文字はいつも標準ｴﾗｰに警告):\n"
    "  --stats [ﾌｧｲﾙ]         切削長、早送り長、ﾌﾟﾗﾝｼﾞ数、推定時間と切削範囲を\n"
    "                         標準ｴﾗｰかﾌｧｲﾙへ\n"
    "  --strict               ﾜｰｸ領域をはみ出すかﾌｫﾝﾄにない文字があればｴﾗｰ:\n"
    "                         終了ｺｰﾄﾞ 1、何も書きません\n"
    "連続実行 (UTF-8 の一覧の1行ごとに1回; 空行は飛ばします):\n"
    "  --text-file 一覧       --text の代わり; 出力名には {n} (0で桁を揃えた行番号)か\n"
    "                         {text} (ﾌｧｲﾙ名に使えるようにした行) を含めます\n"
    "  --jobs N               同時に処理する行数 (既定 CPU のｺｱ数)\n"
    "その他:\n"
    "  --verbose              段階ごとの時間と件数を標準ｴﾗｰへ\n"
    "  --progress             端末なら進み具合を標準ｴﾗｰへ\n"
    "  --lang ja|en           表示の言語 (既定: ﾛｹｰﾙが en なら英語、他は日本語)\n"
    "NC制御装置ごとの例:\n"
    "  tracemill --text 東京 --nc a.nc                        (従来どおり)\n"
    "  tracemill --text 東京 --machine linuxcnc --nc a.ngc\n"
    "  tracemill --text 東京 --machine grbl --order shortest --nc a.gcode\n"
    "  tracemill --text 東京 --machine mach --units inch --nc a.tap\n"
    "  tracemill --text 東京 --machine fanuc --nc a.nc\n"
    "\n"
    "終了ｺｰﾄﾞ: 0 完了、1 ｴﾗｰ (書きかけのﾌｧｲﾙは残しません)、2 使い方の誤り\n";

constexpr char kHelpEnglish[] =
    "Does \"make data\" without opening the window: draws the lettering, traces its outlines\n"
    "into a coordinate text, draws the outline image and makes the NC part program.\n"
    "\n"
    "Font:\n"
    "  --font NAME            the font by fontconfig's name for it (default IPAPGothic)\n"
    "  --font-file PATH       a font file instead of a name; --face-index N in a collection\n"
    "  --size PX              size (pixels, default 12)\n"
    "  --points PT            size (points; pixels = PT * 96 / 72)\n"
    "Settings:\n"
    "  --settings FILE        the INI file to read the settings from (read only, never written);\n"
    "                         by default this program's settings file, else the defaults\n"
    "  --curve 2point|3point|spline|tolerance|arc  --div N  --tol X (tolerance, default 0.01)\n"
    "                         arc: arcs within the tolerance (G02/G03; the coordinate text holds\n"
    "                         points on the arcs and their centres)\n"
    "  --vertical             vertical lettering (top to bottom)\n"
    "Layout (as on a nameplate):\n"
    "  --height 7.5mm|0.3in   letter height (coordinates, NC, drawings and work area in its\n"
    "                         unit); the font size is ignored\n"
    "  --height-of cap|em|ink what the height measures: capitals (default), em, the ink of all\n"
    "  --lines                line breaks start new lines (columns right to left when vertical)\n"
    "  --line-spacing F       line spacing (times the em, default 1.2)\n"
    "  --line-spacing 10mm|0.4in  line spacing as a length (with --height; other units converted)\n"
    "  --align left|center|right  alignment of the lines\n"
    "  --tracking F           space added after each letter (times the em)\n"
    "  --kerning on|off       the font's kerning\n"
    "  --arc-radius R         set along an arc of radius R   --arc-side outside|inside\n"
    "  --arc-angle DEG        the angle on the arc of the lettering's middle (0 right,\n"
    "                         anticlockwise; default 90 = top outside, 270 = bottom inside)\n"
    "  --mirror               mirror left to right   --rotate DEG  turn about the centre\n"
    "                         (anticlockwise)\n"
    "Job:\n"
    "  --job FILE             lettering, font and settings from a job file (later options win)\n"
    "  --save-job FILE        save this run's job\n"
    "  --output-pos all|diff   --center on|off   --work WIDTHxHEIGHT   --origin-to X,Y\n"
    "  --prog-no TEXT   --z TEXT   --feed TEXT   --spindle TEXT\n"
    "  --rapid N              rapid rate for the estimated time (per minute, default 5000)\n"
    "  --machine parts|linuxcnc|grbl|mach|fanuc  NC controller (default parts: as always)\n"
    "  --units machine|mm|inch  units (machine: the controller's default, parts as is, others mm)\n"
    "  --order font|shortest  contour order (shortest: inner contours first, short rapids)\n"
    "  --bg-color C (both images)   --font-bg-color C   --outline-bg-color C\n"
    "  --line-color C   --line-width N      (C: 0xBBGGRR or a colour name such as Red)\n"
    "Tool and operation (the default outline engraves the outline with the tool's centre):\n"
    "  --op outline|cut-out|cut-in|pocket|clear|vcarve|centreline\n"
    "                         outline | cut the letters out | letter-shaped holes | pocket the\n"
    "                         letters | clear around them | V-carve (V-bit, --depth is the\n"
    "                         deepest) | the letters' centre lines\n"
    "  --tool flat:DIAMETER | vee:ANGLE[:TIP]   flat end mill, V-bit (default flat:1)\n"
    "  --depth D   --step-down D   depth (positive, down from the surface) and the depth of\n"
    "                         each pass (default 1, 1)\n"
    "  --step-over %          pocket step-over, percent of the tool diameter (default 40)\n"
    "  --tabs N   --tab-width W   --tab-height H   tabs left on a cut-out (default 0, 2, 0.5)\n"
    "  --finish D             finishing allowance: cut last at full depth (default 0, none)\n"
    "  --entry plunge|ramp    plunge straight down, or ramp in along the path\n"
    "  --plunge-feed N        plunge feed rate (per minute, default 300)\n"
    "  --clear-margin W       width cleared around the letters by clear (default 0: the whole\n"
    "                         work area)\n"
    "Outputs (one or more; '-' writes a text to standard output):\n"
    "  --txt FILE   --nc FILE   --font-bmp FILE   --outline-bmp FILE\n"
    "  --dxf FILE   --svg FILE   drawings of the contours (CAD, laser cutters)\n"
    "NC program checks (letters beyond the work area always warn on standard error):\n"
    "  --stats [FILE]         cutting length, rapid length, plunges, estimated time and the\n"
    "                         extent cut, to standard error or a file\n"
    "  --strict               letters beyond the work area or missing from the font are an\n"
    "                         error: exit status 1, nothing written\n"
    "Series (one run for each line of a UTF-8 list; empty lines skipped):\n"
    "  --text-file LIST       instead of --text; output names hold {n} (the line number padded\n"
    "                         with zeros) or {text} (the line made fit for a file name)\n"
    "  --jobs N               lines made at the same time (default the number of CPU cores)\n"
    "Other:\n"
    "  --verbose              each stage's time and counts to standard error\n"
    "  --progress             progress to standard error when it is a terminal\n"
    "  --lang ja|en           the language (default: English when the locale is en, else\n"
    "                         Japanese)\n"
    "Examples for each NC controller:\n"
    "  tracemill --text Tokyo --nc a.nc                        (as always)\n"
    "  tracemill --text Tokyo --machine linuxcnc --nc a.ngc\n"
    "  tracemill --text Tokyo --machine grbl --order shortest --nc a.gcode\n"
    "  tracemill --text Tokyo --machine mach --units inch --nc a.tap\n"
    "  tracemill --text Tokyo --machine fanuc --nc a.nc\n"
    "\n"
    "Exit status: 0 done, 1 error (no half-written file left), 2 wrong usage\n";

// An empty result from the parse is the failure case; it becomes a usage error that carries the
// option's name and the text as typed.
int32_t ParseIntArg(const std::string& option, const std::string& value) {
    if (auto v = TryStrToInt(value)) return *v;
    throw UsageError{option, Message(Msg::NotAnInteger, value)};
}

// Adds a lower bound that is itself allowed: with least 1, "1" passes and "0" throws. Text that is
// no integer has already thrown in the two-argument form.
int32_t ParseIntArg(const std::string& option, const std::string& value, int32_t least) {
    const int32_t v = ParseIntArg(option, value);
    if (v < least) throw UsageError{option, Message(Msg::ValueBelow, value, least)};
    return v;
}

// A job read where it stands among the options: what it holds replaces what came before, and
// options after it replace what it holds.
void ReadJobOption(Options& o, const std::string& path) {
    // The read is capped, so a wrong path to a huge file ends in a message instead of filling
    // memory.
    const FileReadResult read = ReadFileCapped(path, kMaxProfileBytes);
    // Kept apart from the other failures because its message names the limit. The shift by 20
    // turns bytes into whole mebibytes: 1048576 becomes 1.
    if (read.status == FileReadResult::Status::TooLarge)
        throw UsageError{
            "--job", Message(Msg::FileTooLarge, std::filesystem::path(path), kMaxProfileBytes >> 20)};
    if (read.status != FileReadResult::Status::Ok)
        throw UsageError{"--job", Message(Msg::FileNotReadable, std::filesystem::path(path))};
    // Not const, because its settings are moved out at the end of this function.
    OpenedJob opened = ReadJob(ProfileFile::FromText(read.bytes));
    // Remembered so that InputFiles can list the job among the files an output must not overwrite.
    o.jobFile = path;
    // A reference into opened, not a copy, so opened has to stay alive for as long as job is read.
    const Job& job = opened.job;
    // A job without a text leaves an earlier --text in force; the same holds for the colour below.
    if (job.text) o.text = *job.text;
    // A font file in the job wins over a family in the same job. The face index is set back to 0
    // when the job gives none, so that an index meant for an earlier file is not applied to this
    // one. The mark fontFileFromJob lets a later --font or a later job's family put the file aside
    // without a conflict.
    if (job.fontFile) {
        o.fontFile = *job.fontFile;
        o.fontFileFromJob = true;
        o.faceIndex = job.faceIndex.value_or(0);
        o.jobFamily.reset();
    } else if (job.family) {
        o.jobFamily = *job.family;
        // Both names are kept, the job's in jobFamily and the option's in family, and this flag
        // tells which came later: "--font A --job j" leaves it false, "--job j --font B" makes it
        // true.
        o.familyAfterJob = false;
        // Drops a file that an earlier job brought, since this job's family replaces it. A file
        // given with --font-file is left alone.
        if (o.fontFileFromJob) o.fontFile.reset(), o.fontFileFromJob = false;
    }
    // Both fields are cleared before one is set, because having both is refused at the end of
    // ParseArguments. So "--size 20 --job j" with a job of 12 points gives 12 points and no pixel
    // size.
    if (job.points || job.pixelSize) {
        o.points.reset();
        o.pixelSize.reset();
        o.sizeFromJob = true;
        // The 0 stands in when the job gives points alone, and then the first branch below is
        // taken and the 0 is not used.
        const double pixels = job.pixelSize.value_or(0);
        // Points win when the job holds both. A whole pixel size stays in pixels; a fraction does
        // not fit the integer field and is turned into points at 96 pixels to 72 points, so 20.5
        // pixels become 20.5 * 72 / 96 = 15.375 points. A whole number above INT32_MAX goes the
        // same way, because casting it to int would be undefined.
        if (job.points)
            o.points = *job.points;
        else if (pixels == std::floor(pixels) && pixels <= INT32_MAX)
            o.pixelSize = static_cast<int>(pixels);
        else
            o.points = pixels * 72 / 96;
    }
    if (job.color) o.textColor = *job.color;
    // Appended to the same list as the setting options, so the list's order is the order of the
    // command line and a setting option after --job comes after the job's settings.
    o.settingChanges.push_back(std::move(opened.settings));
}

}  // namespace

// Looks up the language at the time of the call, so SetLanguage has to run first. The pointer is
// to a constant array and must not be freed.
const char* HelpText() { return CurrentLanguage() == Language::English ? kHelpEnglish : kHelpJapanese; }

// Goes through the words without checking them, so that even the errors of ParseArguments come out
// in the asked language. The last known code wins and an unknown one is passed over: "--lang en
// --lang xx" gives English here, and ParseArguments then refuses xx with an English message. Empty
// when no known code is found.
std::optional<Language> AskedLanguage(const std::vector<std::string>& args) {
    std::optional<Language> asked;
    // Stops one word early because args[i + 1] is read. Written as i + 1 < size, since size - 1
    // would wrap round on an empty list.
    for (std::size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == "--lang")
            if (const std::optional<Language> language = LanguageByCode(args[i + 1])) asked = language;
    return asked;
}

// Lists the input files named by options or by a job, each with the option to show in a clash
// message. A new option that reads a file belongs here too, or an output could be written over
// that file unnoticed.
std::vector<NamedFile> InputFiles(const Options& o) {
    std::vector<NamedFile> inputs;
    // The pairs hold pointers to the fields, so unset names cost no copy. All the fields must have
    // one type, or the braced list has no element type to deduce.
    for (const auto& [option, name] :
         {std::pair{"--nc-from", &o.ncFrom}, std::pair{"--settings", &o.settingsFile},
          std::pair{"--text-file", &o.textFile}, std::pair{"--font-file", &o.fontFile},
          std::pair{"--job", &o.jobFile}})
        if (*name) inputs.push_back({option, **name});
    return inputs;
}

// Expects the words without the program's name. Throws UsageError at the first word that is wrong,
// then at the first rule the combination breaks, so the order of the checks decides which message
// the user sees.
Options ParseArguments(const std::vector<std::string>& args) {
    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next word and moves i onto it, so the loop does not read it again as an
        // option. The word is taken even when it begins with dashes: "--text --nc" makes "--nc"
        // the text. The name a is bound to the option's own element and still names it after the
        // step.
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
        else if (a == "--lang") {
            // Taken before the arguments were read (AskedLanguage); here only checked.
            const std::string v = value();
            // The code itself is not stored; a wrong one still has to end in a usage error.
            if (!LanguageByCode(v)) throw UsageError{a, Message(Msg::ValueNotAChoice, v, "ja, en")};
        } else if (a == "--text")
            o.text = value();
        else if (a == "--text-file")
            o.textFile = value();
        else if (a == "--jobs")
            o.jobs = static_cast<unsigned>(ParseIntArg(a, value(), 1));
        else if (a == "--nc-from")
            o.ncFrom = value();
        else if (a == "--font") {
            // A family given after the job replaces the job's font file. A file given with
            // --font-file stays, so that the check below can report the two as a conflict.
            o.family = value();
            o.familyAfterJob = true;
            if (o.fontFileFromJob) o.fontFile.reset(), o.fontFileFromJob = false;
        } else if (a == "--font-file") {
            // From here on the file counts as the user's own: the job's family is dropped, and a
            // --font on the same command line is a conflict.
            o.fontFile = value();
            o.fontFileFromJob = false;
            o.jobFamily.reset();
        } else if (a == "--job")
            ReadJobOption(o, value());
        else if (a == "--save-job")
            o.saveJob = value();
        else if (a == "--face-index")
            o.faceIndex = ParseIntArg(a, value(), 0);
        else if (a == "--size") {
            // The first size option after a job replaces the job's size, whichever unit that had.
            // The flag is then cleared, so a second option in the other unit is not forgiven: with
            // a job of 10 points, "--size 20 --points 12" drops the 10, sets both fields and is
            // refused below.
            if (o.sizeFromJob) o.points.reset(), o.sizeFromJob = false;
            o.pixelSize = ParseIntArg(a, value(), 1);
        } else if (a == "--points") {
            // The mirror of --size: the job's pixel size goes, and a job's points are simply
            // overwritten further down.
            if (o.sizeFromJob) o.pixelSize.reset(), o.sizeFromJob = false;
            // Kept as text because the message quotes what was typed, not the number read from it.
            const std::string v = value();
            auto pt = TryStrToFloat(v);
            // Zero is refused along with negative sizes and text that is no number.
            if (!pt || *pt <= 0) throw UsageError{a, Message(Msg::ValueNotPositive, v)};
            o.points = *pt;
        } else if (a == "--settings")
            o.settingsFile = value();
        else if (IsSettingOption(a)) {
            // An option without a value must leave the next word for the loop, so value() is
            // called just when one is due.
            const std::string v = SettingOptionTakesValue(a) ? value() : std::string();
            try {
                // Collected, not applied: entries keep their place among the settings that job
                // files add.
                o.settingChanges.push_back(ReadSettingOption(a, v));
            } catch (const SettingOptionError& e) {
                // RunCommandLine catches UsageError alone around the parse, so the settings' own
                // error type has to be translated to give the usage text and exit status 2.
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
            // Set whether or not a file follows. In "--stats --strict" the next word starts with
            // two dashes and statsOut stays empty; in "--stats -" the single dash is taken as the
            // name and means standard output.
            o.stats = true;
            // The file is optional: a word after it that is no option names it.
            if (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) o.statsOut = args[++i];
        } else
            throw UsageError{{}, Message(Msg::UnknownArgument, a)};
    }
    // Comes before the checks of the combination, so --help alone is not refused for lacking a
    // text or an output. A wrong word anywhere on the line has still thrown by now.
    if (o.help || o.version) return o;
    if (o.text) {
        // Bytes that are no UTF-8 would be drawn and milled as replacement characters. Line
        // breaks stay, as one LF each, for lettering set in lines; otherwise the layout makes
        // them blanks, as in the window's string field.
        std::string error;
        // A job's text passes through here as well, because ReadJobOption puts it in the same
        // field. An empty result means the text was refused, with the reason in error.
        std::optional<std::string> lettering =
            NormaliseLettering(*o.text, &error, /*keepLineBreaks=*/true);
        if (!lettering) throw UsageError{"--text", error};
        o.text = std::move(*lettering);
    }
    // A text that came from a job counts here too, so a job that holds one cannot be combined with
    // --text-file.
    if (o.textFile && o.text) throw UsageError{{}, Message(Msg::GiveNotBoth, "--text", "--text-file")};
    if (o.textFile && o.ncFrom)
        throw UsageError{{}, Message(Msg::GiveNotBoth, "--text-file", "--nc-from")};
    // 0 means the option was not given, since --jobs itself refuses values below 1.
    if (o.jobs != 0 && !o.textFile) throw UsageError{"--jobs", Message(Msg::NeedsTextFile)};
    // Compares two truth values, so it throws when they are equal: neither source given (false,
    // false) or both (true, true). With --nc-from alone it compares false with true and passes.
    // The pair --text and --text-file has been refused above, so one source is left after this
    // line.
    if ((o.text.has_value() || o.textFile.has_value()) == o.ncFrom.has_value())
        throw UsageError{{}, Message(Msg::GiveOneOf, "--text", "--nc-from")};
    // A job's file is excepted: it is still set beside a family just when --font stood before
    // --job, and the job replaces what came before it.
    if (o.family && o.fontFile && !o.fontFileFromJob)
        throw UsageError{{}, Message(Msg::GiveNotBoth, "--font", "--font-file")};
    // The text may come from --text or from a job; a series or a run from --nc-from has none to
    // save.
    if (o.saveJob && !o.text) throw UsageError{"--save-job", Message(Msg::GiveOneOf, "--text", "--job")};
    // A job's size does not lead here by itself, because ReadJobOption sets one field and a later
    // size option drops the job's other one. What is left is --size and --points both given by
    // hand.
    if (o.pixelSize && o.points) throw UsageError{{}, Message(Msg::GiveNotBoth, "--size", "--points")};
    // Drawings and statistics are let through; the coordinate text and the two images are what a
    // run from --nc-from refuses.
    if (o.ncFrom && (o.txtOut || o.fontBmpOut || o.outlineBmpOut))
        throw UsageError{{}, Message(Msg::NcFromMakesOnlyNc)};
    // Statistics or a saved job count as a result of their own, so a run with nothing but --stats
    // is accepted.
    if (!o.txtOut && !o.ncOut && !o.fontBmpOut && !o.outlineBmpOut && !o.dxfOut && !o.svgOut &&
        !o.stats && !o.saveJob)
        throw UsageError{{}, Message(Msg::NoOutputNamed)};
    // Drawings and images must go to named files; the dash for standard output is kept for the
    // four texts counted below.
    if ((o.dxfOut && *o.dxfOut == "-") || (o.svgOut && *o.svgOut == "-"))
        throw UsageError{{}, Message(Msg::DrawingToStdout)};
    if ((o.fontBmpOut && *o.fontBmpOut == "-") || (o.outlineBmpOut && *o.outlineBmpOut == "-"))
        throw UsageError{{}, Message(Msg::ImageToStdout)};
    // An unset option compares as false, so the sum is the number of texts sent to standard
    // output. "--txt - --nc -" gives 2 and is refused, as the two would run into each other. A
    // plain --stats has no file name and adds 0.
    if ((o.txtOut == "-") + (o.ncOut == "-") + (o.statsOut == "-") + (o.saveJob == "-") > 1)
        throw UsageError{{}, Message(Msg::TwoTextsToStdout)};
    // Before anything is written: an output over an input or over another output would lose
    // one of them.
    const std::vector<NamedFile> inputs = InputFiles(o);
    // Each output is paired with its option, so that a clash can be reported by the names the user
    // typed.
    std::vector<NamedFile> outputs;
    for (const auto& [option, target] : OutputTargets(o))
        if (*target) outputs.push_back({option, **target});
    // Added by hand, so it takes part in the clash check but not in the series check below. It
    // needs none there: --save-job requires a text, which is refused beside --text-file.
    if (o.saveJob) outputs.push_back({"--save-job", *o.saveJob});
    // Compares outputs with inputs and with one another. It runs before the parse returns, so a
    // clash ends the program while the files are still untouched.
    if (const std::optional<FileClash> clash = FindFileClash(inputs, outputs))
        throw UsageError{{},
                         Message(Msg::SameFileTwice, clash->first, clash->second,
                                 std::filesystem::path(clash->name))};
    // In a series one pattern serves all the lines, so each output name must change from line to
    // line or later lines would overwrite earlier ones. "sign_{n}.nc" passes and "sign.nc" is
    // refused.
    if (o.textFile) {
        for (const auto& [option, target] : OutputTargets(o)) {
            if (!*target) continue;
            // Tested before the pattern, since a dash has no field either and would otherwise get
            // the less helpful message about the missing field.
            if (**target == "-") throw UsageError{option, Message(Msg::SeriesToStdout)};
            if (!PatternNamesEachLine(**target))
                throw UsageError{option, Message(Msg::SeriesNameNeedsField, **target)};
        }
    }
    return o;
}

}  // namespace tracemill::cli
