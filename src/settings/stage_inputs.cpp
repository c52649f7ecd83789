/*
 * Turns the values currently held by the settings controls into the option records that the
 * tracing, layout, outline and NC stages take. Each reader finds its table rows through SettingOf
 * and asks the LiveValues it is given for a button, check box, number or text; nothing is kept
 * between calls. The curve mode is read in one place and decides both how a trace is sampled and
 * whether the layout is fine. Input that is not a number is passed on in different ways: as NaN,
 * as a message in the caller's string, or as an empty optional.
 */
#include "settings/stage_inputs.h"

#include <algorithm>
#include <limits>

#include "platform/messages.h"
#include "platform/numtext.h"

namespace tracemill {

Color ReadFontBackground(const LiveValues& live) {
    return live.SelectedColor(SettingOf(&Settings::FontBmpBgColor));
}

// Button 1 is not tested: two-point is the result both when it is selected and when no button is.
CurveMode ReadCurveMode(const LiveValues& live) {
    const SettingDef& kind = SettingOf(&Settings::TxtCurveKind);
    if (live.Selected(kind, 2)) return CurveMode::ThreePoint;
    if (live.Selected(kind, 3)) return CurveMode::MultiPoint;
    if (live.Selected(kind, 4)) return CurveMode::Tolerance;
    if (live.Selected(kind, 5)) return CurveMode::Arc;
    return CurveMode::TwoPoint;
}

TraceOptions ReadTraceOptions(const LiveValues& live) {
    TraceOptions options;
    options.mode = ReadCurveMode(live);
    // The count is converted only where curves are sampled with it.
    if (options.mode == CurveMode::MultiPoint)
        options.divisions = live.Integer(SettingOf(&Settings::TxtSplineDivNum));
    // A text that is no number becomes NaN, not the default tolerance. NaN compares false with
    // everything, so a check on it must be phrased like !(x > 0) to catch it.
    if (WithinTolerance(options.mode)) {
        options.tolerance = live.Real(SettingOf(&Settings::TxtCurveTolerance))
                                .value_or(std::numeric_limits<double>::quiet_NaN());
    }
    return options;
}

// The options come back filled even when a value was refused, so the caller has to look at
// `refused` before using them. A null `refused` drops the messages.
LayoutOptions ReadLayoutOptions(const LiveValues& live, int32_t imageHeight, std::string* refused) {
    LayoutOptions options;
    if (live.Checked(SettingOf(&Settings::TxtVertical))) options.mode = WritingMode::Vertical;
    options.top = imageHeight;
    // A trace within a tolerance follows the curves as designed, not the scaled outline's grid.
    options.fine = WithinTolerance(ReadCurveMode(live));

    PlateOptions& plate = options.plate;
    const auto refuse = [&](std::string message) {
        // Only the first message is kept, so the order of the reads below decides which one is
        // reported. The string must be empty on entry, or nothing is recorded.
        if (refused && refused->empty()) *refused = std::move(message);
    };
    // A real row that holds no number refuses the run rather than fall back to a default.
    const auto real = [&](double Settings::*member, double fallback) {
        const SettingDef& def = SettingOf(member);
        const std::optional<double> value = live.Real(def);
        if (!value) refuse(Message(Msg::ValueNotANumber, live.Text(def)));
        return value.value_or(fallback);
    };
    plate.lines = live.Checked(SettingOf(&Settings::TxtLines));
    const std::string spacing = live.Text(SettingOf(&Settings::TxtLineSpacing));
    const std::string heightText = live.Text(SettingOf(&Settings::TxtHeight));
    const std::optional<Length> height = ReadLengthText(heightText);
    // The length is tried first because its unit tells the two forms apart: "10mm" is a distance,
    // while "1.2" fails here and is read as a factor.
    if (const std::optional<Length> distance = ReadLengthText(spacing)) {
        // A distance is in the coordinates' unit, which only a height makes a real one (a
        // height that is no length has its own message below).
        if (!height) {
            if (plate.lines && heightText.empty()) refuse(Message(Msg::SpacingNeedsHeight, spacing));
        } else if (distance->inches == height->inches) {
            plate.lineDistance = distance->value;
        } else {
            // The distance is converted to the height's unit: with a height in millimetres "0.5in"
            // becomes 12.7, and with one in inches "10mm" becomes about 0.394.
            plate.lineDistance = distance->inches ? distance->value * 25.4 : distance->value / 25.4;
        }
    } else if (const std::optional<double> factor = ReadRealText(spacing)) {
        plate.lineSpacing = *factor;
        if (plate.lines && !(*factor > 0)) refuse(Message(Msg::ValueNotPositive, spacing));
    } else {
        // Unlike the two refusals above, this one applies even when line breaks are off.
        refuse(Message(Msg::ValueNotASpacing, spacing));
    }
    const SettingDef& align = SettingOf(&Settings::TxtAlign);
    if (live.Selected(align, 2)) plate.align = LineAlign::Center;
    if (live.Selected(align, 3)) plate.align = LineAlign::Right;
    plate.tracking = real(&Settings::TxtTracking, 0);
    plate.kerning = live.Checked(SettingOf(&Settings::TxtKerning));
    // Only the number goes into the plate; its unit is available from ReadLetteringHeight. An
    // empty text leaves the plate's height untouched.
    if (!heightText.empty()) {
        if (height)
            plate.height = height->value;
        else
            refuse(Message(Msg::ValueNotALength, heightText));
    }
    const SettingDef& heightOf = SettingOf(&Settings::TxtHeightOf);
    if (live.Selected(heightOf, 2)) plate.heightOf = HeightOf::Em;
    if (live.Selected(heightOf, 3)) plate.heightOf = HeightOf::Ink;
    plate.arcRadius = real(&Settings::TxtArcRadius, 0);
    // 0 passes, as it stands for lettering that is not on an arc.
    if (plate.arcRadius < 0)
        refuse(Message(Msg::ValueNotPositive, live.Text(SettingOf(&Settings::TxtArcRadius))));
    plate.arcInside = live.Selected(SettingOf(&Settings::TxtArcSide), 2);
    const std::string arcAngle = live.Text(SettingOf(&Settings::TxtArcAngle));
    // A text of nothing but spaces counts as empty and leaves the angle unset, which means the
    // side's own angle.
    if (arcAngle.find_first_not_of(' ') != std::string::npos) {
        plate.arcAngle = ReadRealText(arcAngle);
        if (!plate.arcAngle) refuse(Message(Msg::ValueNotANumber, arcAngle));
    }
    plate.mirror = live.Checked(SettingOf(&Settings::TxtMirror));
    plate.rotate = real(&Settings::TxtRotate, 0);
    return options;
}

// Gives no reason for an empty result: an empty text and an unreadable one look the same here, and
// ReadLayoutOptions reports the latter.
std::optional<Length> ReadLetteringHeight(const LiveValues& live) {
    return ReadLengthText(live.Text(SettingOf(&Settings::TxtHeight)));
}

OutlineColors ReadOutlineColors(const LiveValues& live) {
    OutlineColors colors;
    colors.background = live.SelectedColor(SettingOf(&Settings::OutlineBmpBgColor));
    colors.line = live.SelectedColor(SettingOf(&Settings::OutlineBmpLineColor));
    return colors;
}

int32_t ReadOutlineLineWidth(const LiveValues& live) {
    return live.Integer(SettingOf(&Settings::OutlineBmpLineWidth));
}

namespace {

// The value of the selected button of a choice row; 1 when none is.
int32_t SelectedValue(const LiveValues& live, const SettingDef& def) {
    for (int32_t value = 1; value <= def.choices; ++value)
        if (live.Selected(def, value)) return value;
    return 1;
}

}  // namespace

// Program number, retract distance, feed and spindle speed are handed on as typed, without a
// numeric check here.
NcOptions ReadNcOptions(const LiveValues& live) {
    NcOptions options;
    options.progNo = live.Text(SettingOf(&Settings::NcProgNo));
    options.zMoveDistance = live.Text(SettingOf(&Settings::NcZMoveDistance));
    options.moveSpeed = live.Text(SettingOf(&Settings::NcMoveSpeed));
    options.roundSpeed = live.Text(SettingOf(&Settings::NcRoundSpeed));
    options.changedOnly = live.Selected(SettingOf(&Settings::NcOutputPosKind), 2);
    // Buttons count from 1 and these enumerations from 0, so button 2 becomes enumerator 1. The
    // enumerators must stay in the order of the buttons; with none selected the first is taken.
    options.machine =
        static_cast<NcMachine>(SelectedValue(live, SettingOf(&Settings::NcMachineKind)) - 1);
    options.units = static_cast<NcUnitChoice>(SelectedValue(live, SettingOf(&Settings::NcUnitKind)) - 1);
    options.order = static_cast<NcOrder>(SelectedValue(live, SettingOf(&Settings::NcOrderKind)) - 1);
    // Without centring neither the work area nor the adjustment is read, so a text there that
    // is not a number does not stop the stage.
    if (live.Checked(SettingOf(&Settings::NcCenterWork))) {
        NcCentring centre;
        centre.workX = live.Integer(SettingOf(&Settings::FontWorkX));
        centre.workY = live.Integer(SettingOf(&Settings::FontWorkY));
        centre.originToX = live.Integer(SettingOf(&Settings::NcOriginToX));
        centre.originToY = live.Integer(SettingOf(&Settings::NcOriginToY));
        options.center = centre;
    }
    return options;
}

// The button's value is cast without subtracting 1, so the enumerators of Operation must equal the
// row's values. The loop starts at 2 because the outline is also the answer when nothing is
// selected.
Operation ReadOperation(const LiveValues& live) {
    const SettingDef& def = SettingOf(&Settings::ToolOperation);
    for (int32_t value = 2; value <= def.choices; ++value)
        if (live.Selected(def, value)) return static_cast<Operation>(value);
    return Operation::Outline;
}

// For the outline only `operation` is set and the other fields keep their initial values.
// Otherwise a real number that cannot be read arrives as NaN, for the receiver to reject.
OperationOptions ReadOperationOptions(const LiveValues& live) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    const auto real = [&](double Settings::*member) {
        return live.Real(SettingOf(member)).value_or(kNaN);
    };
    // For rows whose fields are whole numbers: the text itself is parsed, so a typed fraction such
    // as "900.5" keeps its decimals.
    const auto number = [&](const SettingDef& def) {
        const std::optional<double> value = TryStrToFloat(live.Text(def));
        return value ? *value : kNaN;
    };
    OperationOptions o;
    o.operation = ReadOperation(live);
    // The engraving reads nothing of the tool page, as it never did.
    if (o.operation == Operation::Outline) return o;
    o.tool.kind = live.Selected(SettingOf(&Settings::ToolKind), 2) ? ToolKind::Vee : ToolKind::Flat;
    o.tool.diameter = real(&Settings::ToolDiameter);
    o.tool.angle = real(&Settings::ToolAngle);
    o.tool.tip = real(&Settings::ToolTip);
    o.depth = real(&Settings::ToolDepth);
    o.stepDown = real(&Settings::ToolStepDown);
    o.stepOverPercent = live.Integer(SettingOf(&Settings::ToolStepOver));
    o.tabCount = live.Integer(SettingOf(&Settings::ToolTabCount));
    o.tabWidth = real(&Settings::ToolTabWidth);
    o.tabHeight = real(&Settings::ToolTabHeight);
    o.finish = real(&Settings::ToolFinish);
    o.entry = live.Selected(SettingOf(&Settings::ToolEntry), 2) ? Entry::Ramp : Entry::Plunge;
    o.clearMargin = real(&Settings::ToolClearMargin);
    o.workX = live.Integer(SettingOf(&Settings::FontWorkX));
    o.workY = live.Integer(SettingOf(&Settings::FontWorkY));
    // The curve tolerance is read here whatever the curve mode, while ReadTraceOptions reads it
    // only for the modes that work within one.
    o.arcTolerance = real(&Settings::TxtCurveTolerance);
    o.feed = number(SettingOf(&Settings::NcMoveSpeed));
    o.plungeFeed = number(SettingOf(&Settings::ToolPlungeFeed));
    o.spindle = number(SettingOf(&Settings::NcRoundSpeed));
    o.safeZ = number(SettingOf(&Settings::NcZMoveDistance));
    return o;
}

// Text that is no whole number and rates below 1 give the same empty result, so a returned rate is
// at least 1.
std::optional<int32_t> ReadRapidRate(const LiveValues& live) {
    const std::optional<int32_t> rate = TryStrToInt(live.Text(SettingOf(&Settings::NcRapidSpeed)));
    if (!rate || *rate < 1) return std::nullopt;
    return rate;
}

std::string ReadZMoveDistanceText(const LiveValues& live) {
    return live.Text(SettingOf(&Settings::NcZMoveDistance));
}

// The clamp runs in 64 bits before the narrowing; casting first could turn a side of 5000000000
// into an unrelated small value.
int ImageExtent(int64_t side) {
    return static_cast<int>(std::clamp<int64_t>(side, kMinImageExtent, kMaxImageExtent));
}

}  // namespace tracemill
