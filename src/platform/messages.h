// Every text the program shows the user about a failure, a refusal or a question, in one
// table: a failure has one id, the id one text in each language, and Message() is the one place
// where an id and its arguments become the text shown. Window captions, menu items and hints
// stay with the window that builds them.
//
// Each id has a Japanese text and an English one, filled from the same arguments in the same
// order; the process's language (platform/language.h) picks which one Message() uses.
//
// Texts are UTF-8 with "%s" for each argument, in order ("%%" for a percent sign). The
// program's own texts write katakana in half-width forms, as the older texts do, except the
// word "ファイル", which they spell in full width as the oldest do.
#pragma once

#include <concepts>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/shown_text.h"

namespace tracemill {

enum class Msg {
    // Numbers, files and the settings file.
    NotAnInteger,         // 'text'
    NotANumber,           // 'text'
    SettingsNotWritable,  // path
    FileNotCreated,       // path
    FileNotReadable,      // path
    FileTooLarge,         // path, limit in MB
    FileNotText,          // path
    StdoutNotWritable,
    OutOfMemory,
    WindowNotStarted,  // path
    NoDisplay,

    // Why a file could not be written, after the message that names it (from errno).
    ReasonDiskFull,
    ReasonQuotaExceeded,
    ReasonNoPermission,
    ReasonReadOnlyFileSystem,
    ReasonNoFolder,
    ReasonNotAFolder,
    ReasonIsAFolder,
    ReasonFileTooLarge,
    ReasonInputOutput,
    ReasonLinkLoop,
    ReasonNameTooLong,
    ReasonBusy,
    ReasonNotWritableName,
    ReasonOther,  // the error's name ("EXDEV")

    // The make-data command, saving and the options dialog.
    NoString,
    NoData,
    ConfirmDefaults,
    FatalError,

    // Fonts and glyph outlines.
    FontNotFound,  // family
    NoUsableFont,
    FontFileNotOpened,  // path
    FontHasNoOutlines,  // path
    FontSizeNotSet,
    FontSizeOutOfRange,  // pixels
    FreeTypeNotStarted,
    GlyphNotLoaded,  // U+XXXX
    GlyphNotOutline,
    GlyphBufferTooSmall,    // U+XXXX, bytes needed, bytes given
    GlyphIdNotLoaded,       // face:glyph
    GlyphIdBufferTooSmall,  // face:glyph, bytes needed, bytes given
    GlyphFaceUnknown,
    AdvanceTooLarge,
    ContourEndInvalid,
    ContourWithoutOnPoint,
    MixedControlPoints,
    CubicControlsIncomplete,
    OutlineTooLarge,
    LinesDoNotFitHeight,
    JobFontMissing,         // job file, the font it names
    StrokeFontLineInvalid,  // path, line number
    StrokeFontEmpty,        // path
    NotInStrokeFont,
    GlyphsMissing,         // the characters ("U+20BB7 𠮷, ...")
    ConfirmGlyphsMissing,  // the characters

    // The outline tracer.
    DivisionCountBelowOne,
    ToleranceNotPositive,
    ForeignOutlineRecord,  // record type
    DamagedOutline,
    CoordinateTextTooLarge,              // limit in MB
    CoordinateTextTooLargeForTolerance,  // limit in MB
    InvalidUtf8,                         // byte position, from 1
    LetteringTooLong,                    // the most characters
    VerticalNeedsFontFile,

    // The NC program generator.
    CoordinateTextEmpty,
    CoordinateLineUnreadable,     // line number, the line
    CoordinateOutOfReach,         // line number, the line
    CentredCoordinateOutOfReach,  // line number, the line
    NcWordNotNumber,              // the setting's name, 'text', the machine
    ProgramNumberNotOWord,        // 'text', the machine
    ProgramLineTooLong,           // the machine, its longest line, the line
    NcWordTooManyDigits,          // the setting's name, 'text', the machine, its most digits
    CoordinateTooManyDigits,      // the machine, its most digits, line number, the line
    NcFeedRoundsToZero,           // 'text', the machine

    // Reading an NC program back, and the work area it cuts in.
    ProgramLineUnreadable,  // line number, the line
    ProgramLineNotRun,      // line number, why (one of those below), the line
    ProgramMoveBeforeStart,
    ProgramNoMotion,
    ProgramNoFeed,
    ProgramFeedNotPositive,
    ProgramFeedTooSmall,
    ProgramNumberOutOfReach,
    ProgramAfterEnd,
    ProgramStartWithoutAxes,
    ProgramSecondStart,
    WorkAreaExceeded,  // the sides and amounts ("X+12.5 / Y-3")
    RapidRateNotPositive,
    ReadingProgram,

    // The operations of a tool with its own width.
    OpNeedsFlatTool,
    OpNeedsVeeTool,
    VeeAngleOutOfRange,
    OpValueNotPositive,  // what it is
    StepOverOutOfRange,
    TabHeightNotBelowDepth,
    TooManyPasses,
    NothingToCut,
    ToolTooLarge,       // tool diameter
    NoteCountersUncut,  // count
    NoteNarrowLeft,     // area
    OpFigures,          // passes, profiles, tabs

    // The names of values, as the messages above name them (OpValueNotPositive,
    // NcWordNotNumber).
    NameToolDiameter,
    NameTipDiameter,
    NameDepth,
    NameStepDown,
    NameFeed,
    NamePlungeFeed,
    NameFinish,
    NameClearMargin,
    NameTabWidth,
    NameZMoveDistance,
    NameSpindleSpeed,

    // The controllers, as the options dialog lists them and the messages above name them.
    MachineStandard,
    MachineLinuxCnc,
    MachineGrbl,
    MachineMach,
    MachineFanuc,

    // A job's figures, on the path page and from --stats.
    JobFigures,       // cutting length, rapid length, plunges, the estimated time
    CurveDeviation,   // the largest deviation of the traced path from the font's curves
    TimeHours,        // hours, minutes, seconds
    TimeMinutes,      // minutes, seconds
    LetteringExtent,  // X from, X to, Y from, Y to

    // Long runs.
    Cancelled,
    ProgressPercent,  // percent done

    // Series runs (a list of texts, one run per line).
    SeriesLineFailed,   // line number, the message
    SeriesLinesFailed,  // lines listed, lines failed
    SeriesNameTaken,    // path, the earlier line's number
    SeriesListEmpty,    // path

    // Usage errors of the command line (the option is shown before the text).
    OptionNeedsValue,
    UnknownArgument,         // the argument
    ValueNotAChoice,         // 'value', the choices
    ValueNotAColor,          // 'value'
    ValueNotAPair,           // 'value', an example
    ValueNotPositive,        // 'value'
    ValueNotANumber,         // 'value'
    ValueNotALength,         // 'value'
    ValueNotASpacing,        // 'value'
    SpacingNeedsHeight,      // 'value'
    ValueNegative,           // 'value'
    ValueBelow,              // 'value', the least value
    ValueAbove,              // 'value', the largest value
    ValueNotAProgramNumber,  // 'value'
    ValueBreaksProgramLine,
    GiveOneOf,      // option, option
    GiveNotBoth,    // option, option
    SameFileTwice,  // option, option, the name
    NcFromMakesOnlyNc,
    NoOutputNamed,
    ImageToStdout,
    DrawingToStdout,
    TwoTextsToStdout,
    SeriesNameNeedsField,
    SeriesToStdout,
    NeedsTextFile,

    // The usage lines of the command line.
    Usage,

    kCount
};

// The text of an id with its "%s" still in it.
std::string_view MessageText(Msg id);

// The text of an id with each "%s" replaced by the next argument; missing arguments are empty.
std::string FormatMessage(Msg id, const std::vector<std::string>& args);

namespace message_detail {
inline std::string Arg(std::string_view text) { return std::string(text); }
inline std::string Arg(const char* text) { return text ? std::string(text) : std::string(); }
inline std::string Arg(const std::string& text) { return text; }
// A file name may hold anything but '/' and NUL: shown escaped, and whole.
inline std::string Arg(const std::filesystem::path& path) {
    return ShownText(path.string(), std::string::npos);
}
template <std::integral T>
requires(!std::is_same_v<T, bool> && !std::is_same_v<T, char>) std::string Arg(T value) {
    return std::to_string(value);
}
}  // namespace message_detail

// Message(Msg::FileNotCreated, path): the text the user reads. Arguments may be texts, paths or
// integers.
template <class... Args>
std::string Message(Msg id, const Args&... args) {
    return FormatMessage(id, {message_detail::Arg(args)...});
}

// A message followed by the reason a library or a lower layer gave: "<message>: <reason>";
// the message alone when there is no reason.
std::string WithReason(std::string message, std::string_view reason);

// Why a file could not be written or read, from an errno value: "ﾃﾞｨｽｸに空きがありません",
// ...; "" for 0.
std::string FileErrorReason(int error);

}  // namespace tracemill
