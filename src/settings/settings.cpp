/*
 * Holds the table that ties a setting's page, file key, field, option and labels together, and
 * moves values between the Settings record and the INI file by walking that table. A row keeps a
 * pointer to its field in a variant, and std::visit picks the conversion by the field's type, so a
 * new row needs no code of its own for reading, writing or defaults. Defaults have to be in the
 * record before ReadPage runs, because a missing key leaves its field as it was. The last
 * functions choose where the file lives: beside the executable when it exists or can be made
 * there, else in the user's configuration folder.
 */
#include "settings/settings.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <system_error>
#include <type_traits>

#include "platform/file_write.h"
#include "platform/messages.h"
#include "platform/numtext.h"
#include "settings/profile_file.h"

namespace tracemill {

namespace fs = std::filesystem;

namespace {
// No machine travels as far as the coordinates' limit; a work area beyond it holds nothing a
// program could cut, nor could any image show it.
constexpr int32_t kMostWorkSide = 999999999;
}  // namespace

// The size is fixed, so it has to be raised with each row added: too many rows do not compile, and
// too few leave an empty row that the loops would still visit. Order carries meaning. Rows with
// the same option take the parts of its value in table order, so X stands before Y, and the tool's
// kind before its sizes. Files store a choice as its position from 1, so moving a name within a
// list changes what saved files mean. The number after the field is the count of choices and must
// equal the names listed in values.
const std::array<SettingDef, 50> kSettingDefs{{
    {SettingPage::Font,
     "font",
     "WorkX",
     "FontWorkX",
     SettingKind::Integer,
     &Settings::FontWorkX,
     0,
     {.name = "--work", .read = OptionRead::Integer, .separator = 'x', .most = kMostWorkSide}},
    {SettingPage::Font,
     "font",
     "WorkY",
     "FontWorkY",
     SettingKind::Integer,
     &Settings::FontWorkY,
     0,
     {.name = "--work", .read = OptionRead::Integer, .separator = 'x', .most = kMostWorkSide}},
    {SettingPage::Font,
     "font",
     "BmpBgColor",
     "FontBmpBgColor",
     SettingKind::Color,
     &Settings::FontBmpBgColor,
     0,
     {.name = "--font-bg-color", .read = OptionRead::Color, .shared = "--bg-color"}},
    {SettingPage::Outline,
     "outline",
     "BmpLineColor",
     "OutlineBmpLineColor",
     SettingKind::Color,
     &Settings::OutlineBmpLineColor,
     0,
     {.name = "--line-color", .read = OptionRead::Color}},
    {SettingPage::Outline,
     "outline",
     "BmpBgColor",
     "OutlineBmpBgColor",
     SettingKind::Color,
     &Settings::OutlineBmpBgColor,
     0,
     {.name = "--outline-bg-color", .read = OptionRead::Color, .shared = "--bg-color"}},
    {SettingPage::Outline,
     "outline",
     "BmpLineWidth",
     "OutlineBmpLineWidth",
     SettingKind::Integer,
     &Settings::OutlineBmpLineWidth,
     0,
     {.name = "--line-width", .read = OptionRead::Integer}},
    {SettingPage::Txt,
     "txt",
     "CurveKind",
     "TxtCurveKind",
     SettingKind::Choice,
     &Settings::TxtCurveKind,
     5,
     {.name = "--curve", .read = OptionRead::Choice, .values = "2point|3point|spline|tolerance|arc"}},
    {SettingPage::Txt,
     "txt",
     "SplineDivNum",
     "TxtSplineDivNum",
     SettingKind::Integer,
     &Settings::TxtSplineDivNum,
     0,
     {.name = "--div", .read = OptionRead::Integer}},
    {SettingPage::Txt,
     "txt",
     "CurveTolerance",
     "TxtCurveTolerance",
     SettingKind::Real,
     &Settings::TxtCurveTolerance,
     0,
     {.name = "--tol", .read = OptionRead::Real}},
    {SettingPage::Txt,
     "txt",
     "Vertical",
     "TxtVertical",
     SettingKind::Boolean,
     &Settings::TxtVertical,
     0,
     {.name = "--vertical", .read = OptionRead::Flag}},
    // The lettering set as on a plate, kept together.
    {SettingPage::Txt,
     "txt",
     "Lines",
     "TxtLines",
     SettingKind::Boolean,
     &Settings::TxtLines,
     0,
     {.name = "--lines", .read = OptionRead::Flag},
     {.caption = {"改行で次の行へ", "Line breaks start new lines"}}},
    {SettingPage::Txt,
     "txt",
     "LineSpacing",
     "TxtLineSpacing",
     SettingKind::Text,
     &Settings::TxtLineSpacing,
     0,
     {.name = "--line-spacing", .read = OptionRead::Spacing},
     {.caption = {"行間", "Line spacing"},
      .hint = {"em の倍数 (既定 1.2) か、文字の高さを指定したとき長さ (例 10mm, 0.4in)",
               "A factor of the em (default 1.2), or with a letter height set a length (e.g. 10mm, "
               "0.4in)"}}},
    {SettingPage::Txt,
     "txt",
     "Align",
     "TxtAlign",
     SettingKind::Choice,
     &Settings::TxtAlign,
     3,
     {.name = "--align", .read = OptionRead::Choice, .values = "left|center|right"},
     {.caption = {"行の揃え", "Alignment"}, .choices = {"左|中央|右", "Left|Centre|Right"}}},
    {SettingPage::Txt,
     "txt",
     "Tracking",
     "TxtTracking",
     SettingKind::Real,
     &Settings::TxtTracking,
     0,
     {.name = "--tracking", .read = OptionRead::AnyNumber},
     {.caption = {"字間 (em の倍数)", "Tracking (times the em)"}}},
    {SettingPage::Txt,
     "txt",
     "Kerning",
     "TxtKerning",
     SettingKind::Boolean,
     &Settings::TxtKerning,
     0,
     {.name = "--kerning", .read = OptionRead::Switch},
     {.caption = {"ｶｰﾆﾝｸﾞ", "Kerning"}}},
    {SettingPage::Txt,
     "txt",
     "Height",
     "TxtHeight",
     SettingKind::Text,
     &Settings::TxtHeight,
     0,
     {.name = "--height", .read = OptionRead::Length},
     {.caption = {"文字の高さ", "Letter height"},
      .hint = {"空欄: ﾌｫﾝﾄのｻｲｽﾞのまま; 例 7.5mm, 0.3in",
               "Empty: the font's own size; e.g. 7.5mm, 0.3in"}}},
    {SettingPage::Txt,
     "txt",
     "HeightOf",
     "TxtHeightOf",
     SettingKind::Choice,
     &Settings::TxtHeightOf,
     3,
     {.name = "--height-of", .read = OptionRead::Choice, .values = "cap|em|ink"},
     {.caption = {"高さの基準", "Height of"},
      .choices = {"大文字|em|ｲﾝｸ全体", "Capitals|em|All the ink"}}},
    {SettingPage::Txt,
     "txt",
     "ArcRadius",
     "TxtArcRadius",
     SettingKind::Real,
     &Settings::TxtArcRadius,
     0,
     {.name = "--arc-radius", .read = OptionRead::Real},
     {.caption = {"円弧の半径", "Arc radius"}}},
    {SettingPage::Txt,
     "txt",
     "ArcSide",
     "TxtArcSide",
     SettingKind::Choice,
     &Settings::TxtArcSide,
     2,
     {.name = "--arc-side", .read = OptionRead::Choice, .values = "outside|inside"},
     {.caption = {"円弧の向き", "Arc side"},
      .choices = {"外側 (上から読む)|内側 (下から読む)",
                  "Outside (reads over the top)|Inside (reads under the bottom)"}}},
    {SettingPage::Txt,
     "txt",
     "ArcAngle",
     "TxtArcAngle",
     SettingKind::Text,
     &Settings::TxtArcAngle,
     0,
     {.name = "--arc-angle", .read = OptionRead::AnyNumber},
     {.caption = {"円弧上の位置 (度)", "Place on the arc (degrees)"},
      .hint = {"文字列の中央を置く角度 (右が0, 反時計回り); 空欄: 外側は90, 内側は270",
               "Angle of the lettering's middle (0 at the right, counter-clockwise); empty: 90 outside, "
               "270 inside"}}},
    {SettingPage::Txt,
     "txt",
     "Mirror",
     "TxtMirror",
     SettingKind::Boolean,
     &Settings::TxtMirror,
     0,
     {.name = "--mirror", .read = OptionRead::Flag},
     {.caption = {"左右反転", "Mirror"}}},
    {SettingPage::Txt,
     "txt",
     "Rotate",
     "TxtRotate",
     SettingKind::Real,
     &Settings::TxtRotate,
     0,
     {.name = "--rotate", .read = OptionRead::AnyNumber},
     {.caption = {"回転 (度)", "Rotate (degrees)"}}},
    {SettingPage::Nc,
     "nc",
     "OutputPosKind",
     "NcOutputPosKind",
     SettingKind::Choice,
     &Settings::NcOutputPosKind,
     2,
     {.name = "--output-pos", .read = OptionRead::Choice, .values = "all|diff"}},
    {SettingPage::Nc,
     "nc",
     "CenterWork",
     "NcCenterWork",
     SettingKind::Boolean,
     &Settings::NcCenterWork,
     0,
     {.name = "--center", .read = OptionRead::Switch}},
    {SettingPage::Nc,
     "nc",
     "OriginToX",
     "NcOriginToX",
     SettingKind::Integer,
     &Settings::NcOriginToX,
     0,
     {.name = "--origin-to", .read = OptionRead::Integer, .separator = ','}},
    {SettingPage::Nc,
     "nc",
     "OriginToY",
     "NcOriginToY",
     SettingKind::Integer,
     &Settings::NcOriginToY,
     0,
     {.name = "--origin-to", .read = OptionRead::Integer, .separator = ','}},
    // The NC words go into the program as typed; what their options take is what a controller
    // reads (no line break, no exponent, nothing beyond any machine's reach).
    {SettingPage::Nc,
     "nc",
     "ProgNo",
     "NcProgNo",
     SettingKind::Text,
     &Settings::NcProgNo,
     0,
     {.name = "--prog-no", .read = OptionRead::Text}},
    {SettingPage::Nc,
     "nc",
     "ZMoveDistance",
     "NcZMoveDistance",
     SettingKind::Integer,
     &Settings::NcZMoveDistance,
     0,
     {.name = "--z", .read = OptionRead::Number}},
    {SettingPage::Nc,
     "nc",
     "MoveSpeed",
     "NcMoveSpeed",
     SettingKind::Integer,
     &Settings::NcMoveSpeed,
     0,
     {.name = "--feed", .read = OptionRead::Number, .leastReal = 0.001}},
    {SettingPage::Nc,
     "nc",
     "RoundSpeed",
     "NcRoundSpeed",
     SettingKind::Integer,
     &Settings::NcRoundSpeed,
     0,
     {.name = "--spindle", .read = OptionRead::Number}},
    {SettingPage::Nc,
     "nc",
     "RapidSpeed",
     "NcRapidSpeed",
     SettingKind::Integer,
     &Settings::NcRapidSpeed,
     0,
     {.name = "--rapid", .read = OptionRead::Integer, .least = 1}},
    // The controller's names are those of the dialect table's rows, in its order (a test holds
    // the two together).
    {SettingPage::Nc,
     "nc",
     "MachineKind",
     "NcMachineKind",
     SettingKind::Choice,
     &Settings::NcMachineKind,
     5,
     {.name = "--machine", .read = OptionRead::Choice, .values = "parts|linuxcnc|grbl|mach|fanuc"},
     {.caption = {"NC制御装置", "NC controller"},
      .choices = {"標準|LinuxCNC|GRBL 1.1|Mach3/Mach4|Fanuc系",
                  "Standard|LinuxCNC|GRBL 1.1|Mach3/Mach4|Fanuc-type"}}},
    {SettingPage::Nc,
     "nc",
     "UnitKind",
     "NcUnitKind",
     SettingKind::Choice,
     &Settings::NcUnitKind,
     3,
     {.name = "--units", .read = OptionRead::Choice, .values = "machine|mm|inch"},
     {.caption = {"単位", "Units"}, .choices = {"制御装置の既定|mm|inch", "Controller's own|mm|inch"}}},
    {SettingPage::Nc,
     "nc",
     "OrderKind",
     "NcOrderKind",
     SettingKind::Choice,
     &Settings::NcOrderKind,
     2,
     {.name = "--order", .read = OptionRead::Choice, .values = "font|shortest"},
     {.caption = {"輪郭の順序", "Contour order"},
      .choices = {"ﾌｫﾝﾄの順|早送りの短い順", "Font's order|Shortest travel"}}},
    // The tool: "--tool flat:D" or "--tool vee:ANGLE[:TIP]" names the kind and its sizes.
    {SettingPage::Tool,
     "tool",
     "Kind",
     "ToolKind",
     SettingKind::Choice,
     &Settings::ToolKind,
     2,
     {.name = "--tool", .read = OptionRead::Choice, .values = "flat|vee", .separator = ':'},
     {.caption = {"工具", "Tool"}, .choices = {"平ｴﾝﾄﾞﾐﾙ|Vﾋﾞｯﾄ", "Flat end mill|V bit"}}},
    {SettingPage::Tool,
     "tool",
     "Diameter",
     "ToolDiameter",
     SettingKind::Real,
     &Settings::ToolDiameter,
     0,
     {.name = "--tool", .read = OptionRead::Real, .separator = ':', .when = "flat"},
     {.caption = {"工具径", "Tool diameter"}}},
    {SettingPage::Tool,
     "tool",
     "Angle",
     "ToolAngle",
     SettingKind::Real,
     &Settings::ToolAngle,
     0,
     {.name = "--tool", .read = OptionRead::Real, .separator = ':', .when = "vee"},
     {.caption = {"Vﾋﾞｯﾄの角度 (度)", "V bit angle (degrees)"}}},
    {SettingPage::Tool,
     "tool",
     "Tip",
     "ToolTip",
     SettingKind::Real,
     &Settings::ToolTip,
     0,
     {.name = "--tool",
      .read = OptionRead::RealOrZero,
      .separator = ':',
      .when = "vee",
      .optional = true},
     {.caption = {"Vﾋﾞｯﾄの先端径", "V bit tip diameter"}}},
    {SettingPage::Tool,
     "tool",
     "PlungeFeed",
     "ToolPlungeFeed",
     SettingKind::Integer,
     &Settings::ToolPlungeFeed,
     0,
     {.name = "--plunge-feed", .read = OptionRead::Integer, .least = 1},
     {.caption = {"突込み送り速度", "Plunge feed"}}},
    // The operation; more operations are further choices at the end.
    {SettingPage::Tool,
     "tool",
     "Operation",
     "ToolOperation",
     SettingKind::Choice,
     &Settings::ToolOperation,
     7,
     {.name = "--op",
      .read = OptionRead::Choice,
      .values = "outline|cut-out|cut-in|pocket|clear|vcarve|centreline"},
     {.caption = {"加工", "Operation"},
      .choices =
          {"輪郭線|切り抜き|文字形の穴|ﾎﾟｹｯﾄ|周囲を削る|V彫り|中心線",
           "Outline|Cut out|Cut in (letter-shaped holes)|Pocket|Clear around|V-carve|Centreline"}}},
    {SettingPage::Tool,
     "tool",
     "Depth",
     "ToolDepth",
     SettingKind::Real,
     &Settings::ToolDepth,
     0,
     {.name = "--depth", .read = OptionRead::Real},
     {.caption = {"切込み深さ", "Depth"},
      .hint = {"V彫りでは最大の深さ", "For V-carving, the greatest depth"}}},
    {SettingPage::Tool,
     "tool",
     "StepDown",
     "ToolStepDown",
     SettingKind::Real,
     &Settings::ToolStepDown,
     0,
     {.name = "--step-down", .read = OptionRead::Real},
     {.caption = {"1回の切込み", "Step down"}}},
    {SettingPage::Tool,
     "tool",
     "StepOver",
     "ToolStepOver",
     SettingKind::Integer,
     &Settings::ToolStepOver,
     0,
     {.name = "--step-over", .read = OptionRead::Integer, .least = 1},
     {.caption = {"ﾎﾟｹｯﾄの間隔 (%)", "Pocket step-over (%)"}}},
    {SettingPage::Tool,
     "tool",
     "TabCount",
     "ToolTabCount",
     SettingKind::Integer,
     &Settings::ToolTabCount,
     0,
     {.name = "--tabs", .read = OptionRead::Integer, .least = 0},
     {.caption = {"ﾀﾌﾞの数", "Tabs"}}},
    {SettingPage::Tool,
     "tool",
     "TabWidth",
     "ToolTabWidth",
     SettingKind::Real,
     &Settings::ToolTabWidth,
     0,
     {.name = "--tab-width", .read = OptionRead::Real},
     {.caption = {"ﾀﾌﾞの幅", "Tab width"}}},
    {SettingPage::Tool,
     "tool",
     "TabHeight",
     "ToolTabHeight",
     SettingKind::Real,
     &Settings::ToolTabHeight,
     0,
     {.name = "--tab-height", .read = OptionRead::Real},
     {.caption = {"ﾀﾌﾞの高さ", "Tab height"}}},
    {SettingPage::Tool,
     "tool",
     "Finish",
     "ToolFinish",
     SettingKind::Real,
     &Settings::ToolFinish,
     0,
     {.name = "--finish", .read = OptionRead::RealOrZero},
     {.caption = {"仕上げ代", "Finishing allowance"}}},
    {SettingPage::Tool,
     "tool",
     "Entry",
     "ToolEntry",
     SettingKind::Choice,
     &Settings::ToolEntry,
     2,
     {.name = "--entry", .read = OptionRead::Choice, .values = "plunge|ramp"},
     {.caption = {"入り方", "Entry"},
      .choices = {"真下へ|経路に沿って斜めに", "Straight down|Ramp along the path"}}},
    {SettingPage::Tool,
     "tool",
     "ClearMargin",
     "ToolClearMargin",
     SettingKind::Real,
     &Settings::ToolClearMargin,
     0,
     {.name = "--clear-margin", .read = OptionRead::RealOrZero},
     {.caption = {"周囲の幅", "Margin around"}, .hint = {"0: ﾜｰｸ領域全体", "0: the whole work area"}}},
    // The window's language is read once, at its start: a change takes effect at the next.
    {SettingPage::Window,
     "window",
     "Language",
     "WindowLanguage",
     SettingKind::Choice,
     &Settings::WindowLanguage,
     3,
     {},
     {.caption = {"言語 (次回の起動から)", "Language (from the next start)"},
      .hint = {"ﾛｹｰﾙに従う: LC_ALL, LC_MESSAGES, LANG のうち最初に設定されたものが en で始まれば英語、"
               "他は日本語",
               "As the locale: English when the first of LC_ALL, LC_MESSAGES and LANG that is set "
               "starts with en, else Japanese"},
      .choices = {"ﾛｹｰﾙに従う|日本語|English", "As the locale|日本語|English"}}},
}};

namespace {

// Finds the row that holds a given field, by comparing member pointers. The search is linear and
// returns a reference to the table's own element, which RowIndex needs.
template <class T>
const SettingDef& FindRow(T Settings::*member) {
    for (const SettingDef& def : kSettingDefs) {
        // get_if gives null for a row whose field has another type, so pointers are compared only
        // when their types agree.
        const auto* held = std::get_if<T Settings::*>(&def.member);
        if (held && *held == member) return def;
    }
    // Reached only through a mistake in the program, a field added to Settings without its row,
    // and not through anything a user enters. Hence a logic_error.
    throw std::logic_error("a field of Settings without a row in the settings table");
}

}  // namespace

// One overload for each field type lets a caller write SettingOf(&Settings::ToolDepth) and have
// the type picked by the compiler. A field of a new type needs another overload here, and a branch
// in the visitors below.
const SettingDef& SettingOf(int32_t Settings::*member) { return FindRow(member); }
const SettingDef& SettingOf(bool Settings::*member) { return FindRow(member); }
const SettingDef& SettingOf(std::string Settings::*member) { return FindRow(member); }
const SettingDef& SettingOf(double Settings::*member) { return FindRow(member); }

// The index is the distance from the table's start, so def must be an element of kSettingDefs and
// not a copy of one. The row of FontWorkX gives 0 and that of FontWorkY gives 1.
std::size_t RowIndex(const SettingDef& def) {
    return static_cast<std::size_t>(&def - kSettingDefs.data());
}

const char* LabelIn(const LabelText& text, Language language) {
    // Japanese is the answer for every language value other than English.
    return language == Language::English ? text.english : text.japanese;
}

// The names are the same words as the section column of the table's rows, and the two should stay
// equal. The switch has no default, so a compiler can warn when a page is added without a name.
const char* PageName(SettingPage page) {
    switch (page) {
    case SettingPage::Font: return "font";
    case SettingPage::Outline: return "outline";
    case SettingPage::Txt: return "txt";
    case SettingPage::Nc: return "nc";
    case SettingPage::Tool: return "tool";
    case SettingPage::Window: return "window";
    }
    // Reached only by a value that is none of the listed pages. The empty text keeps the result
    // usable as a string.
    return "";
}

// The one spelling of real settings. The saved file, the texts of default values and the examples
// in error messages all go through it, so they agree with each other.
std::string RealText(double value) { return FormatGeneral(value); }

// Reads a real number from the file or from an option. It sets no range: each caller adds its own
// test for sign or zero, and nullopt means only that the text is not a finite number.
std::optional<double> ReadRealText(std::string_view text) {
    // Blanks around a typed number are no reason to refuse it.
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    const std::optional<double> value = TryStrToFloat(text);
    // Infinity and NaN are stopped here because the callers' range tests would not stop NaN: a
    // comparison such as value <= 0 is false for it, so it would pass as a positive number.
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

// Reads a number followed by its unit, "mm" or "in" in small letters. The value stays in the unit
// it was typed in and is not converted: "0.3in" gives 0.3 with inches set, and a caller has to
// look at both.
std::optional<Length> ReadLengthText(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    Length length;
    // The unit is looked for at the very end, which is why the blanks behind it had to go first.
    if (text.ends_with("mm")) {
        text.remove_suffix(2);
    } else if (text.ends_with("in")) {
        text.remove_suffix(2);
        length.inches = true;
    } else {
        // A bare number is refused instead of being given a unit by guess. The line spacing option
        // builds on this: what fails here may still be a factor.
        return std::nullopt;
    }
    // Blanks between number and unit are allowed, since ReadRealText drops them: "10 mm" leaves
    // "10 " at this point and reads as 10.
    const std::optional<double> value = ReadRealText(text);
    // A length of zero or below is no length, so "0mm" is refused like a text without a number.
    if (!value || !(*value > 0)) return std::nullopt;
    length.value = *value;
    return length;
}

// Puts one page's fields back to their defaults and leaves the fields of the other pages alone.
// Only the record changes; a file follows when WriteSettings is called.
void SetPageDefaultValues(Settings& settings, SettingPage page) {
    // The defaults are the record's member initialisers and nothing else.
    static const Settings defaults;
    for (const SettingDef& def : kSettingDefs) {
        if (def.page != page) continue;
        // The lambda is compiled once for each field type, so a plain assignment copies numbers,
        // switches and texts alike, without a look at the row's kind.
        std::visit([&](auto member) { settings.*member = defaults.*member; }, def.member);
    }
}

// Joins the path and the reason into one message. WriteSettings throws it in two cases: without an
// error number when the existing file could not be read, and with the one from Save when writing
// failed.
SettingsWriteError::SettingsWriteError(const fs::path& path, int error)
    : std::runtime_error(WithReason(Message(Msg::SettingsNotWritable, path), FileErrorReason(error))) {}

// Reads one page's rows from the file into the record. The value already in a field serves as its
// fallback, so the caller decides what a missing key means: after SetPageDefaultValues it means
// the default, and on a record in use it means no change.
void ReadPage(const ProfileFile& file, SettingPage page, Settings& settings) {
    for (const SettingDef& def : kSettingDefs) {
        if (def.page != page) continue;
        std::visit(
            [&](auto member) {
                using T = std::remove_reference_t<decltype(settings.*member)>;
                // A reference, so that the branches below write into the caller's record. T is the
                // field's bare type and selects the branch at compile time.
                T& field = settings.*member;
                if constexpr (std::is_same_v<T, bool>) {
                    // Any integer other than 0 counts as true, while a word such as "yes" is not
                    // an integer and keeps the field's value.
                    field = file.ReadBool(def.section, def.key, field);
                } else if constexpr (std::is_same_v<T, std::string>) {
                    // Only a missing key keeps the old text. A key with nothing after its "="
                    // gives an empty text, which replaces what the field held; an empty letter
                    // height, for one, is a setting in its own right.
                    if (auto text = file.ReadString(def.section, def.key)) field = *text;
                } else if constexpr (std::is_same_v<T, double>) {
                    if (auto text = file.ReadString(def.section, def.key)) {
                        // Two things keep the old value here: no such key, or a text that is not a
                        // finite number.
                        if (auto value = ReadRealText(*text)) field = *value;
                    }
                } else {
                    // Choices and whole numbers arrive here, as both are stored as integers. The
                    // profile rules apply, so a value may also be written in hex, such as "$FF"
                    // for 255.
                    field = file.ReadInteger(def.section, def.key, field);
                }
            },
            def.member);
    }
}

// Saves all the pages at once, the window's included, in three steps: load the file as it stands,
// replace the values of the known keys, and write the result back. Throws SettingsWriteError when
// the first or the last step fails.
void WriteSettings(const fs::path& path, const Settings& settings) {
    // The file's other lines are kept, so a file that exists but cannot be read is not
    // overwritten with only what this program knows.
    std::optional<ProfileFile> file = ProfileFile::TryLoad(path);
    // A file that does not exist yet is not a failure: TryLoad gives an empty profile for it, and
    // the loop below then creates the sections and keys in table order.
    if (!file) throw SettingsWriteError(path);
    for (const SettingDef& def : kSettingDefs) {
        // Each type is turned into the text that ReadPage reads back: 1 or 0 for a switch,
        // RealText for a real number, and the text itself for a string. A change of form here
        // needs the same change there.
        std::string value = std::visit(
            [&](auto member) -> std::string {
                // A reference avoids copying the strings. It carries const with it, which is why T
                // strips both before the types are compared.
                const auto& field = settings.*member;
                using T = std::remove_cvref_t<decltype(field)>;
                if constexpr (std::is_same_v<T, bool>) {
                    return field ? "1" : "0";
                } else if constexpr (std::is_same_v<T, std::string>) {
                    return field;
                } else if constexpr (std::is_same_v<T, double>) {
                    return RealText(field);
                } else {
                    return std::to_string(field);
                }
            },
            def.member);
        // Changes only the copy in memory. Nothing reaches the disk until Save, so an exception on
        // the way leaves the old file as it was.
        file->WriteString(def.section, def.key, value);
    }
    // Save fills this with an errno value when it fails, and the error message takes its reason
    // from it.
    int error = 0;
    if (!file->Save(path, &error)) throw SettingsWriteError(path, error);
}

namespace {

// Tells whether a new file could be made in the folder. A folder that does not exist, or that stat
// cannot reach, counts as not writable.
bool FolderWritable(const fs::path& folder) {
    // The parent path of a bare file name such as "tracemill" is empty. That means the current
    // folder, but stat would fail on an empty path.
    const fs::path dir = folder.empty() ? fs::path(".") : folder;
    struct stat info {};
    return ::stat(dir.c_str(), &info) == 0 && MayWrite(dir, info);
}

fs::path ConfigHome() {
    // Relative values are to be ignored, as the base-directory convention says.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') return xdg;
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        // Without a usable HOME, as can happen under a service or a bare environment, the user's
        // entry in the password database gives the home folder. The pointer leads into storage
        // that getpwuid owns and may overwrite, so it is copied into a path before the function
        // returns.
        if (const passwd* pw = ::getpwuid(::getuid())) home = pw->pw_dir;
    }
    // Checked a second time because the user may have no entry in the database, or one with an
    // empty home folder.
    if (!home || !*home) return {};
    return fs::path(home) / ".config";
}

}  // namespace

namespace {

// Where the program keeps its settings, without making anything on the disk.
fs::path LocateSettingsFile(const fs::path& executable) {
    fs::path beside = executable;
    // The settings file is named after the executable: "/opt/mill/tracemill" gives
    // "/opt/mill/tracemill.ini". A renamed copy of the program thus has settings of its own in the
    // same folder.
    beside.replace_extension(".ini");
    std::error_code ec;
    // An existing file beside the program wins even when its folder is read-only, since Save can
    // overwrite such a file in place. With no file there, the folder has to be writable for a new
    // one. The error code keeps exists from throwing on a folder that cannot be searched.
    if (fs::exists(beside, ec) || FolderWritable(beside.parent_path())) return beside;

    fs::path home = ConfigHome();
    // With no configuration folder to turn to, the place beside the program is still returned, so
    // that the caller has a path to name when saving fails.
    if (home.empty()) return beside;
    // The name is fixed here, so copies of the program under other names share this one file.
    return home / "tracemill" / "tracemill.ini";
}

}  // namespace

// Gives the path for a program that is going to save, and makes the folder it needs.
// ExistingSettingsFile is the one to use when the disk must stay unchanged.
fs::path SettingsFilePath(const fs::path& executable) {
    const fs::path path = LocateSettingsFile(executable);
    // A file beside the executable lies in a folder that is already there. Only the place in the
    // configuration folder may still have to be made, together with its parents.
    if (path.parent_path() != executable.parent_path()) {
        std::error_code ec;
        fs::create_directories(path.parent_path(), ec);
        // If the folder cannot be made, saving there fails later with the path in the message,
        // which tells the user more than a silent fall-back would.
    }
    return path;
}

// Applies the same choice of place as SettingsFilePath but makes no folder, so a run that only
// reads settings leaves nothing behind. With no file there the result is nullopt, and the caller
// goes on with the defaults.
std::optional<fs::path> ExistingSettingsFile(const fs::path& executable) {
    const fs::path path = LocateSettingsFile(executable);
    std::error_code ec;
    // A place that cannot be looked at counts as having no file: exists returns false and puts the
    // cause into ec, which is not passed on.
    if (fs::exists(path, ec)) return path;
    return std::nullopt;
}

}  // namespace tracemill
