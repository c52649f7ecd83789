// The settings: the committed record, its defaults, and the one table that the record, the
// settings file, the options dialog and batch mode all work from.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/language.h"

namespace tracemill {

// A colour as 0x00BBGGRR (red in the low byte), kept as a signed 32-bit value as stored.
using Color = int32_t;

struct Settings {
    int32_t FontWorkX = 450;
    int32_t FontWorkY = 150;
    Color FontBmpBgColor = 0xFFFFFF;
    Color OutlineBmpLineColor = 0x000000;
    Color OutlineBmpBgColor = 0xFFFFFF;
    int32_t OutlineBmpLineWidth = 1;
    int32_t TxtCurveKind = 3;  // 1 two-point, 2 three-point, 3 multi-point, 4 by tolerance, 5 arcs
    int32_t TxtSplineDivNum = 5;
    double TxtCurveTolerance = 0.01;  // in coordinate units
    bool TxtVertical = false;         // vertical lettering (a column, top to bottom)
    // The lettering set as on a plate; these defaults lay it out as one plain line.
    bool TxtLines = false;  // line breaks start new lines
    // Baseline to baseline: a factor of the em ("1.2"), or with a height set a distance ("10mm").
    std::string TxtLineSpacing = "1.2";
    int32_t TxtAlign = 1;         // 1 left, 2 centre, 3 right (columns: top, centre, bottom)
    double TxtTracking = 0;       // added after each character, a factor of the em
    bool TxtKerning = false;      // the font's own kerning
    std::string TxtHeight;        // "7.5mm", "0.3in"; empty: the font's size in pixels
    int32_t TxtHeightOf = 1;      // 1 capitals, 2 em, 3 the ink of the lettering
    double TxtArcRadius = 0;      // above 0: the lettering on an arc of this radius
    int32_t TxtArcSide = 1;       // 1 outside (over the top), 2 inside (under the bottom)
    std::string TxtArcAngle;      // degrees to the lettering's middle; empty: the side's own
    bool TxtMirror = false;       // reflected in X
    double TxtRotate = 0;         // degrees counter-clockwise
    int32_t NcOutputPosKind = 2;  // 1 all coordinates, 2 changed coordinates only
    bool NcCenterWork = true;
    int32_t NcOriginToX = 0;
    int32_t NcOriginToY = 0;
    std::string NcProgNo = "O1321";
    int32_t NcZMoveDistance = 50;
    int32_t NcMoveSpeed = 900;
    int32_t NcRoundSpeed = 9000;
    int32_t NcRapidSpeed = 5000;  // units per minute, for the estimated machining time
    int32_t NcMachineKind = 1;    // the controller: the rows of the dialect table, 1 the original's
    int32_t NcUnitKind = 1;       // 1 the controller's own, 2 millimetres, 3 inches
    int32_t NcOrderKind = 1;      // 1 the font's order, 2 the shortest travel, inner contours first
    // The tool and what it does with the lettering. Lengths are in the program's unit; the
    // cutting feed and spindle speed are the program's (NcMoveSpeed, NcRoundSpeed).
    int32_t ToolKind = 1;          // 1 flat end mill, 2 V bit
    double ToolDiameter = 1.0;     // flat end mill
    double ToolAngle = 90.0;       // V bit: included angle in degrees
    double ToolTip = 0.0;          // V bit: diameter of its flat tip
    int32_t ToolPlungeFeed = 300;  // units per minute, entering the material
    // 1 outline (the engraving along the outline), 2 cut out, 3 cut in, 4 pocket, 5 clear around
    int32_t ToolOperation = 1;
    double ToolDepth = 1.0;     // total depth below the surface
    double ToolStepDown = 1.0;  // depth of one pass at most
    int32_t ToolStepOver = 40;  // percent of the tool's diameter between pocket rings
    int32_t ToolTabCount = 0;   // holding tabs on each cut-out profile
    double ToolTabWidth = 2.0;
    double ToolTabHeight = 0.5;
    // Rough passes stay this far off the finished wall; one last pass at full depth takes it.
    double ToolFinish = 0.0;
    int32_t ToolEntry = 1;         // 1 plunge straight down, 2 ramp down along the path
    double ToolClearMargin = 0.0;  // clear around: margin around the lettering; 0 the work area
    // The window's own preferences, which no job and no run of the command line takes.
    int32_t WindowLanguage = 1;  // 1 as the locale says, 2 Japanese, 3 English
};

// The pages of the options dialog, which are also the sections of the file.
enum class SettingPage { Font, Outline, Txt, Nc, Tool, Window };
inline constexpr std::array<SettingPage, 6> kSettingPages{SettingPage::Font, SettingPage::Outline,
                                                          SettingPage::Txt,  SettingPage::Nc,
                                                          SettingPage::Tool, SettingPage::Window};

enum class SettingKind {
    Integer,  // numeric edit holding decimal text
    Real,     // numeric edit holding a decimal fraction ("0.01")
    Color,    // colour picker
    Choice,   // radio group (TxtCurveKind 1..5, NcOutputPosKind 1..2, ...)
    Boolean,  // check box; written "1"/"0"
    Text,     // plain edit, copied as it stands
};

// How the command line reads the value of a setting's option.
enum class OptionRead {
    None,        // the row has no option
    Integer,     // a whole number (the dialog's integer rule), put into the edit as decimal text
    Real,        // a number above 0
    RealOrZero,  // a number of at least 0
    AnyNumber,   // any finite number
    Length,      // a number above 0 with its unit, "7.5mm" or "0.3in"
    Spacing,     // a number above 0 (a factor) or a length
    Text,        // copied as typed, as the program number is; a line break or NUL is refused
    // An NC word's number, copied as typed: a plain decimal (sign, digits, point, no exponent),
    // below the coordinates' limit in magnitude and at least `leastReal`.
    Number,
    Color,   // a colour name of the pickers (any letter case) or an integer 0xBBGGRR
    Choice,  // one of the names in `values`, which stand for the choices 1, 2, ...
    Switch,  // "on" or "off"
    Flag,    // no value: the option checks the box
};

struct SettingOption {
    const char* name = nullptr;  // "--div"
    OptionRead read = OptionRead::None;
    const char* values = nullptr;  // Choice rows: the names of the values 1, 2, ... separated by '|'
    // Two rows with the same name and a separator take the two parts of one value, in table
    // order: "--work 450x150" is the work area's width and height.
    char separator = 0;
    int32_t least = std::numeric_limits<int32_t>::min();  // Integer rows: the least value taken
    int32_t most = std::numeric_limits<int32_t>::max();   // Integer rows: the largest value taken
    double leastReal = -std::numeric_limits<double>::infinity();  // Number rows: the least value
    // A further option that sets this row and the others naming it to one value ("--bg-color").
    const char* shared = nullptr;
    // Rows sharing an option whose first row is a Choice with a separator: the value names the
    // choice first, then gives the rows whose `when` is that choice their parts in table order
    // ("--tool vee:60:0.2"). A row marked `optional` may be left out at the end: it then takes
    // its default.
    const char* when = nullptr;
    bool optional = false;
};

// One of the dialog's words in each language, side by side so that neither can be added alone.
struct LabelText {
    const char* japanese = nullptr;
    const char* english = nullptr;
};

// The options dialog's words for a row that it lays out by itself, on a page of added rows; the
// rows of the dialog's own layout carry none.
struct SettingLabel {
    LabelText caption = {};  // beside the control (a check box's text); the key if none
    LabelText hint = {};     // the control's tool tip
    LabelText choices = {};  // Choice rows: the names of the values 1, 2, ... separated by '|'; the
                             // option's names if none
};

// A word of the dialog in a language: nullptr where the row has none.
const char* LabelIn(const LabelText& text, Language language);

struct SettingDef {
    SettingPage page;
    const char* section;  // "font", "outline", "txt", "nc", "tool"
    const char* key;      // "WorkX", ...
    const char* field;    // "FontWorkX", ...
    SettingKind kind;
    std::variant<int32_t Settings::*, bool Settings::*, std::string Settings::*, double Settings::*>
        member;
    int32_t choices = 0;        // Choice rows: the values 1..choices are the radio buttons
    SettingOption option = {};  // batch mode's option for the row
    SettingLabel label = {};    // the options dialog's words, for a row it lays out by itself
};

// In the order of writing and reading the file.
extern const std::array<SettingDef, 50> kSettingDefs;

// Rows of the window's own preferences: kept in the settings file, but no part of a job and no
// option of the command line (which has its own --lang).
inline bool IsWindowPreference(const SettingDef& def) { return def.page == SettingPage::Window; }

// The row of a field, and a row's place in the table.
const SettingDef& SettingOf(int32_t Settings::*member);
const SettingDef& SettingOf(bool Settings::*member);
const SettingDef& SettingOf(std::string Settings::*member);
const SettingDef& SettingOf(double Settings::*member);
std::size_t RowIndex(const SettingDef& def);

const char* PageName(SettingPage page);

// A Real row's value as the settings file and the dialog's edit hold it (the general number
// form), and back: blanks around the number are ignored; nullopt for a text that is not a
// finite number.
std::string RealText(double value);
std::optional<double> ReadRealText(std::string_view text);  // "font", "outline", "txt", "nc"

// A length as the height row holds it: "7.5mm" or "0.3in" (blanks around it ignored); nullopt
// for anything else, a value of 0 or less included.
struct Length {
    double value = 0;
    bool inches = false;
};
std::optional<Length> ReadLengthText(std::string_view text);

// Puts the defaults of one page into the record; the other pages' fields stay.
void SetPageDefaultValues(Settings& settings, SettingPage page);

// Raised when the settings file cannot be written; what() is "<path> に書き込めません",
// followed by why (": ﾃﾞｨｽｸに空きがありません") when the errno value is known.
class SettingsWriteError : public std::runtime_error {
public:
    explicit SettingsWriteError(const std::filesystem::path& path, int error = 0);
};

class ProfileFile;

// Reads one page's keys from the file into the record, each with the field's current value
// as its fallback (the profile read rules: missing or unreadable keeps the field; a Real key
// must hold a finite number).
void ReadPage(const ProfileFile& file, SettingPage page, Settings& settings);
// Writes every key into the file in table order, then saves it; throws SettingsWriteError.
void WriteSettings(const std::filesystem::path& path, const Settings& settings);

// Where the settings file lives: the executable's path with ".ini" for its extension; when
// that folder cannot be written and no file exists there, tracemill.ini under
// $XDG_CONFIG_HOME/tracemill (default ~/.config/tracemill).
std::filesystem::path SettingsFilePath(const std::filesystem::path& executable);
// The settings file SettingsFilePath names, when it exists; creates nothing (a run that only
// reads settings must leave the disk alone).
std::optional<std::filesystem::path> ExistingSettingsFile(const std::filesystem::path& executable);

}  // namespace tracemill
