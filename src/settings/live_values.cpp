/*
 * Keeps one control record per settings row and answers from it as the dialog's controls would. A
 * loaded record first passes through ShownSettings, which uses FirstRowNotShown to find where each
 * page falls back to defaults; the constructor then fills the controls from the result. Later
 * changes go through the setters, and numbers stay text until Integer or Real converts them on
 * each call.
 */
#include "settings/live_values.h"

#include <type_traits>
#include <variant>

#include "platform/numtext.h"

namespace tracemill {

int32_t LiveValues::Integer(const SettingDef& def) const { return StrToInt(Text(def)); }

std::optional<double> LiveValues::Real(const SettingDef& def) const { return ReadRealText(Text(def)); }

std::optional<std::size_t> FirstRowNotShown(const Settings& settings, SettingPage page) {
    for (const SettingDef& def : kSettingDefs) {
        if (def.page != page || def.kind != SettingKind::Choice) continue;
        // A Choice row's member must be an int32_t, or std::get throws.
        const int32_t kind = settings.*std::get<int32_t Settings::*>(def.member);
        if (kind < 1 || kind > def.choices) return RowIndex(def);
    }
    return std::nullopt;
}

Settings ShownSettings(const Settings& loaded) {
    static const Settings defaults;
    Settings shown = loaded;
    for (SettingPage page : kSettingPages) {
        const std::optional<std::size_t> stop = FirstRowNotShown(loaded, page);
        if (!stop) continue;
        // If a choice with 3 buttons is loaded as 5 at row 10, row 10 and the page's later rows
        // take defaults, while its earlier rows and other pages keep their loaded values.
        for (std::size_t i = *stop; i < kSettingDefs.size(); ++i) {
            const SettingDef& def = kSettingDefs[i];
            if (def.page != page) continue;
            std::visit([&](auto member) { shown.*member = defaults.*member; }, def.member);
        }
    }
    return shown;
}

ControlValues::ControlValues(const Settings& loaded) : controls_(kSettingDefs.size()) {
    const Settings shown = ShownSettings(loaded);
    for (const SettingDef& def : kSettingDefs) {
        Control& control = At(def);
        std::visit(
            [&](auto member) {
                const auto& field = shown.*member;
                using T = std::remove_cvref_t<decltype(field)>;
                if constexpr (std::is_same_v<T, bool>) {
                    control.checked = field;
                } else if constexpr (std::is_same_v<T, std::string>) {
                    control.text = field;
                } else if constexpr (std::is_same_v<T, double>) {
                    control.text = RealText(field);
                } else {
                    // Integer, Color and Choice rows all arrive here as int32_t, so the value goes
                    // into all three fields and each reader finds it in its own.
                    control.text = std::to_string(field);
                    control.color = field;
                    control.selected = field;
                }
            },
            def.member);
    }
}

ControlValues::Control& ControlValues::At(const SettingDef& def) { return controls_.at(RowIndex(def)); }
const ControlValues::Control& ControlValues::At(const SettingDef& def) const {
    return controls_.at(RowIndex(def));
}

// Each setter changes a single field: after SetColor, Text still gives the earlier number, so a
// row must be set and read through the pair for its kind.
void ControlValues::SetText(const SettingDef& def, std::string text) { At(def).text = std::move(text); }
void ControlValues::SetColor(const SettingDef& def, Color color) { At(def).color = color; }
void ControlValues::SetChecked(const SettingDef& def, bool checked) { At(def).checked = checked; }
void ControlValues::Select(const SettingDef& def, int32_t value) { At(def).selected = value; }

std::string ControlValues::Text(const SettingDef& def) const { return At(def).text; }
Color ControlValues::SelectedColor(const SettingDef& def) const { return At(def).color; }
bool ControlValues::Checked(const SettingDef& def) const { return At(def).checked; }
bool ControlValues::Selected(const SettingDef& def, int32_t value) const {
    // One number holds the choice, so selecting a value deselects the one before.
    return At(def).selected == value;
}

}  // namespace tracemill
