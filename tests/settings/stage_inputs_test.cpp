/*
 * Checks the step between stored settings and the options handed to the processing stages. Loaded
 * settings first pass through ShownSettings, which replaces a page the dialog cannot display by
 * its defaults. ControlValues then stands for the dialog's controls: the tests build it from a
 * record, change single texts, ticks or selections by table row, and call the Read functions on
 * it. A recurring rule is that a text is converted only when the chosen mode needs it, so many
 * tests leave an unreadable text in place and show that it does no harm.
 */
#include "settings/stage_inputs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "platform/numtext.h"
#include "settings/live_values.h"

namespace tracemill {
namespace {

// ---- what the dialog shows after loading -------------------------------------------------

struct ShownCase {
    const char* name;
    // The record as read from the file, before any check against what the controls can display.
    Settings loaded;
    Settings shown;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// raw bytes of the struct.
void PrintTo(const ShownCase& c, std::ostream* os) { *os << c.name; }

// Takes a plain function pointer, so only lambdas without captures can be passed. Fields the
// lambda leaves alone have their defaults.
Settings With(void (*change)(Settings&)) {
    Settings s;
    change(s);
    return s;
}

class ShownSettingsTest : public testing::TestWithParam<ShownCase> {};

TEST_P(ShownSettingsTest, MatchesWhatTheDialogShows) {
    const ShownCase& c = GetParam();
    const Settings shown = ShownSettings(c.loaded);
    for (const SettingDef& def : kSettingDefs) {
        // Compares inside the visit, where the member's real type is known, so a failure prints
        // both values and not just that they differ.
        std::visit([&](auto member) { EXPECT_EQ(shown.*member, c.shown.*member) << def.field; },
                   def.member);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ShownSettingsTest,
                         testing::Values(ShownCase{"InRangeKept", With([](Settings& s) {
                                                       s.TxtCurveKind = 1;
                                                       s.TxtSplineDivNum = 9;
                                                       s.NcOutputPosKind = 1;
                                                       s.NcZMoveDistance = 30;
                                                   }),
                                                   With([](Settings& s) {
                                                       s.TxtCurveKind = 1;
                                                       s.TxtSplineDivNum = 9;
                                                       s.NcOutputPosKind = 1;
                                                       s.NcZMoveDistance = 30;
                                                   })},
                                         // The buttons cannot show 7: the txt page keeps its defaults,
                                         // the other pages their values.
                                         ShownCase{"CurveKindOutOfRange", With([](Settings& s) {
                                                       // Here the 9 divisions are valid but are lost along
                                                       // with the kind: the txt page falls back as a whole,
                                                       // and the expected record has the default 5.
                                                       s.TxtCurveKind = 7;
                                                       s.TxtSplineDivNum = 9;
                                                       s.FontWorkX = 600;
                                                       s.NcZMoveDistance = 30;
                                                   }),
                                                   With([](Settings& s) {
                                                       s.FontWorkX = 600;
                                                       s.NcZMoveDistance = 30;
                                                   })},
                                         ShownCase{"OutputKindOutOfRange", With([](Settings& s) {
                                                       // The valid CenterWork, ProgNo and ZMoveDistance
                                                       // below go back to their defaults with it, while the
                                                       // txt page keeps its 9 divisions.
                                                       s.NcOutputPosKind = 0;
                                                       s.NcCenterWork = false;
                                                       s.NcProgNo = "O7";
                                                       s.NcZMoveDistance = 30;
                                                       s.TxtSplineDivNum = 9;
                                                   }),
                                                   With([](Settings& s) { s.TxtSplineDivNum = 9; })}));

TEST(FirstRowNotShownTest, NamesTheChoiceRow) {
    Settings s;
    s.TxtCurveKind = -1;
    // Checked with ASSERT because the next line dereferences the optional.
    ASSERT_TRUE(FirstRowNotShown(s, SettingPage::Txt).has_value());
    // Compares addresses: the returned index and SettingOf must lead to the same row object in the
    // table, not merely to equal rows.
    EXPECT_EQ(&kSettingDefs[*FirstRowNotShown(s, SettingPage::Txt)],
              &SettingOf(&Settings::TxtCurveKind));
    EXPECT_FALSE(FirstRowNotShown(s, SettingPage::Nc).has_value());
    EXPECT_FALSE(FirstRowNotShown(Settings{}, SettingPage::Txt).has_value());
}

// ---- the builders over controls ----------------------------------------------------------

TEST(StageInputsTest, DefaultsGiveTheDefaultOptions) {
    const ControlValues controls{Settings{}};
    const TraceOptions trace = ReadTraceOptions(controls);
    // Curve kind 3, the default, maps to the multi-point mode, the mode in which the division
    // count is read.
    EXPECT_EQ(trace.mode, CurveMode::MultiPoint);
    EXPECT_EQ(trace.divisions, 5);
    const OutlineColors colors = ReadOutlineColors(controls);
    EXPECT_EQ(colors.background, 0xFFFFFF);
    EXPECT_EQ(colors.line, 0);
    EXPECT_EQ(ReadOutlineLineWidth(controls), 1);
    EXPECT_EQ(ReadFontBackground(controls), 0xFFFFFF);
    const NcOptions nc = ReadNcOptions(controls);
    EXPECT_EQ(nc.progNo, "O1321");
    // The distances and speeds stay texts in NcOptions, while the work area below arrives as
    // integers.
    EXPECT_EQ(nc.zMoveDistance, "50");
    EXPECT_EQ(nc.moveSpeed, "900");
    EXPECT_EQ(nc.roundSpeed, "9000");
    // Follows from output kind 2, the default; NcTextsAreCopiedAsTyped shows that kind 1 gives
    // false.
    EXPECT_TRUE(nc.changedOnly);
    ASSERT_TRUE(nc.center.has_value());
    EXPECT_EQ(nc.center->workX, 450);
    EXPECT_EQ(nc.center->workY, 150);
    EXPECT_EQ(ReadZMoveDistanceText(controls), "50");
}

TEST(StageInputsTest, NoCurveButtonSelectedIsTheTwoPointMode) {
    ControlValues controls{Settings{}};
    const SettingDef& kind = SettingOf(&Settings::TxtCurveKind);
    // Selection 0 means that no button is pressed. It is not an error and does not give the
    // default kind 3.
    controls.Select(kind, 0);
    EXPECT_EQ(ReadCurveMode(controls), CurveMode::TwoPoint);
    controls.Select(kind, 2);
    EXPECT_EQ(ReadCurveMode(controls), CurveMode::ThreePoint);
}

// A count is converted only where curves are sampled: a text that is no number stops only the
// multi-point mode.
TEST(StageInputsTest, DivisionCountReadOnlyInMultiPointMode) {
    ControlValues controls{Settings{}};
    // The trailing blank alone makes the count unreadable; the converter does not trim it.
    controls.SetText(SettingOf(&Settings::TxtSplineDivNum), "7 ");
    EXPECT_THROW(ReadTraceOptions(controls), ConvertError);
    // The text is still "7 ", but in this mode nobody converts it, so the same call no longer
    // throws.
    controls.Select(SettingOf(&Settings::TxtCurveKind), 2);
    EXPECT_EQ(ReadTraceOptions(controls).mode, CurveMode::ThreePoint);
}

// The tolerance is read only in its own mode; a text that is no number reaches the tracer's
// check, which refuses it with the same message as a tolerance of 0.
TEST(StageInputsTest, ToleranceReadOnlyInToleranceMode) {
    ControlValues controls{Settings{}};
    const SettingDef& tolerance = SettingOf(&Settings::TxtCurveTolerance);
    controls.SetText(tolerance, "abc");
    EXPECT_EQ(ReadTraceOptions(controls).mode, CurveMode::MultiPoint);
    // An empty string from the check means that the options are accepted.
    EXPECT_EQ(CheckTraceOptions(ReadTraceOptions(controls)), "");

    controls.Select(SettingOf(&Settings::TxtCurveKind), 4);
    // Unlike the division count, an unreadable tolerance does not throw here. The options come
    // back and CheckTraceOptions reports the fault.
    TraceOptions options = ReadTraceOptions(controls);
    EXPECT_EQ(options.mode, CurveMode::Tolerance);
    EXPECT_EQ(CheckTraceOptions(options), "許容誤差は0より大きい数値を指定してください");
    controls.SetText(tolerance, "0");
    EXPECT_EQ(CheckTraceOptions(ReadTraceOptions(controls)),
              "許容誤差は0より大きい数値を指定してください");

    // Left unreadable on purpose: a conversion of the count in tolerance mode would throw on the
    // next read.
    controls.SetText(SettingOf(&Settings::TxtSplineDivNum), "not read here");
    // A leading blank is accepted in the tolerance.
    controls.SetText(tolerance, " 0.25");
    options = ReadTraceOptions(controls);
    EXPECT_EQ(options.tolerance, 0.25);
    EXPECT_EQ(CheckTraceOptions(options), "");
    EXPECT_EQ(ReadTraceOptions(ControlValues{Settings{}}).tolerance, 0.01) << "the default";
}

TEST(StageInputsTest, VerticalLetteringStartsAtTheImageTop) {
    ControlValues controls{Settings{}};
    LayoutOptions layout = ReadLayoutOptions(controls, 150);
    EXPECT_EQ(layout.mode, WritingMode::Horizontal);
    controls.SetChecked(SettingOf(&Settings::TxtVertical), true);
    // A different height from the first call, so that layout.top is seen to follow this argument.
    layout = ReadLayoutOptions(controls, 300);
    EXPECT_EQ(layout.mode, WritingMode::Vertical);
    EXPECT_EQ(layout.top, 300);
}

TEST(StageInputsTest, LineSpacingIsAFactorOrADistanceInTheHeightsUnit) {
    const struct {
        const char* name;
        // Whether several lines are set. With it off, a spacing that would otherwise be refused
        // passes without a message.
        bool lines;
        const char* height;
        const char* spacing;
        // Stays at the default 1.2 when the spacing is given as a length or is no number; the
        // "zero" row is the exception, where the 0 is stored and refused as well. For lengths the
        // distance is converted to the height's unit: 0.5in with a height in mm is 0.5 * 25.4 =
        // 12.7, and 12.7mm with a height in inches is 12.7 / 25.4 = 0.5.
        double factor;
        double distance;      // in the height's unit; 0: none
        const char* refused;  // "": none
    } rows[] = {
        {"factor", true, "", "1.5", 1.5, 0, ""},
        {"factor with a height", true, "8mm", "0.9", 0.9, 0, ""},
        {"millimetres", true, "8mm", "10mm", 1.2, 10, ""},
        {"inches to millimetres", true, "8mm", "0.5in", 1.2, 12.7, ""},
        {"millimetres to inches", true, "0.3in", "12.7mm", 1.2, 0.5, ""},
        {"a distance without a height", true, "", "10mm", 1.2, 0,
         "行間を長さ '10mm' で指定するには、文字の高さも長さで指定してください"},
        {"nor is it read in one line", false, "", "10mm", 1.2, 0, ""},
        {"a height that is no length speaks first", true, "8", "10mm", 1.2, 0,
         "'8' は長さではありません (例: 7.5mm, 0.3in)"},
        {"zero", true, "", "0", 0, 0, "'0' は正の数ではありません"},
        {"no number", true, "8mm", "tight", 1.2, 0,
         "'tight' は行間になりません (例: 1.2 (em の倍数), 10mm, 0.4in)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ControlValues controls{Settings{}};
        controls.SetChecked(SettingOf(&Settings::TxtLines), row.lines);
        controls.SetText(SettingOf(&Settings::TxtHeight), row.height);
        controls.SetText(SettingOf(&Settings::TxtLineSpacing), row.spacing);
        // Starts empty, and an accepted row must leave it so. A refusal is reported through this
        // pointer and not thrown, and the options are returned in either case.
        std::string refused;
        const PlateOptions plate = ReadLayoutOptions(controls, 150, &refused).plate;
        EXPECT_EQ(refused, row.refused);
        EXPECT_EQ(plate.lineSpacing, row.factor);
        // The unit conversion multiplies or divides in floating point, so the last digits may
        // differ; the factor above involves no conversion and is compared exactly.
        EXPECT_NEAR(plate.lineDistance, row.distance, 1e-12);
    }
}

TEST(StageInputsTest, RapidRateIsAWholeNumberOfAtLeastOne) {
    struct Case {
        const char* name;
        const char* text;
        // nullopt stands for a refused text: anything below 1, a fraction, or nothing at all. The
        // "$" marks hexadecimal, so "$10" is 1 * 16 + 0 = 16.
        std::optional<int32_t> rate;
    } const cases[] = {
        {"default", "5000", 5000},         {"least", "1", 1},
        {"zero", "0", std::nullopt},       {"negative", "-60", std::nullopt},
        {"fraction", "2.5", std::nullopt}, {"empty", "", std::nullopt},
        {"hexadecimal", "$10", 16},
    };
    // One set of controls serves all cases, since each replaces the text the previous one left.
    ControlValues controls{Settings{}};
    EXPECT_EQ(ReadRapidRate(controls), 5000);
    for (const Case& c : cases) {
        controls.SetText(SettingOf(&Settings::NcRapidSpeed), c.text);
        EXPECT_EQ(ReadRapidRate(controls), c.rate) << c.name;
    }
}

TEST(StageInputsTest, WorkAreaAndOriginReadOnlyWithCentring) {
    ControlValues controls{Settings{}};
    // Centring is on by default, so this text is needed and its conversion fails.
    controls.SetText(SettingOf(&Settings::FontWorkX), "abc");
    controls.SetText(SettingOf(&Settings::NcOriginToY), "$10");
    try {
        ReadNcOptions(controls);
        ADD_FAILURE() << "an unreadable work area was taken";
    } catch (const ConvertError& e) {
        EXPECT_STREQ(e.what(), "'abc' は整数ではありません");
    }
    // The "abc" is still there; with centring off neither the work area nor the origin is
    // converted, and center is left unset.
    controls.SetChecked(SettingOf(&Settings::NcCenterWork), false);
    EXPECT_FALSE(ReadNcOptions(controls).center.has_value());
    controls.SetChecked(SettingOf(&Settings::NcCenterWork), true);
    controls.SetText(SettingOf(&Settings::FontWorkX), "600");
    const NcOptions nc = ReadNcOptions(controls);
    ASSERT_TRUE(nc.center.has_value());
    EXPECT_EQ(nc.center->workX, 600);
    // The origin takes the same hexadecimal form as the rapid rate: "$10" is 16.
    EXPECT_EQ(nc.center->originToY, 16);
}

TEST(StageInputsTest, NcTextsAreCopiedAsTyped) {
    ControlValues controls{Settings{}};
    // Neither the leading blank nor the trailing letter is touched or refused, so checking such a
    // text is not the job of this step.
    controls.SetText(SettingOf(&Settings::NcZMoveDistance), " 50.5x");
    controls.SetText(SettingOf(&Settings::NcProgNo), "");
    controls.Select(SettingOf(&Settings::NcOutputPosKind), 1);
    const NcOptions nc = ReadNcOptions(controls);
    EXPECT_EQ(nc.zMoveDistance, " 50.5x");
    EXPECT_EQ(nc.progNo, "");
    EXPECT_FALSE(nc.changedOnly);
}

TEST(ImageExtentTest, ClampsToWhatAnImageCanHave) {
    EXPECT_EQ(ImageExtent(450), 450);
    EXPECT_EQ(ImageExtent(0), kMinImageExtent);
    EXPECT_EQ(ImageExtent(-16), kMinImageExtent);
    EXPECT_EQ(ImageExtent(kMaxImageExtent + 1), kMaxImageExtent);
    // The sum has to be made in 64 bits: 2147483647 + 16 = 2147483663 does not fit int32_t. Cut to
    // 32 bits it would usually turn negative and give the minimum instead of the maximum.
    EXPECT_EQ(ImageExtent(int64_t{std::numeric_limits<int32_t>::max()} + 16), kMaxImageExtent);
}

}  // namespace
}  // namespace tracemill
