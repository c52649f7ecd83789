#include "platform/messages.h"

#include <array>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <utility>

namespace tracemill {
namespace {

struct MessageRow {
    Msg id;
    const char* text;
};

// Half-width katakana throughout, except for the word "ファイル": the oldest texts, which users
// know by their exact wording ("ファイル %s を作成できません"), spell it in full width, and every
// text naming a file spells it as they do (menus keep their half-width "ﾌｧｲﾙ").
constexpr MessageRow kMessages[] = {
    {Msg::NotAnInteger, "'%s' は整数ではありません"},
    {Msg::NotANumber, "'%s' は数値ではありません"},
    {Msg::SettingsNotWritable, "%s に書き込めません"},
    {Msg::FileNotCreated, "ファイル %s を作成できません"},
    {Msg::FileNotReadable, "ファイル %s を読めません"},
    {Msg::FileTooLarge, "ファイル %s が大きすぎます (%s MB を超えます)"},
    {Msg::FileNotText, "ファイル %s はﾃｷｽﾄではありません (NUL ﾊﾞｲﾄがあります)"},
    {Msg::StdoutNotWritable, "標準出力に書き込めません"},
    {Msg::OutOfMemory, "ﾒﾓﾘが不足しています"},
    {Msg::WindowNotStarted, "ｳｨﾝﾄﾞｳのﾌﾟﾛｸﾞﾗﾑ %s を起動できません"},

    {Msg::ReasonDiskFull, "ﾃﾞｨｽｸに空きがありません"},
    {Msg::ReasonQuotaExceeded, "ﾃﾞｨｽｸの使用量の上限を超えます"},
    {Msg::ReasonNoPermission, "書き込む権限がありません"},
    {Msg::ReasonReadOnlyFileSystem, "読み取り専用のファイルｼｽﾃﾑです"},
    {Msg::ReasonNoFolder, "ﾌｫﾙﾀﾞがありません"},
    {Msg::ReasonNotAFolder, "途中の名前がﾌｫﾙﾀﾞではありません"},
    {Msg::ReasonIsAFolder, "ﾌｫﾙﾀﾞです"},
    {Msg::ReasonFileTooLarge, "ファイルが大きすぎます"},
    {Msg::ReasonInputOutput, "入出力ｴﾗｰです"},
    {Msg::ReasonLinkLoop, "ｼﾝﾎﾞﾘｯｸﾘﾝｸが循環しています"},
    {Msg::ReasonNameTooLong, "名前が長すぎます"},
    {Msg::ReasonBusy, "使用中です"},
    {Msg::ReasonNotWritableName, "この名前には書き込めません"},
    {Msg::ReasonOther, "ｼｽﾃﾑのｴﾗｰ %s"},

    {Msg::NoString, "加工文字列が指定されていません"},
    {Msg::NoData, "ﾃﾞｰﾀが存在しません"},
    {Msg::ConfirmDefaults, "ﾃﾞﾌｫﾙﾄ値をｾｯﾄします。よろしいですか ?"},
    {Msg::FatalError, "FatalError"},

    {Msg::FontNotFound, "ﾌｫﾝﾄ \"%s\" が見つかりません"},
    {Msg::NoUsableFont, "使用できるﾌｫﾝﾄがありません"},
    {Msg::FontFileNotOpened, "ﾌｫﾝﾄファイル %s を開けません"},
    {Msg::FontHasNoOutlines, "ｱｳﾄﾗｲﾝを持たないﾌｫﾝﾄです: %s"},
    {Msg::FontSizeNotSet, "ﾌｫﾝﾄｻｲｽﾞを設定できません"},
    {Msg::FontSizeOutOfRange, "ﾌｫﾝﾄｻｲｽﾞが範囲外です (%s ﾋﾟｸｾﾙ)"},
    {Msg::FreeTypeNotStarted, "FreeType を初期化できません"},
    {Msg::GlyphNotLoaded, "文字 %s のｱｳﾄﾗｲﾝを取得できません"},
    {Msg::GlyphNotOutline, "ｱｳﾄﾗｲﾝ形式の字形ではありません"},
    {Msg::GlyphBufferTooSmall,
     "文字 %s のｱｳﾄﾗｲﾝがﾊﾞｯﾌｧに入りません (%s ﾊﾞｲﾄ必要、%s ﾊﾞｲﾄしかありません)"},
    {Msg::GlyphIdNotLoaded, "字形 %s のｱｳﾄﾗｲﾝを取得できません"},
    {Msg::GlyphIdBufferTooSmall,
     "字形 %s のｱｳﾄﾗｲﾝがﾊﾞｯﾌｧに入りません (%s ﾊﾞｲﾄ必要、%s ﾊﾞｲﾄしかありません)"},
    {Msg::GlyphFaceUnknown, "ﾌｫﾝﾄの番号が範囲外です"},
    {Msg::AdvanceTooLarge, "送り幅が大きすぎます"},
    {Msg::ContourEndInvalid, "ｱｳﾄﾗｲﾝの輪郭の終点が不正です"},
    {Msg::ContourWithoutOnPoint, "曲線上の点のない輪郭があります"},
    {Msg::MixedControlPoints, "2次と3次の制御点が混在しています"},
    {Msg::CubicControlsIncomplete, "3次曲線の制御点が揃っていません"},
    {Msg::OutlineTooLarge, "ｱｳﾄﾗｲﾝの座標が大きすぎます (±32767 ﾋﾟｸｾﾙを超えます)"},
    {Msg::LinesDoNotFitHeight, "その行間では、行が文字列全体のｲﾝｸの高さに収まりません"},
    {Msg::JobFontMissing, "ｼﾞｮﾌﾞ %s のﾌｫﾝﾄ \"%s\" がｲﾝｽﾄｰﾙされていません"},
    {Msg::StrokeFontLineInvalid, "一筆書きﾌｫﾝﾄ %s の %s 行目を読めません"},
    {Msg::StrokeFontEmpty, "一筆書きﾌｫﾝﾄ %s に字形がありません"},
    {Msg::NotInStrokeFont, "一筆書きﾌｫﾝﾄにない文字です"},
    {Msg::GlyphsMissing, "ﾌｫﾝﾄにない文字があります: %s"},
    {Msg::ConfirmGlyphsMissing,
     "ﾌｫﾝﾄにない文字があります: %s\nこれらの文字は代わりの記号の形で加工されます。このまま作成しますか "
     "?"},

    {Msg::DivisionCountBelowOne, "多点線(ｽﾌﾟﾗｲﾝ)の分割数は1以上を指定してください"},
    {Msg::ToleranceNotPositive, "許容誤差は0より大きい数値を指定してください"},
    {Msg::ForeignOutlineRecord, "未対応のｱｳﾄﾗｲﾝ形式です (種類 %s)"},
    {Msg::DamagedOutline, "ｱｳﾄﾗｲﾝﾃﾞｰﾀが壊れています"},
    {Msg::CoordinateTextTooLarge,
     "座標ﾃｷｽﾄが大きすぎます (%s MB を超えます)。分割数を小さくしてください"},
    {Msg::CoordinateTextTooLargeForTolerance,
     "座標ﾃｷｽﾄが大きすぎます (%s MB を超えます)。許容誤差を大きくしてください"},
    {Msg::InvalidUtf8, "文字列が正しいUTF-8ではありません (%s ﾊﾞｲﾄ目)"},
    {Msg::LetteringTooLong, "文字列が長すぎます (%s 文字まで)"},
    {Msg::VerticalNeedsFontFile, "縦書きにはﾌｫﾝﾄファイルが必要です"},

    {Msg::CoordinateTextEmpty, "座標ﾃｷｽﾄが空です"},
    {Msg::CoordinateLineUnreadable, "座標ﾃｷｽﾄの %s 行目を読めません: \"%s\""},
    {Msg::CoordinateOutOfReach,
     "座標ﾃｷｽﾄの %s 行目の座標は加工できる範囲を超えています (±1000000000 未満): \"%s\""},
    {Msg::CentredCoordinateOutOfReach,
     "ﾜｰｸ領域のｾﾝﾀｰへ移すと座標ﾃｷｽﾄの %s 行目の座標が加工できる範囲を超えます "
     "(±1000000000 未満): \"%s\""},
    {Msg::NcWordNotNumber, "%s '%s' は数値ではありません (%s の NCﾌﾟﾛｸﾞﾗﾑには数値が必要です)"},
    {Msg::ProgramNumberNotOWord, "ﾌﾟﾛｸﾞﾗﾑ番号 '%s' は O と4桁までの数字で指定してください (%s)"},
    {Msg::ProgramLineTooLong, "%s は %s 文字より長い行を読めません: \"%s\""},

    {Msg::ProgramLineUnreadable, "NCﾌﾟﾛｸﾞﾗﾑの %s 行目を読めません: \"%s\""},
    {Msg::ProgramLineNotRun, "NCﾌﾟﾛｸﾞﾗﾑの %s 行目を読めません (%s): \"%s\""},
    {Msg::ProgramMoveBeforeStart, "G92 より前の移動です"},
    {Msg::ProgramNoMotion, "G00 か G01 がありません"},
    {Msg::ProgramNoFeed, "送り速度 F がありません"},
    {Msg::ProgramFeedNotPositive, "送り速度 F が 0 以下です"},
    {Msg::ProgramFeedTooSmall, "送り速度 F が 0.001 より小さい値です"},
    {Msg::ProgramNumberOutOfReach, "数値が加工できる範囲を超えています (±1000000000 未満)"},
    {Msg::ProgramAfterEnd, "M30 の後の指令です"},
    {Msg::ProgramStartWithoutAxes, "G92 に座標がありません"},
    {Msg::ProgramSecondStart, "2つ目の G92 です"},
    {Msg::WorkAreaExceeded, "ﾜｰｸ領域を %s はみ出しています"},
    {Msg::RapidRateNotPositive, "早送り速度は1以上の整数を指定してください"},

    {Msg::OpNeedsFlatTool, "この加工には平ｴﾝﾄﾞﾐﾙ (--tool flat:径) を指定してください"},
    {Msg::OpNeedsVeeTool, "V彫りにはVﾋﾞｯﾄ (--tool vee:角度[:先端径]) を指定してください"},
    {Msg::VeeAngleOutOfRange, "Vﾋﾞｯﾄの角度は0度より大きく180度より小さく指定してください"},
    {Msg::OpValueNotPositive, "%sは正の数を指定してください"},
    {Msg::StepOverOutOfRange, "ｽﾃｯﾌﾟｵｰﾊﾞｰは工具径の 1〜100 %% で指定してください"},
    {Msg::TabHeightNotBelowDepth, "ﾀﾌﾞの高さは切込み深さより小さい正の数を指定してください"},
    {Msg::TooManyPasses, "切込み深さに対して1回の切込みが小さすぎます"},
    {Msg::NothingToCut, "削る輪郭がありません"},
    {Msg::ToolTooLarge, "工具 (径 %s) が大きすぎて、どの文字にも入りません"},
    {Msg::NoteCountersUncut, "工具が入らない穴が %s 個あります (削りません)"},
    {Msg::NoteNarrowLeft, "工具より細い部分が削り残ります (面積 %s)"},
    {Msg::OpFigures, "ﾊﾟｽ %s 輪郭 %s ﾀﾌﾞ %s"},

    {Msg::Cancelled, "中止しました"},
    {Msg::ProgressPercent, "ﾃﾞｰﾀ作成中... %s%%"},

    {Msg::SeriesLineFailed, "%s 行目: %s"},
    {Msg::SeriesLinesFailed, "%s 行のうち %s 行を作成できませんでした"},
    {Msg::SeriesNameTaken, "出力先 %s は %s 行目の出力先と同じです"},
    {Msg::SeriesListEmpty, "ファイル %s に文字列がありません"},

    {Msg::OptionNeedsValue, "値がありません"},
    {Msg::UnknownArgument, "'%s' は不明な引数です"},
    {Msg::ValueNotAChoice, "'%s' は指定できません (%s のいずれか)"},
    {Msg::ValueNotAColor, "'%s' は色ではありません (0xBBGGRR か Red などの色名)"},
    {Msg::ValueNotAPair, "'%s' の形が違います (例: %s)"},
    {Msg::ValueNotPositive, "'%s' は正の数ではありません"},
    {Msg::ValueNotANumber, "'%s' は数ではありません"},
    {Msg::ValueNotALength, "'%s' は長さではありません (例: 7.5mm, 0.3in)"},
    {Msg::ValueNotASpacing, "'%s' は行間になりません (例: 1.2 (em の倍数), 10mm, 0.4in)"},
    {Msg::SpacingNeedsHeight, "行間を長さ '%s' で指定するには、文字の高さも長さで指定してください"},
    {Msg::ValueNegative, "'%s' は 0 以上の数ではありません"},
    {Msg::ValueBelow, "'%s' は %s 以上ではありません"},
    {Msg::ValueAbove, "'%s' は %s 以下ではありません"},
    {Msg::ValueNotAProgramNumber,
     "'%s' は NCﾌﾟﾛｸﾞﾗﾑの数値にできません (指数表記のない ±1000000000 未満の数)"},
    {Msg::ValueBreaksProgramLine, "改行や NUL を含む値は NCﾌﾟﾛｸﾞﾗﾑに書けません"},
    {Msg::GiveOneOf, "%s か %s のどちらかを指定してください"},
    {Msg::GiveNotBoth, "%s と %s は同時に指定できません"},
    {Msg::SameFileTwice, "%s と %s は同じファイル %s です"},
    {Msg::NcFromMakesOnlyNc,
     "--nc-from で作れるのは NCﾌﾟﾛｸﾞﾗﾑ (--nc)、図面 (--dxf, --svg) と --stats だけです"},
    {Msg::NoOutputNamed,
     "出力先を1つ以上指定してください (--txt, --nc, --font-bmp, --outline-bmp, --dxf, --svg, --stats)"},
    {Msg::ImageToStdout, "画像は標準出力に書き出せません"},
    {Msg::DrawingToStdout, "図面 (--dxf, --svg) は標準出力に書き出せません"},
    {Msg::TwoTextsToStdout, "標準出力に書き出せるﾃｷｽﾄは1つだけです"},
    {Msg::SeriesNameNeedsField, "'%s' に {n} か {text} を含めてください (行ごとのファイル名)"},
    {Msg::SeriesToStdout, "--text-file の結果は標準出力に書き出せません"},
    {Msg::NeedsTextFile, "--text-file と共に指定してください"},

    {Msg::Usage,
     "使い方: tracemill --text 文字列 [ｵﾌﾟｼｮﾝ...]\n"
     "        tracemill --nc-from 座標ﾃｷｽﾄ [ｵﾌﾟｼｮﾝ...]\n"
     "        tracemill --help | --version\n"},
};

constexpr bool RowsInIdOrder() {
    if (std::size(kMessages) != static_cast<std::size_t>(Msg::kCount)) return false;
    for (std::size_t i = 0; i < std::size(kMessages); ++i)
        if (static_cast<std::size_t>(kMessages[i].id) != i) return false;
    return true;
}
static_assert(RowsInIdOrder(), "one row per message id, in the order of the ids");

}  // namespace

std::string_view MessageText(Msg id) {
    const auto index = static_cast<std::size_t>(id);
    if (index >= std::size(kMessages)) return {};
    return kMessages[index].text;
}

std::string FormatMessage(Msg id, const std::vector<std::string>& args) {
    const std::string_view text = MessageText(id);
    std::string out;
    out.reserve(text.size() + 32);
    std::size_t next = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size()) {
            if (text[i + 1] == 's') {
                if (next < args.size()) out += args[next];
                ++next;
                ++i;
                continue;
            }
            if (text[i + 1] == '%') {
                out += '%';
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    assert(next == args.size() && "a message got a different number of arguments than it has");
    return out;
}

std::string WithReason(std::string message, std::string_view reason) {
    if (reason.empty()) return message;
    message += ": ";
    message += reason;
    return message;
}

std::string FileErrorReason(int error) {
    switch (error) {
    case 0: return {};
    case ENOSPC: return Message(Msg::ReasonDiskFull);
    case EDQUOT: return Message(Msg::ReasonQuotaExceeded);
    case EACCES:
    case EPERM: return Message(Msg::ReasonNoPermission);
    case EROFS: return Message(Msg::ReasonReadOnlyFileSystem);
    case ENOENT: return Message(Msg::ReasonNoFolder);
    case ENOTDIR: return Message(Msg::ReasonNotAFolder);
    case EISDIR: return Message(Msg::ReasonIsAFolder);
    case EFBIG: return Message(Msg::ReasonFileTooLarge);
    case EIO: return Message(Msg::ReasonInputOutput);
    case ELOOP: return Message(Msg::ReasonLinkLoop);
    case ENAMETOOLONG: return Message(Msg::ReasonNameTooLong);
    case EBUSY:
    case ETXTBSY: return Message(Msg::ReasonBusy);
    case EINVAL: return Message(Msg::ReasonNotWritableName);
    default: {
        const char* name = ::strerrorname_np(error);
        return Message(Msg::ReasonOther, name ? std::string(name) : std::to_string(error));
    }
    }
}

}  // namespace tracemill
