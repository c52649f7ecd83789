/*
 * Checks that options given on the command line end up in the same controls as the same values
 * typed into the dialog. After feeds a list of words through ReadSettingOption and applies each
 * result at once to one set of controls, so the order of the words counts. A table case does the
 * same by hand on a second set, and SameControl compares the two over the whole of kSettingDefs.
 * Refused values take another path: ReadSettingOption throws SettingOptionError, whose option and
 * message are compared with the exact Japanese text. One further test walks kSettingDefs itself to
 * see that rows and options match up.
 */
#include "settings/setting_options.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace tracemill {
namespace {

// The controls after the command line's options, given as words; a flag is a word of its own.
ControlValues After(const std::vector<std::string>& words) {
    // Starts from the default settings, as the expected controls in the table test do, so rows
    // that no option touches agree.
    ControlValues controls{Settings{}};
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& name = words[i];
        EXPECT_TRUE(IsSettingOption(name)) << name;
        // Stepping i here consumes the value, and the loop's own step then lands on the next
        // option: for "--tol", "0.05" i goes from 0 to 1 and then to 2. A flag consumes nothing
        // more. If the value is missing, at() throws instead of reading past the end.
        const std::string value = SettingOptionTakesValue(name) ? words.at(++i) : std::string();
        ReadSettingOption(name, value).ApplyTo(controls);
    }
    return controls;
}

// Whether one row's control holds the same in both.
bool SameControl(const ControlValues& a, const ControlValues& b, const SettingDef& def) {
    // Returns the answer instead of recording a failure, so the caller can name the row in its own
    // message.
    switch (def.kind) {
    case SettingKind::Integer:
    case SettingKind::Real:
    case SettingKind::Text: return a.Text(def) == b.Text(def);
    case SettingKind::Color: return a.SelectedColor(def) == b.SelectedColor(def);
    case SettingKind::Boolean: return a.Checked(def) == b.Checked(def);
    case SettingKind::Choice:
        // Runs one step beyond either end, 0 to 4 for three choices, so a selection just outside
        // the range counts as a difference too.
        for (int32_t v = 0; v <= def.choices + 1; ++v)
            if (a.Selected(def, v) != b.Selected(def, v)) return false;
        return true;
    }
    // Every kind listed above has returned by now; this keeps the function from running off its
    // end for any other value, and reports a difference.
    return false;
}

struct OptionCase {
    const char* name;
    // Options and values as separate words, the way a shell would split them.
    std::vector<std::string> words;
    // What the dialog's controls would hold after a user typed the same.
    std::function<void(ControlValues&)> typed;
};

void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }

class SettingOptionTest : public testing::TestWithParam<OptionCase> {};

// Each option sets its rows and no other.
TEST_P(SettingOptionTest, SetsItsRowsAsTyped) {
    const OptionCase& c = GetParam();
    const ControlValues got = After(c.words);
    ControlValues expected{Settings{}};
    // The case's own function plays the user and fills in the rows by hand.
    c.typed(expected);
    // Goes through all rows and not just those the case names, so an option that spills into a
    // neighbouring setting fails here.
    for (const SettingDef& def : kSettingDefs) EXPECT_TRUE(SameControl(got, expected, def)) << def.field;
}

// Shortens the cases for members held as int32_t, whether the row is a number, a colour or a
// choice. The parameter type admits no other member, so rows of another type call SettingOf
// themselves.
const SettingDef& Row(int32_t Settings::*m) { return SettingOf(m); }

INSTANTIATE_TEST_SUITE_P(
    EveryOption, SettingOptionTest,
    testing::Values(
        OptionCase{"Work",
                   {"--work", "600x-20"},
                   [](ControlValues& c) {
                       // The x separates the two numbers and the minus sign belongs to the second,
                       // so the height is -20.
                       c.SetText(Row(&Settings::FontWorkX), "600");
                       c.SetText(Row(&Settings::FontWorkY), "-20");
                   }},
        OptionCase{"WorkHexadecimalWidth",
                   {"--work", "$10x0x20"},
                   [](ControlValues& c) {
                       // The split falls at the first x: "$10" is 16, and "0x20", which has an x
                       // of its own, is 32. The controls get the numbers in decimal, not the words
                       // as typed.
                       c.SetText(Row(&Settings::FontWorkX), "16");
                       c.SetText(Row(&Settings::FontWorkY), "32");
                   }},
        OptionCase{"BackgroundOfBothImages",
                   {"--bg-color", "sky BLUE"},
                   [](ControlValues& c) {
                       // One option fills two rows. The colour name is matched without regard to
                       // case, and the value has blue in its highest byte: F0 blue, CA green, A6
                       // red.
                       c.SetColor(Row(&Settings::FontBmpBgColor), 0xF0CAA6);
                       c.SetColor(Row(&Settings::OutlineBmpBgColor), 0xF0CAA6);
                   }},
        OptionCase{"FontBackground",
                   {"--font-bg-color", "255"},
                   [](ControlValues& c) { c.SetColor(Row(&Settings::FontBmpBgColor), 255); }},
        OptionCase{"OutlineBackground",
                   {"--outline-bg-color", "0x00FF00"},
                   [](ControlValues& c) { c.SetColor(Row(&Settings::OutlineBmpBgColor), 0xFF00); }},
        OptionCase{"LineColor",
                   {"--line-color", "Red"},
                   [](ControlValues& c) { c.SetColor(Row(&Settings::OutlineBmpLineColor), 255); }},
        OptionCase{"LineWidth",
                   {"--line-width", "-3"},
                   [](ControlValues& c) { c.SetText(Row(&Settings::OutlineBmpLineWidth), "-3"); }},
        OptionCase{"CurveTwoPoint",
                   {"--curve", "2point"},
                   [](ControlValues& c) { c.Select(Row(&Settings::TxtCurveKind), 1); }},
        OptionCase{"CurveThreePoint",
                   {"--curve", "3point"},
                   [](ControlValues& c) { c.Select(Row(&Settings::TxtCurveKind), 2); }},
        OptionCase{"CurveTolerance",
                   {"--curve", "tolerance", "--tol", "0.05"},
                   [](ControlValues& c) {
                       // Choices count from 1 in the order the refusal message lists them: 2point,
                       // 3point, spline, tolerance, so tolerance is 4.
                       c.Select(Row(&Settings::TxtCurveKind), 4);
                       c.SetText(SettingOf(&Settings::TxtCurveTolerance), "0.05");
                   }},
        OptionCase{"Divisions",
                   {"--div", "+12"},
                   [](ControlValues& c) { c.SetText(Row(&Settings::TxtSplineDivNum), "12"); }},
        OptionCase{"Vertical",
                   {"--vertical"},
                   [](ControlValues& c) { c.SetChecked(SettingOf(&Settings::TxtVertical), true); }},
        OptionCase{"OutputAll",
                   {"--output-pos", "all"},
                   [](ControlValues& c) { c.Select(Row(&Settings::NcOutputPosKind), 1); }},
        OptionCase{"CentringOff",
                   {"--center", "off"},
                   [](ControlValues& c) { c.SetChecked(SettingOf(&Settings::NcCenterWork), false); }},
        OptionCase{"OriginTo",
                   {"--origin-to", "-5,7"},
                   [](ControlValues& c) {
                       // Here a comma separates the numbers, unlike the x of --work.
                       c.SetText(Row(&Settings::NcOriginToX), "-5");
                       c.SetText(Row(&Settings::NcOriginToY), "7");
                   }},
        // The NC words are copied into the program as typed, unconverted, once they are what a
        // controller reads.
        OptionCase{"ProgramNumber",
                   {"--prog-no", " O 12"},
                   [](ControlValues& c) { c.SetText(SettingOf(&Settings::NcProgNo), " O 12"); }},
        OptionCase{"ZTyped",
                   {"--z", "5.5"},
                   [](ControlValues& c) { c.SetText(Row(&Settings::NcZMoveDistance), "5.5"); }},
        OptionCase{"FeedTyped",
                   {"--feed", "1200"},
                   [](ControlValues& c) { c.SetText(Row(&Settings::NcMoveSpeed), "1200"); }},
        OptionCase{"SpindleTyped",
                   {"--spindle", "+012000."},
                   [](ControlValues& c) { c.SetText(Row(&Settings::NcRoundSpeed), "+012000."); }},
        OptionCase{
            "ZNegativeNearTheLimit",
            {"--z", "-999999999.999"},
            [](ControlValues& c) { c.SetText(Row(&Settings::NcZMoveDistance), "-999999999.999"); }},
        OptionCase{"RapidRate",
                   {"--rapid", "2500"},
                   [](ControlValues& c) { c.SetText(Row(&Settings::NcRapidSpeed), "2500"); }},
        OptionCase{"PlateInLines",
                   {"--lines", "--line-spacing", "1.5", "--align", "center"},
                   [](ControlValues& c) {
                       c.SetChecked(SettingOf(&Settings::TxtLines), true);
                       // Without a unit the number is a multiple of the em; the next case gives a
                       // distance with its unit. Either way the text is kept as typed.
                       c.SetText(SettingOf(&Settings::TxtLineSpacing), "1.5");
                       c.Select(Row(&Settings::TxtAlign), 2);
                   }},
        OptionCase{"PlateLinesADistanceApart",
                   {"--line-spacing", "0.4in"},
                   [](ControlValues& c) { c.SetText(SettingOf(&Settings::TxtLineSpacing), "0.4in"); }},
        OptionCase{"PlateSpacing",
                   {"--tracking", "-0.05", "--kerning", "on"},
                   [](ControlValues& c) {
                       // Tracking may be negative, and its leading minus does not make the word an
                       // option.
                       c.SetText(SettingOf(&Settings::TxtTracking), "-0.05");
                       c.SetChecked(SettingOf(&Settings::TxtKerning), true);
                   }},
        OptionCase{"PlateHeight",
                   {"--height", "0.3in", "--height-of", "ink"},
                   [](ControlValues& c) {
                       // The unit stays in the control's text; nothing is converted to millimetres
                       // at this point.
                       c.SetText(SettingOf(&Settings::TxtHeight), "0.3in");
                       c.Select(Row(&Settings::TxtHeightOf), 3);
                   }},
        OptionCase{"PlateArcMirrorRotation",
                   {"--arc-radius", "30", "--arc-side", "inside", "--arc-angle", "-22.5", "--mirror",
                    "--rotate", "-90"},
                   [](ControlValues& c) {
                       c.SetText(SettingOf(&Settings::TxtArcRadius), "30");
                       c.Select(Row(&Settings::TxtArcSide), 2);
                       c.SetText(SettingOf(&Settings::TxtArcAngle), "-22.5");
                       // The flag takes no value, so the word after it, --rotate, is read as an
                       // option again.
                       c.SetChecked(SettingOf(&Settings::TxtMirror), true);
                       c.SetText(SettingOf(&Settings::TxtRotate), "-90");
                   }},
        // The tool names its kind, then the sizes of that kind; the other kind's stay.
        OptionCase{"ToolFlat",
                   {"--tool", "flat:3.175"},
                   [](ControlValues& c) {
                       // The part before the colon picks the kind, and what follows is the
                       // diameter. Angle and tip are left at their defaults.
                       c.Select(Row(&Settings::ToolKind), 1);
                       c.SetText(SettingOf(&Settings::ToolDiameter), "3.175");
                   }},
        OptionCase{"ToolVeeWithTip",
                   {"--tool", "vee:60:0.2"},
                   [](ControlValues& c) {
                       c.Select(Row(&Settings::ToolKind), 2);
                       // For this kind the first number is the angle and the second the tip.
                       c.SetText(SettingOf(&Settings::ToolAngle), "60");
                       c.SetText(SettingOf(&Settings::ToolTip), "0.2");
                   }},
        OptionCase{"ToolVeeSharp",
                   {"--tool", "vee:30:0.5", "--tool", "vee:60"},
                   [](ControlValues& c) {
                       c.Select(Row(&Settings::ToolKind), 2);
                       c.SetText(SettingOf(&Settings::ToolAngle), "60");
                       // The second --tool leaves out the tip, which means 0 and not "as before";
                       // the 0.5 from the first one must not linger.
                       c.SetText(SettingOf(&Settings::ToolTip), "0");
                   }},
        OptionCase{"Operation",
                   {"--op", "cut-out", "--depth", "3", "--step-down", "0.75", "--step-over", "50",
                    "--tabs", "4", "--entry", "ramp", "--finish", "0"},
                   [](ControlValues& c) {
                       // The word cut-out is second in the list of operations, after outline, so
                       // it selects 2.
                       c.Select(Row(&Settings::ToolOperation), 2);
                       c.SetText(SettingOf(&Settings::ToolDepth), "3");
                       c.SetText(SettingOf(&Settings::ToolStepDown), "0.75");
                       c.SetText(Row(&Settings::ToolStepOver), "50");
                       c.SetText(Row(&Settings::ToolTabCount), "4");
                       c.Select(Row(&Settings::ToolEntry), 2);
                       // Zero is accepted here, whereas --tol and a tool's diameter must be above
                       // zero.
                       c.SetText(SettingOf(&Settings::ToolFinish), "0");
                   }},
        // Later options win, row by row.
        OptionCase{
            "LaterWins",
            {"--bg-color", "Red", "--outline-bg-color", "Black", "--center", "off", "--center", "on"},
            [](ControlValues& c) {
                // The first option turns both backgrounds red and the second then changes just the
                // outline's, so this row stays at 255. Centring ends up on again, which is its
                // default, so there is nothing to set for it here.
                c.SetColor(Row(&Settings::FontBmpBgColor), 255);
                c.SetColor(Row(&Settings::OutlineBmpBgColor), 0);
            }}),
    [](const testing::TestParamInfo<OptionCase>& info) { return std::string(info.param.name); });

// Every row the dialog holds can be set from the command line, but the window's own
// preferences: the command line has its own --lang.
TEST(SettingOptionTest, EveryRowHasAnOption) {
    for (const SettingDef& def : kSettingDefs) {
        if (IsWindowPreference(def)) {
            // The row must have no read rule, so that a window preference cannot be reached
            // through a setting option by accident.
            EXPECT_EQ(def.option.read, OptionRead::None) << def.field;
            continue;
        }
        EXPECT_NE(def.option.read, OptionRead::None) << def.field;
        // The name is tested before it is passed on, so a row without one fails here instead of
        // handing over a null pointer.
        EXPECT_TRUE(def.option.name && IsSettingOption(def.option.name)) << def.field;
    }
    // The dashes are part of the name, and options that belong to no row, such as --text, are not
    // claimed.
    EXPECT_FALSE(IsSettingOption("--text"));
    EXPECT_FALSE(IsSettingOption("work"));
    EXPECT_TRUE(SettingOptionTakesValue("--bg-color"));
    EXPECT_FALSE(SettingOptionTakesValue("--vertical"));
}

struct RefusedCase {
    // Labels the row in failure messages, as the rows share one test and have no test names of
    // their own.
    const char* name;
    const char* option;
    const char* value;
    // The whole text is compared, so a changed wording or example in a message has to be changed
    // here too.
    const char* message;
};

TEST(SettingOptionTest, RefusedValues) {
    // A message quotes the part that is wrong: '450' when the shape of --work is wrong, but just
    // 'abc' for "450xabc". The limits are tried close to the edge: 1000000000 is one above the
    // largest work size, and the same number is refused for --z, while the table above accepts
    // -999999999.999. 2147483647 still fits an int32_t, so it is the size limit that refuses it. A
    // program number with a line break is refused without being quoted.
    const RefusedCase cases[] = {
        {"WorkWithoutSeparator", "--work", "450", "'450' の形が違います (例: 450x150)"},
        {"WorkHeightNoNumber", "--work", "450xabc", "'abc' は整数ではありません"},
        {"OriginWithoutComma", "--origin-to", "1;2", "'1;2' の形が違います (例: 0,0)"},
        {"DivisionsFraction", "--div", "2.5", "'2.5' は整数ではありません"},
        {"CurveUnknown", "--curve", "bezier",
         "'bezier' は指定できません (2point, 3point, spline, tolerance, arc のいずれか)"},
        {"CenterYes", "--center", "yes", "'yes' は指定できません (on, off のいずれか)"},
        {"ColourUnknown", "--line-color", "Chartreuse",
         "'Chartreuse' は色ではありません (0xBBGGRR か Red などの色名)"},
        {"ToleranceZero", "--tol", "0", "'0' は正の数ではありません"},
        {"ToleranceText", "--tol", "fine", "'fine' は正の数ではありません"},
        {"RapidZero", "--rapid", "0", "'0' は 1 以上ではありません"},
        {"HeightWithoutUnit", "--height", "7.5", "'7.5' は長さではありません (例: 7.5mm, 0.3in)"},
        {"HeightInPoints", "--height", "12pt", "'12pt' は長さではありません (例: 7.5mm, 0.3in)"},
        {"HeightZero", "--height", "0mm", "'0mm' は長さではありません (例: 7.5mm, 0.3in)"},
        {"RotationText", "--rotate", "left", "'left' は数ではありません"},
        {"ArcRadiusNegative", "--arc-radius", "-5", "'-5' は正の数ではありません"},
        {"ArcAngleText", "--arc-angle", "top", "'top' は数ではありません"},
        {"SpacingZero", "--line-spacing", "0",
         "'0' は行間になりません (例: 1.2 (em の倍数), 10mm, 0.4in)"},
        {"SpacingInPoints", "--line-spacing", "12pt",
         "'12pt' は行間になりません (例: 1.2 (em の倍数), 10mm, 0.4in)"},
        {"AlignJustify", "--align", "justify",
         "'justify' は指定できません (left, center, right のいずれか)"},
        {"ToolKindUnknown", "--tool", "ball:2", "'ball' は指定できません (flat, vee のいずれか)"},
        {"ToolFlatWithoutSize", "--tool", "flat", "'flat' の形が違います (例: flat:1, vee:90:0)"},
        {"ToolFlatTwoSizes", "--tool", "flat:1:2", "'flat:1:2' の形が違います (例: flat:1, vee:90:0)"},
        {"ToolVeeWithoutAngle", "--tool", "vee", "'vee' の形が違います (例: flat:1, vee:90:0)"},
        {"ToolDiameterZero", "--tool", "flat:0", "'0' は正の数ではありません"},
        {"ToolTipNegative", "--tool", "vee:60:-1", "'-1' は 0 以上の数ではありません"},
        {"OperationUnknown", "--op", "engrave",
         "'engrave' は指定できません (outline, cut-out, cut-in, pocket, clear, vcarve, centreline "
         "のいずれか)"},
        {"TabsNegative", "--tabs", "-1", "'-1' は 0 以上ではありません"},
        // A work area no image or machine could hold.
        {"WorkBeyondAnyMachine", "--work", "2147483647x2147483647",
         "'2147483647' は 999999999 以下ではありません"},
        {"WorkHeightBeyond", "--work", "450x1000000000", "'1000000000' は 999999999 以下ではありません"},
        // What would reach the program as no controller reads it.
        {"ZExponent", "--z", "1e300",
         "'1e300' は NCﾌﾟﾛｸﾞﾗﾑの数値にできません (指数表記のない ±1000000000 未満の数)"},
        {"ZAtTheLimit", "--z", "1000000000",
         "'1000000000' は NCﾌﾟﾛｸﾞﾗﾑの数値にできません (指数表記のない ±1000000000 未満の数)"},
        {"ZBlank", "--z", " 50",
         "' 50' は NCﾌﾟﾛｸﾞﾗﾑの数値にできません (指数表記のない ±1000000000 未満の数)"},
        {"ZEmpty", "--z", "", "'' は NCﾌﾟﾛｸﾞﾗﾑの数値にできません (指数表記のない ±1000000000 未満の数)"},
        {"ZTwoPoints", "--z", "5.5.",
         "'5.5.' は NCﾌﾟﾛｸﾞﾗﾑの数値にできません (指数表記のない ±1000000000 未満の数)"},
        {"SpindleHex", "--spindle", "$FF",
         "'$FF' は NCﾌﾟﾛｸﾞﾗﾑの数値にできません (指数表記のない ±1000000000 未満の数)"},
        {"SpindleInfinity", "--spindle", "inf",
         "'inf' は NCﾌﾟﾛｸﾞﾗﾑの数値にできません (指数表記のない ±1000000000 未満の数)"},
        {"FeedExponent", "--feed", "1e-300",
         "'1e-300' は NCﾌﾟﾛｸﾞﾗﾑの数値にできません (指数表記のない ±1000000000 未満の数)"},
        {"FeedTiny", "--feed", "0.0000000001", "'0.0000000001' は 0.001 以上ではありません"},
        {"FeedZero", "--feed", "0", "'0' は 0.001 以上ではありません"},
        {"ProgramNumberLineFeed", "--prog-no", "O1\nM30", "改行や NUL を含む値は NCﾌﾟﾛｸﾞﾗﾑに書けません"},
        {"ProgramNumberCarriageReturn", "--prog-no", "O1\r",
         "改行や NUL を含む値は NCﾌﾟﾛｸﾞﾗﾑに書けません"},
    };
    for (const RefusedCase& c : cases) {
        try {
            // The result does not matter, as the call has to throw. If it returns, the next line
            // records a failure and the loop goes on to the remaining rows.
            ReadSettingOption(c.option, c.value);
            ADD_FAILURE() << c.name << ": taken";
        } catch (const SettingOptionError& e) {
            // The messages do not mention the option, so the error carries its name separately for
            // the caller to show.
            EXPECT_EQ(e.option, c.option) << c.name;
            EXPECT_EQ(e.message, c.message) << c.name;
        }
    }
    // The length is given because building the string from the literal alone would stop at the NUL
    // and pass just "O1". The table's plain character pointers cannot hold this value either, so
    // it stands apart.
    EXPECT_THROW(ReadSettingOption("--prog-no", std::string("O1\0", 3)), SettingOptionError);
}

}  // namespace
}  // namespace tracemill
