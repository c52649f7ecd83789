/*
 * Holds the user-visible texts in two languages and builds finished messages from them. An id is
 * the index of its row, which the compiler checks, so a lookup is one array access; the current
 * language picks the column. FormatMessage then puts the arguments in place of the "%s" marks, in
 * order. FileErrorReason turns an errno value into such a text, and WithReason joins a reason to
 * the message it explains. Texts are made in the language in force at that moment and do not
 * change afterwards.
 */
#include "platform/messages.h"

#include <array>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/language.h"

namespace tracemill {
namespace {

// Each text in both languages side by side, so that no text can be added in one alone.
struct MessageRow {
    // Not used for finding a row, which goes by position; it is there so that RowsInIdOrder can
    // compare it with that position.
    Msg id;
    // The "%s" marks stand in the same order as in the English text. They carry no numbers and are
    // filled from left to right, so a translation that needs another order has to be reworded: the
    // caller passes one list of arguments for both languages.
    const char* japanese;
    // A percent sign meant for the reader is written "%%" in both columns, because FormatMessage
    // turns it into one. Code that takes the text from MessageTextIn directly still sees both
    // signs.
    const char* english;
};

// Half-width katakana throughout, except for the word "ファイル": the oldest texts, which users
// know by their exact wording ("ファイル %s を作成できません"), spell it in full width, and every
// text naming a file spells it as they do (menus keep their half-width "ﾌｧｲﾙ").
constexpr MessageRow kMessages[] = {
    {Msg::NotAnInteger, "'%s' は整数ではありません", "'%s' is not an integer"},
    {Msg::NotANumber, "'%s' は数値ではありません", "'%s' is not a number"},
    {Msg::SettingsNotWritable, "%s に書き込めません", "Cannot write to %s"},
    {Msg::FileNotCreated, "ファイル %s を作成できません", "Cannot create file %s"},
    {Msg::FileNotReadable, "ファイル %s を読めません", "Cannot read file %s"},
    {Msg::FileTooLarge, "ファイル %s が大きすぎます (%s MB を超えます)",
     "File %s is too large (more than %s MB)"},
    {Msg::FileNotText, "ファイル %s はﾃｷｽﾄではありません (NUL ﾊﾞｲﾄがあります)",
     "File %s is not text (it holds NUL bytes)"},
    {Msg::StdoutNotWritable, "標準出力に書き込めません", "Cannot write to standard output"},
    {Msg::OutOfMemory, "ﾒﾓﾘが不足しています", "Out of memory"},
    {Msg::WindowNotStarted, "ｳｨﾝﾄﾞｳのﾌﾟﾛｸﾞﾗﾑ %s を起動できません", "Cannot start the window program %s"},
    {Msg::NoDisplay,
     "ｳｨﾝﾄﾞｳを開く画面がありません (DISPLAY も WAYLAND_DISPLAY も設定されていません)。"
     "ｺﾏﾝﾄﾞﾗｲﾝの使い方は tracemill --help で表示されます",
     "No display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set). "
     "tracemill --help shows how to use the command line"},

    {Msg::ReasonDiskFull, "ﾃﾞｨｽｸに空きがありません", "The disk is full"},
    {Msg::ReasonQuotaExceeded, "ﾃﾞｨｽｸの使用量の上限を超えます", "The disk quota would be exceeded"},
    {Msg::ReasonNoPermission, "書き込む権限がありません", "No permission to write"},
    {Msg::ReasonReadOnlyFileSystem, "読み取り専用のファイルｼｽﾃﾑです", "The file system is read-only"},
    {Msg::ReasonNoFolder, "ﾌｫﾙﾀﾞがありません", "The folder does not exist"},
    {Msg::ReasonNotAFolder, "途中の名前がﾌｫﾙﾀﾞではありません", "A name on the way is not a folder"},
    {Msg::ReasonIsAFolder, "ﾌｫﾙﾀﾞです", "It is a folder"},
    {Msg::ReasonFileTooLarge, "ファイルが大きすぎます", "The file is too large"},
    {Msg::ReasonInputOutput, "入出力ｴﾗｰです", "Input/output error"},
    {Msg::ReasonLinkLoop, "ｼﾝﾎﾞﾘｯｸﾘﾝｸが循環しています", "Symbolic links form a loop"},
    {Msg::ReasonNameTooLong, "名前が長すぎます", "The name is too long"},
    {Msg::ReasonBusy, "使用中です", "It is in use"},
    {Msg::ReasonNotWritableName, "この名前には書き込めません", "This name cannot be written"},
    {Msg::ReasonOther, "ｼｽﾃﾑのｴﾗｰ %s", "System error %s"},

    {Msg::NoString, "加工文字列が指定されていません", "No lettering given"},
    {Msg::NoData, "ﾃﾞｰﾀが存在しません", "There is no data"},
    {Msg::ConfirmDefaults, "ﾃﾞﾌｫﾙﾄ値をｾｯﾄします。よろしいですか ?", "Set the default values?"},
    {Msg::FatalError, "FatalError", "FatalError"},

    {Msg::FontNotFound, "ﾌｫﾝﾄ \"%s\" が見つかりません", "Font \"%s\" not found"},
    {Msg::NoUsableFont, "使用できるﾌｫﾝﾄがありません", "No usable font"},
    {Msg::FontFileNotOpened, "ﾌｫﾝﾄファイル %s を開けません", "Cannot open font file %s"},
    {Msg::FontHasNoOutlines, "ｱｳﾄﾗｲﾝを持たないﾌｫﾝﾄです: %s", "The font has no outlines: %s"},
    {Msg::FontSizeNotSet, "ﾌｫﾝﾄｻｲｽﾞを設定できません", "Cannot set the font size"},
    {Msg::FontSizeOutOfRange, "ﾌｫﾝﾄｻｲｽﾞが範囲外です (%s ﾋﾟｸｾﾙ)",
     "The font size is out of range (%s pixels)"},
    {Msg::FreeTypeNotStarted, "FreeType を初期化できません", "Cannot initialise FreeType"},
    {Msg::GlyphNotLoaded, "文字 %s のｱｳﾄﾗｲﾝを取得できません", "Cannot load the outline of character %s"},
    {Msg::GlyphNotOutline, "ｱｳﾄﾗｲﾝ形式の字形ではありません", "The glyph is not an outline"},
    {Msg::GlyphBufferTooSmall,
     "文字 %s のｱｳﾄﾗｲﾝがﾊﾞｯﾌｧに入りません (%s ﾊﾞｲﾄ必要、%s ﾊﾞｲﾄしかありません)",
     "The outline of character %s does not fit in the buffer (%s bytes needed, only %s bytes given)"},
    {Msg::GlyphIdNotLoaded, "字形 %s のｱｳﾄﾗｲﾝを取得できません", "Cannot load the outline of glyph %s"},
    {Msg::GlyphIdBufferTooSmall,
     "字形 %s のｱｳﾄﾗｲﾝがﾊﾞｯﾌｧに入りません (%s ﾊﾞｲﾄ必要、%s ﾊﾞｲﾄしかありません)",
     "The outline of glyph %s does not fit in the buffer (%s bytes needed, only %s bytes given)"},
    {Msg::GlyphFaceUnknown, "ﾌｫﾝﾄの番号が範囲外です", "The font number is out of range"},
    {Msg::AdvanceTooLarge, "送り幅が大きすぎます", "The advance is too large"},
    {Msg::ContourEndInvalid, "ｱｳﾄﾗｲﾝの輪郭の終点が不正です",
     "A contour of the outline ends at an invalid point"},
    {Msg::ContourWithoutOnPoint, "曲線上の点のない輪郭があります",
     "A contour has no point on the curve"},
    {Msg::MixedControlPoints, "2次と3次の制御点が混在しています",
     "Quadratic and cubic control points are mixed"},
    {Msg::CubicControlsIncomplete, "3次曲線の制御点が揃っていません",
     "A cubic curve lacks a control point"},
    {Msg::OutlineTooLarge, "ｱｳﾄﾗｲﾝの座標が大きすぎます (±32767 ﾋﾟｸｾﾙを超えます)",
     "The outline's coordinates are too large (beyond ±32767 pixels)"},
    {Msg::LinesDoNotFitHeight, "その行間では、行が文字列全体のｲﾝｸの高さに収まりません",
     "With that line spacing, the lines do not fit in the height of the lettering's ink"},
    {Msg::JobFontMissing, "ｼﾞｮﾌﾞ %s のﾌｫﾝﾄ \"%s\" がｲﾝｽﾄｰﾙされていません",
     "Job %s: the font \"%s\" is not installed"},
    {Msg::StrokeFontLineInvalid, "一筆書きﾌｫﾝﾄ %s の %s 行目を読めません",
     "Cannot read stroke font %s at line %s"},
    {Msg::StrokeFontEmpty, "一筆書きﾌｫﾝﾄ %s に字形がありません", "Stroke font %s has no glyphs"},
    {Msg::NotInStrokeFont, "一筆書きﾌｫﾝﾄにない文字です", "The character is not in the stroke font"},
    {Msg::GlyphsMissing, "ﾌｫﾝﾄにない文字があります: %s", "Characters not in the font: %s"},
    {Msg::ConfirmGlyphsMissing,
     "ﾌｫﾝﾄにない文字があります: %s\nこれらの文字は代わりの記号の形で加工されます。このまま作成しますか "
     "?",
     "Characters not in the font: %s\nThey will be cut as the font's stand-in symbol. Make the data "
     "anyway?"},

    {Msg::DivisionCountBelowOne, "多点線(ｽﾌﾟﾗｲﾝ)の分割数は1以上を指定してください",
     "Give a spline division count of 1 or more"},
    {Msg::ToleranceNotPositive, "許容誤差は0より大きい数値を指定してください",
     "Give a tolerance greater than 0"},
    {Msg::ForeignOutlineRecord, "未対応のｱｳﾄﾗｲﾝ形式です (種類 %s)",
     "Unsupported outline format (type %s)"},
    {Msg::DamagedOutline, "ｱｳﾄﾗｲﾝﾃﾞｰﾀが壊れています", "The outline data is damaged"},
    {Msg::CoordinateTextTooLarge,
     "座標ﾃｷｽﾄが大きすぎます (%s MB を超えます)。分割数を小さくしてください",
     "The coordinate text is too large (more than %s MB). Give a smaller division count"},
    {Msg::CoordinateTextTooLargeForTolerance,
     "座標ﾃｷｽﾄが大きすぎます (%s MB を超えます)。許容誤差を大きくしてください",
     "The coordinate text is too large (more than %s MB). Give a larger tolerance"},
    {Msg::InvalidUtf8, "文字列が正しいUTF-8ではありません (%s ﾊﾞｲﾄ目)",
     "The lettering is not valid UTF-8 (byte %s)"},
    {Msg::LetteringTooLong, "文字列が長すぎます (%s 文字まで)",
     "The lettering is too long (at most %s characters)"},
    {Msg::VerticalNeedsFontFile, "縦書きにはﾌｫﾝﾄファイルが必要です",
     "Vertical lettering needs a font file"},

    {Msg::CoordinateTextEmpty, "座標ﾃｷｽﾄが空です", "The coordinate text is empty"},
    {Msg::CoordinateLineUnreadable, "座標ﾃｷｽﾄの %s 行目を読めません: \"%s\"",
     "Cannot read line %s of the coordinate text: \"%s\""},
    {Msg::CoordinateOutOfReach,
     "座標ﾃｷｽﾄの %s 行目の座標は加工できる範囲を超えています (±1000000000 未満): \"%s\"",
     "A coordinate on line %s of the coordinate text is beyond what can be machined (less than "
     "±1000000000): \"%s\""},
    {Msg::CentredCoordinateOutOfReach,
     "ﾜｰｸ領域のｾﾝﾀｰへ移すと座標ﾃｷｽﾄの %s 行目の座標が加工できる範囲を超えます "
     "(±1000000000 未満): \"%s\"",
     "Moved to the centre of the work area, a coordinate on line %s of the coordinate text is beyond "
     "what can be machined (less than ±1000000000): \"%s\""},
    {Msg::NcWordNotNumber, "%s '%s' は数値ではありません (%s の NCﾌﾟﾛｸﾞﾗﾑには数値が必要です)",
     "Not a number: %s '%s' (an NC program for %s needs a number)"},
    {Msg::ProgramNumberNotOWord, "ﾌﾟﾛｸﾞﾗﾑ番号 '%s' は O と4桁までの数字で指定してください (%s)",
     "Give the program number '%s' as O and up to 4 digits (%s)"},
    {Msg::ProgramLineTooLong, "%s は %s 文字より長い行を読めません: \"%s\"",
     "%s cannot read lines longer than %s characters: \"%s\""},
    {Msg::NcWordTooManyDigits, "%s '%s' は %s が読める桁数 (%s 桁) を超えます",
     "%s '%s' has more digits than %s reads (%s)"},
    {Msg::CoordinateTooManyDigits, "%s は %s 桁を超える数値を読めません: 座標ﾃｷｽﾄの %s 行目: \"%s\"",
     "%s cannot read numbers of more than %s digits: line %s of the coordinate text: \"%s\""},
    {Msg::NcFeedRoundsToZero, "送り速度 '%s' はこのﾌﾟﾛｸﾞﾗﾑの単位と桁数では 0 になります (%s)",
     "The feed '%s' rounds to 0 in this program's unit and decimals (%s)"},

    {Msg::ProgramLineUnreadable, "NCﾌﾟﾛｸﾞﾗﾑの %s 行目を読めません: \"%s\"",
     "Cannot read line %s of the NC program: \"%s\""},
    {Msg::ProgramLineNotRun, "NCﾌﾟﾛｸﾞﾗﾑの %s 行目を読めません (%s): \"%s\"",
     "Cannot read line %s of the NC program (%s): \"%s\""},
    {Msg::ProgramMoveBeforeStart, "G92 より前の移動です", "a move before G92"},
    {Msg::ProgramNoMotion, "G00 か G01 がありません", "no G00 or G01"},
    {Msg::ProgramNoFeed, "送り速度 F がありません", "no feed rate F"},
    {Msg::ProgramFeedNotPositive, "送り速度 F が 0 以下です", "feed rate F is 0 or less"},
    {Msg::ProgramFeedTooSmall, "送り速度 F が 0.001 より小さい値です", "feed rate F is less than 0.001"},
    {Msg::ProgramNumberOutOfReach, "数値が加工できる範囲を超えています (±1000000000 未満)",
     "a number beyond what can be machined (less than ±1000000000)"},
    {Msg::ProgramAfterEnd, "M30 の後の指令です", "a command after M30"},
    {Msg::ProgramStartWithoutAxes, "G92 に座標がありません", "G92 without coordinates"},
    {Msg::ProgramSecondStart, "2つ目の G92 です", "a second G92"},
    {Msg::WorkAreaExceeded, "ﾜｰｸ領域を %s はみ出しています", "Beyond the work area by %s"},
    {Msg::RapidRateNotPositive, "早送り速度は1以上の整数を指定してください",
     "Give a rapid rate as a whole number of 1 or more"},
    {Msg::ReadingProgram, "ﾌﾟﾛｸﾞﾗﾑを読んでいます...", "Reading the program..."},

    {Msg::OpNeedsFlatTool, "この加工には平ｴﾝﾄﾞﾐﾙ (--tool flat:径) を指定してください",
     "This operation needs a flat end mill (--tool flat:diameter)"},
    {Msg::OpNeedsVeeTool, "V彫りにはVﾋﾞｯﾄ (--tool vee:角度[:先端径]) を指定してください",
     "V-carving needs a V-bit (--tool vee:angle[:tip diameter])"},
    {Msg::VeeAngleOutOfRange, "Vﾋﾞｯﾄの角度は0度より大きく180度より小さく指定してください",
     "Give the V-bit's angle as more than 0 and less than 180 degrees"},
    {Msg::OpValueNotPositive, "%sは正の数を指定してください", "Give %s as a positive number"},
    {Msg::StepOverOutOfRange, "ｽﾃｯﾌﾟｵｰﾊﾞｰは工具径の 1〜100 %% で指定してください",
     "Give the step-over as 1 to 100 %% of the tool diameter"},
    {Msg::TabHeightNotBelowDepth, "ﾀﾌﾞの高さは切込み深さより小さい正の数を指定してください",
     "Give the tab height as a positive number less than the depth"},
    {Msg::TooManyPasses, "切込み深さに対して1回の切込みが小さすぎます",
     "The step-down is too small for the depth"},
    {Msg::NothingToCut, "削る輪郭がありません", "There is no contour to cut"},
    {Msg::ToolTooLarge, "工具 (径 %s) が大きすぎて、どの文字にも入りません",
     "The tool (diameter %s) is too large to fit in any character"},
    {Msg::NoteCountersUncut, "工具が入らない穴が %s 個あります (削りません)",
     "%s holes are too small for the tool (left uncut)"},
    {Msg::NoteNarrowLeft, "工具より細い部分が削り残ります (面積 %s)",
     "Parts narrower than the tool are left uncut (area %s)"},
    {Msg::OpFigures, "ﾊﾟｽ %s 輪郭 %s ﾀﾌﾞ %s", "passes %s contours %s tabs %s"},

    {Msg::NameToolDiameter, "工具径", "the tool diameter"},
    {Msg::NameTipDiameter, "先端径", "the tip diameter"},
    {Msg::NameDepth, "切込み深さ", "the depth"},
    {Msg::NameStepDown, "1回の切込み", "the step-down"},
    {Msg::NameFeed, "加工送り速度", "the feed rate"},
    {Msg::NamePlungeFeed, "突込み送り速度", "the plunge feed rate"},
    {Msg::NameFinish, "仕上げ代", "the finishing allowance"},
    {Msg::NameClearMargin, "周囲の幅", "the width cleared around"},
    {Msg::NameTabWidth, "ﾀﾌﾞの幅", "the tab width"},
    {Msg::NameZMoveDistance, "Z軸移動距離", "the Z travel"},
    {Msg::NameSpindleSpeed, "主軸回転数", "the spindle speed"},

    {Msg::MachineStandard, "標準", "the standard controller"},
    {Msg::MachineLinuxCnc, "LinuxCNC", "LinuxCNC"},
    {Msg::MachineGrbl, "GRBL 1.1", "GRBL 1.1"},
    {Msg::MachineMach, "Mach3/Mach4", "Mach3/Mach4"},
    {Msg::MachineFanuc, "Fanuc系", "Fanuc-type controllers"},

    {Msg::JobFigures, "切削長 %s 早送り長 %s ﾌﾟﾗﾝｼﾞ %s 推定時間 %s",
     "cutting length %s rapid length %s plunges %s estimated time %s"},
    {Msg::CurveDeviation, "最大誤差 %s", "largest deviation %s"},
    {Msg::TimeHours, "%s時間%s分%s秒", "%s h %s min %s s"},
    {Msg::TimeMinutes, "%s分%s秒", "%s min %s s"},
    {Msg::LetteringExtent, "切削範囲 X%s〜%s Y%s〜%s", "extent X %s to %s Y %s to %s"},

    {Msg::Cancelled, "中止しました", "Cancelled"},
    {Msg::ProgressPercent, "ﾃﾞｰﾀ作成中... %s%%", "Making data... %s%%"},

    {Msg::SeriesLineFailed, "%s 行目: %s", "line %s: %s"},
    {Msg::SeriesLinesFailed, "%s 行のうち %s 行を作成できませんでした",
     "Of %s lines, %s could not be made"},
    {Msg::SeriesNameTaken, "出力先 %s は %s 行目の出力先と同じです",
     "Output %s is the same as the output of line %s"},
    {Msg::SeriesListEmpty, "ファイル %s に文字列がありません", "File %s holds no lettering"},

    {Msg::OptionNeedsValue, "値がありません", "value missing"},
    {Msg::UnknownArgument, "'%s' は不明な引数です", "'%s' is an unknown argument"},
    {Msg::ValueNotAChoice, "'%s' は指定できません (%s のいずれか)", "'%s' cannot be given (one of %s)"},
    {Msg::ValueNotAColor, "'%s' は色ではありません (0xBBGGRR か Red などの色名)",
     "'%s' is not a colour (0xBBGGRR or a colour name such as Red)"},
    {Msg::ValueNotAPair, "'%s' の形が違います (例: %s)", "'%s' has the wrong form (example: %s)"},
    {Msg::ValueNotPositive, "'%s' は正の数ではありません", "'%s' is not a positive number"},
    {Msg::ValueNotANumber, "'%s' は数ではありません", "'%s' is not a number"},
    {Msg::ValueNotALength, "'%s' は長さではありません (例: 7.5mm, 0.3in)",
     "'%s' is not a length (example: 7.5mm, 0.3in)"},
    {Msg::ValueNotASpacing, "'%s' は行間になりません (例: 1.2 (em の倍数), 10mm, 0.4in)",
     "'%s' is not a line spacing (example: 1.2 (times the em), 10mm, 0.4in)"},
    {Msg::SpacingNeedsHeight, "行間を長さ '%s' で指定するには、文字の高さも長さで指定してください",
     "To give the line spacing as a length '%s', give the letter height as a length too"},
    {Msg::ValueNegative, "'%s' は 0 以上の数ではありません", "'%s' is not a number of 0 or more"},
    {Msg::ValueBelow, "'%s' は %s 以上ではありません", "'%s' is not %s or more"},
    {Msg::ValueAbove, "'%s' は %s 以下ではありません", "'%s' is not %s or less"},
    {Msg::ValueNotAProgramNumber,
     "'%s' は NCﾌﾟﾛｸﾞﾗﾑの数値にできません (指数表記のない ±1000000000 未満の数)",
     "'%s' cannot be a number in an NC program (a number less than ±1000000000, without exponent)"},
    {Msg::ValueBreaksProgramLine, "改行や NUL を含む値は NCﾌﾟﾛｸﾞﾗﾑに書けません",
     "A value with a line break or NUL cannot be written into an NC program"},
    {Msg::GiveOneOf, "%s か %s のどちらかを指定してください", "Give either %s or %s"},
    {Msg::GiveNotBoth, "%s と %s は同時に指定できません", "%s and %s cannot be given together"},
    {Msg::SameFileTwice, "%s と %s は同じファイル %s です", "%s and %s are the same file %s"},
    {Msg::NcFromMakesOnlyNc,
     "--nc-from で作れるのは NCﾌﾟﾛｸﾞﾗﾑ (--nc)、図面 (--dxf, --svg) と --stats だけです",
     "--nc-from makes only an NC program (--nc), drawings (--dxf, --svg) and --stats"},
    {Msg::NoOutputNamed,
     "出力先を1つ以上指定してください (--txt, --nc, --font-bmp, --outline-bmp, --dxf, --svg, --stats)",
     "Name at least one output (--txt, --nc, --font-bmp, --outline-bmp, --dxf, --svg, --stats)"},
    {Msg::ImageToStdout, "画像は標準出力に書き出せません",
     "Images cannot be written to standard output"},
    {Msg::DrawingToStdout, "図面 (--dxf, --svg) は標準出力に書き出せません",
     "Drawings (--dxf, --svg) cannot be written to standard output"},
    {Msg::TwoTextsToStdout, "標準出力に書き出せるﾃｷｽﾄは1つだけです",
     "Only one text can be written to standard output"},
    {Msg::SeriesNameNeedsField, "'%s' に {n} か {text} を含めてください (行ごとのファイル名)",
     "Put {n} or {text} in '%s' (a file name for each line)"},
    {Msg::SeriesToStdout, "--text-file の結果は標準出力に書き出せません",
     "The results of --text-file cannot be written to standard output"},
    {Msg::NeedsTextFile, "--text-file と共に指定してください", "Give it together with --text-file"},

    {Msg::Usage,
     "使い方: tracemill --text 文字列 [ｵﾌﾟｼｮﾝ...]\n"
     "        tracemill --nc-from 座標ﾃｷｽﾄ [ｵﾌﾟｼｮﾝ...]\n"
     "        tracemill --help | --version\n",
     "Usage: tracemill --text LETTERING [OPTION...]\n       tracemill --nc-from COORDINATE-TEXT "
     "[OPTION...]\n       tracemill --help | --version\n"},
};

// Checks at compile time that row i has the id with value i. MessageTextIn depends on this, as it
// indexes the table with the id and does not look at the row's own id.
constexpr bool RowsInIdOrder() {
    // The count comes first: an id added to the enum without a row makes the two differ, even when
    // all existing rows are still in their places.
    if (std::size(kMessages) != static_cast<std::size_t>(Msg::kCount)) return false;
    // With equal counts, a swapped, doubled or misplaced row shows up as an id that is not its
    // index: exchanging rows 3 and 4 already fails at i = 3.
    for (std::size_t i = 0; i < std::size(kMessages); ++i)
        if (static_cast<std::size_t>(kMessages[i].id) != i) return false;
    return true;
}
// Without this check a row in the wrong place would compile and show the user another message's
// text, possibly with a different number of arguments. A new message therefore needs its id and
// its row at the same position.
static_assert(RowsInIdOrder(), "one row per message id, in the order of the ids");

}  // namespace

// The view points into string literals, so it stays valid for the life of the process and needs no
// copy.
std::string_view MessageTextIn(Msg id, Language language) {
    const auto index = static_cast<std::size_t>(id);
    // Msg::kCount, or a larger value cast to Msg, has no row; it gives an empty text instead of a
    // read past the table.
    if (index >= std::size(kMessages)) return {};
    // Any language other than English falls to the Japanese column, so a third enum value would
    // show Japanese until it has a column and a case of its own here.
    return language == Language::English ? kMessages[index].english : kMessages[index].japanese;
}

// Asks for the language at each call. After SetLanguage the next text follows the new choice,
// while strings already built keep the old one.
std::string_view MessageText(Msg id) { return MessageTextIn(id, CurrentLanguage()); }

// Copies the text and fills each "%s" with the next argument: FileTooLarge with "a.txt" and "16"
// gives "File a.txt is too large (more than 16 MB)" in English. Arguments are finished strings, so
// numbers have to be turned into text before they get here.
std::string FormatMessage(Msg id, const std::vector<std::string>& args) {
    // Taken once, so a change of language by another thread cannot mix two languages within one
    // message.
    const std::string_view text = MessageText(id);
    std::string out;
    // The 32 extra bytes leave room for short arguments; longer ones, such as paths, make the
    // string grow as usual.
    out.reserve(text.size() + 32);
    // Counts the "%s" marks met so far, which is also the index of the argument for the next one.
    std::size_t next = 0;
    // Going byte by byte is fine for the Japanese texts: in UTF-8 each byte of a multi-byte
    // character is 0x80 or above, so none can be mistaken for '%' or 's'.
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The length test keeps text[i + 1] inside the view; a '%' as the last byte is copied as
        // it stands.
        if (text[i] == '%' && i + 1 < text.size()) {
            if (text[i + 1] == 's') {
                // The argument goes straight to the output and is not scanned again, so a file
                // named "a%s.txt" appears unchanged and takes no argument from a later mark.
                if (next < args.size()) out += args[next];
                // Counted even when the argument is missing, so that the assert at the end notices
                // too few arguments as well as too many.
                ++next;
                ++i;
                continue;
            }
            // ProgressPercent ends in "%s%%": with "40" the first mark gives 40 and this branch
            // adds a single percent sign.
            if (text[i + 1] == '%') {
                out += '%';
                ++i;
                continue;
            }
        }
        // Also reached by a '%' followed by some other character, which is kept, with that
        // character copied in the next round.
        out += text[i];
    }
    // In a build with NDEBUG the assert is gone: a missing argument then leaves a gap in the text
    // and a surplus one is dropped, but the message is still returned.
    assert(next == args.size() && "a message got a different number of arguments than it has");
    return out;
}

// Gives "Cannot create file a.nc: The disk is full" from the two parts. The message is taken by
// value and extended in place, so a caller's temporary is reused. The reason may itself be a
// joined text, which gives a chain from the general to the particular.
std::string WithReason(std::string message, std::string_view reason) {
    // FileErrorReason returns an empty text for 0, so its result can be passed on without a test
    // and no colon is left dangling.
    if (reason.empty()) return message;
    message += ": ";
    message += reason;
    return message;
}

// Takes the error number as an argument instead of reading errno, so a caller must save errno
// directly after the failing call, before closing or deleting anything that could overwrite it.
// The wording suits the writing of files, and the result is meant to follow a message through
// WithReason.
std::string FileErrorReason(int error) {
    switch (error) {
    // No error number means no reason to add; WithReason then leaves the message alone.
    case 0: return {};
    case ENOSPC: return Message(Msg::ReasonDiskFull);
    // Kept apart from the full disk: there may be free space, yet this user's share of it is used
    // up.
    case EDQUOT: return Message(Msg::ReasonQuotaExceeded);
    // The two numbers differ in the system's ground for refusing, file permissions or an operation
    // not permitted at all, but the user gets one text for both.
    case EACCES:
    case EPERM: return Message(Msg::ReasonNoPermission);
    case EROFS: return Message(Msg::ReasonReadOnlyFileSystem);
    // Creating a file does not fail because the file itself is missing, so when writing this
    // number points to a folder on the path that does not exist.
    case ENOENT: return Message(Msg::ReasonNoFolder);
    // Arises for a path such as a.txt/b.nc where a.txt is an ordinary file.
    case ENOTDIR: return Message(Msg::ReasonNotAFolder);
    case EISDIR: return Message(Msg::ReasonIsAFolder);
    case EFBIG: return Message(Msg::ReasonFileTooLarge);
    case EIO: return Message(Msg::ReasonInputOutput);
    case ELOOP: return Message(Msg::ReasonLinkLoop);
    case ENAMETOOLONG: return Message(Msg::ReasonNameTooLong);
    // ETXTBSY, given for writing to a program file that is being run, shares the text of EBUSY.
    case EBUSY:
    case ETXTBSY: return Message(Msg::ReasonBusy);
    // Opening a file can give this number when the file system does not accept a character in the
    // name.
    case EINVAL: return Message(Msg::ReasonNotWritableName);
    default: {
        // A GNU extension that returns the symbolic name, such as "ENODEV", or null for a number
        // it does not know. Unlike the text of strerror the name is not translated, so it fits
        // into a message of either language.
        const char* name = ::strerrorname_np(error);
        // The null test has to come before the std::string, which must not be built from a null
        // pointer. An unknown number appears in digits, as in "System error 9999".
        return Message(Msg::ReasonOther, name ? std::string(name) : std::to_string(error));
    }
    }
}

}  // namespace tracemill
