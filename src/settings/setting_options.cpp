/*
 * Turns a command-line option or a saved file into a list of values for the dialog's controls, and
 * writes the controls' values back to a file. An option's name picks rows of the settings table,
 * its value is split among those rows, and each part is checked by the row's own reading rule
 * before it joins the SettingChange. ApplyTo later hands each value to the control of its row, so
 * a refused value throws before a control is touched. Files come in by a second way, which skips
 * the option rules and follows the row's kind instead.
 */
#include "settings/setting_options.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "nc/nc_program.h"
#include "platform/messages.h"
#include "platform/numtext.h"
#include "settings/colors.h"

namespace tracemill {
namespace {

// The rows an option sets: those whose own option it is, else those that share it.
std::vector<const SettingDef*> RowsOf(std::string_view name) {
    // Rows come out in table order, and the splitting in ReadSettingOption depends on it: "--work"
    // gives WorkX and then WorkY, so the first number is the X side.
    std::vector<const SettingDef*> rows;
    for (const SettingDef& def : kSettingDefs) {
        if (def.option.name && name == def.option.name) rows.push_back(&def);
    }
    // The shared names are searched only when no row owns the name. "--bg-color" belongs to no
    // row, so it falls through to here and gives both background colours.
    if (!rows.empty()) return rows;
    for (const SettingDef& def : kSettingDefs) {
        if (def.option.shared && name == def.option.shared) rows.push_back(&def);
    }
    return rows;
}

// Only A to Z are folded, whatever the locale. With both end iterators given, std::equal also
// returns false for texts of different length, so a prefix does not match.
bool SameLetters(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

// The names of a choice row's values, 1 first.
std::vector<std::string> ChoiceNames(const SettingDef& def) {
    std::vector<std::string> names;
    // A row without a list of values gives no names at all, since a string_view must not be built
    // from a null pointer.
    std::string_view rest = def.option.values ? def.option.values : "";
    while (!rest.empty()) {
        const std::size_t bar = rest.find('|');
        names.emplace_back(rest.substr(0, bar));
        // Without a further bar, the substr above has taken the whole rest, and emptying it here
        // ends the loop. "cap|em|ink" gives three names in that order.
        rest = bar == std::string_view::npos ? std::string_view() : rest.substr(bar + 1);
    }
    return names;
}

std::string JoinedNames(const std::vector<std::string>& names) {
    std::string joined;
    for (const std::string& name : names) joined += (joined.empty() ? "" : ", ") + name;
    return joined;
}

// Both bounds are allowed values. With least 1, as for "--step-over", 1 passes and 0 throws
// ValueBelow. The option travels in the error so that the caller can name it next to the message.
int32_t ReadInteger(const std::string& option, const std::string& value, int32_t least, int32_t most) {
    const std::optional<int32_t> v = TryStrToInt(value);
    if (!v) throw SettingOptionError{option, Message(Msg::NotAnInteger, value)};
    if (*v < least) throw SettingOptionError{option, Message(Msg::ValueBelow, value, least)};
    if (*v > most) throw SettingOptionError{option, Message(Msg::ValueAbove, value, most)};
    return *v;
}

// A number as a controller reads it in a word: an optional sign, digits, and an optional point
// with more digits; at least one digit, no exponent, no blanks.
std::optional<double> PlainDecimal(std::string_view text) {
    // The spelling is checked by hand first, because a general number parser may take forms that a
    // controller does not. "-.5" passes with one digit, while "1e3", "1.2.3" and a lone "." are
    // refused.
    std::size_t p = 0;
    if (p < text.size() && (text[p] == '-' || text[p] == '+')) ++p;
    std::size_t digits = 0;
    bool point = false;
    for (; p < text.size(); ++p) {
        if (text[p] >= '0' && text[p] <= '9') {
            ++digits;
        } else if (text[p] == '.' && !point) {
            point = true;
        } else {
            return std::nullopt;
        }
    }
    if (digits == 0) return std::nullopt;
    const std::optional<double> value = TryStrToFloat(text);
    // A long run of digits passes the scan above and can still be too large for a double, so the
    // result has to be finite as well.
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

// An example of a value shared by rows: their defaults joined as the option wants them.
std::string PairExample(const std::vector<const SettingDef*>& rows) {
    static const Settings defaults;
    std::string example;
    for (const SettingDef* def : rows) {
        if (!example.empty()) example += def->option.separator;
        // std::get throws when the row's field is not an int32_t, so this serves only pairs of
        // whole numbers such as "--work" and "--origin-to".
        example += std::to_string(defaults.*std::get<int32_t Settings::*>(def->member));
    }
    return example;
}

// An example of a value that names a choice and then its parts: each choice with its rows'
// defaults ("flat:1, vee:90:0").
std::string ChoicePartsExample(const std::vector<const SettingDef*>& rows) {
    static const Settings defaults;
    // The choice row must be the first of the option's rows in the table. ReadSettingOption relies
    // on the same order.
    const SettingDef& choice = *rows.front();
    std::string example;
    for (const std::string& name : ChoiceNames(choice)) {
        if (!example.empty()) example += ", ";
        example += name;
        for (const SettingDef* def : rows) {
            // A row without a condition, such as the choice row itself, adds no part, and neither
            // does a row that belongs to another choice.
            if (!def->option.when || name != def->option.when) continue;
            example += choice.option.separator;
            std::visit(
                [&](auto member) {
                    using T = std::remove_cvref_t<decltype(defaults.*member)>;
                    // The separator is already written by now. A field that is neither a double
                    // nor an int32_t would add nothing after it, so the parts of a choice have to
                    // be numbers.
                    if constexpr (std::is_same_v<T, double>)
                        example += RealText(defaults.*member);
                    else if constexpr (std::is_same_v<T, int32_t>)
                        example += std::to_string(defaults.*member);
                },
                def->member);
        }
    }
    return example;
}

// The parts of a value split at every separator.
std::vector<std::string> SplitAll(const std::string& value, char separator) {
    // There is at least one part, even for an empty value, which is why the caller may use front()
    // unchecked. An ending separator gives an empty last part: "vee:" becomes "vee" and "".
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = value.find(separator, start);
        parts.push_back(value.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

// A default's text as the dialog's edit holds it.
std::string DefaultText(const SettingDef& def) {
    static const Settings defaults;
    return std::visit(
        [&](auto member) -> std::string {
            using T = std::remove_cvref_t<decltype(defaults.*member)>;
            // Numbers are spelt as WriteSettings spells them. A field of another type gives an
            // empty text.
            if constexpr (std::is_same_v<T, double>)
                return RealText(defaults.*member);
            else if constexpr (std::is_same_v<T, int32_t>)
                return std::to_string(defaults.*member);
            else
                return {};
        },
        def.member);
}

}  // namespace

bool IsSettingOption(std::string_view name) { return !RowsOf(name).empty(); }

// The first row decides for all the rows of an option, so rows that share one must agree on
// whether a value follows. An unknown name gives false, the same as a flag.
bool SettingOptionTakesValue(std::string_view name) {
    const std::vector<const SettingDef*> rows = RowsOf(name);
    return !rows.empty() && rows.front()->option.read != OptionRead::Flag;
}

// Works in two steps: it pairs the option's rows with parts of the value, then reads each part by
// its row's rule. Throughout, parts[i] belongs to taking[i]. An error thrown at a later part drops
// the whole change, so a pair is never half set.
SettingChange ReadSettingOption(std::string_view name, const std::string& value) {
    const std::string option(name);
    const std::vector<const SettingDef*> rows = RowsOf(name);
    SettingChange change;
    // An unknown name gives a change without values, not an error. IsSettingOption is the way to
    // tell the two apart.
    if (rows.empty()) return change;

    // A value split among the rows: "450x150" gives the first row 450 and the second 150.
    std::vector<std::string> parts(rows.size(), value);
    std::vector<const SettingDef*> taking = rows;
    // The separator counts only for a row's own option. Under a shared name each row gets the
    // whole value, which the initial filling of parts has already arranged.
    const char separator = rows.front()->option.name == option ? rows.front()->option.separator : 0;
    if (separator != 0 && rows.front()->option.read == OptionRead::Choice) {
        // "vee:60:0.2": the choice, then the parts of the rows that belong to it.
        const std::vector<std::string> given = SplitAll(value, separator);
        // Both lists start again with the choice row and the choice's name, and from here on they
        // must grow together.
        taking = {rows.front()};
        parts = {given.front()};
        // Counts the given parts used so far. It starts at 1 because part 0 is the name of the
        // choice.
        std::size_t next = 1;
        for (const SettingDef* def : rows) {
            // Rows of the other choices are left out of the change, so their controls keep what
            // they hold: "flat:6" does not touch the angle or the tip of the V bit.
            if (!def->option.when || given.front() != def->option.when) continue;
            if (next < given.size()) {
                parts.push_back(given[next++]);
            } else if (def->option.optional) {
                // A part left out is set to its default, not skipped. After "vee:60" the tip is
                // the default one, even if the settings file had filled in another.
                parts.push_back(DefaultText(*def));
            } else {
                throw SettingOptionError{option,
                                         Message(Msg::ValueNotAPair, value, ChoicePartsExample(rows))};
            }
            taking.push_back(def);
        }
        const std::vector<std::string> names = ChoiceNames(*rows.front());
        // An unknown choice takes no parts, so its count would be wrong as well. It is let through
        // here, and the Choice case below reports the name, which is the actual mistake.
        const bool known = std::find(names.begin(), names.end(), given.front()) != names.end();
        // Parts left over are an error: "flat:6:1" uses two of its three parts.
        if (known && next != given.size())
            throw SettingOptionError{option,
                                     Message(Msg::ValueNotAPair, value, ChoicePartsExample(rows))};
    } else if (separator != 0 && rows.size() == 2) {
        // The cut is at the first separator. For "450x150x7" the second part is "150x7", and it is
        // left to the row's reader to judge.
        const std::size_t at = value.find(separator);
        if (at == std::string::npos)
            throw SettingOptionError{option, Message(Msg::ValueNotAPair, value, PairExample(rows))};
        parts = {value.substr(0, at), value.substr(at + 1)};
    }

    for (std::size_t i = 0; i < taking.size(); ++i) {
        const SettingDef& def = *taking[i];
        const std::string& part = parts[i];
        SettingChange::Value v;
        v.def = &def;
        switch (def.option.read) {
        // This continue belongs to the for loop: the row is passed over and nothing is added to
        // the change.
        case OptionRead::None: continue;
        case OptionRead::Integer:
            // The edit gets the number written afresh, while the cases below keep the text as it
            // was typed.
            v.text = std::to_string(ReadInteger(option, part, def.option.least, def.option.most));
            break;
        case OptionRead::Real: {
            // Zero is refused here. Rows for which zero has a meaning, such as the tip diameter,
            // use RealOrZero instead.
            const std::optional<double> real = ReadRealText(part);
            if (!real || *real <= 0)
                throw SettingOptionError{option, Message(Msg::ValueNotPositive, part)};
            v.text = part;
            break;
        }
        case OptionRead::AnyNumber: {
            if (!ReadRealText(part))
                throw SettingOptionError{option, Message(Msg::ValueNotANumber, part)};
            v.text = part;
            break;
        }
        // The unit is required, so "7.5" is refused and "7.5mm" passes. The unit stays in the text
        // for whoever reads the edit later.
        case OptionRead::Length:
            if (!ReadLengthText(part))
                throw SettingOptionError{option, Message(Msg::ValueNotALength, part)};
            v.text = part;
            break;
        case OptionRead::Spacing: {
            const std::optional<double> factor = ReadRealText(part);
            // Either form will do: a length with its unit, or a bare factor above zero such as
            // "1.2".
            if (!ReadLengthText(part) && !(factor && *factor > 0))
                throw SettingOptionError{option, Message(Msg::ValueNotASpacing, part)};
            v.text = part;
            break;
        }
        case OptionRead::RealOrZero: {
            const std::optional<double> real = ReadRealText(part);
            if (!real || *real < 0) throw SettingOptionError{option, Message(Msg::ValueNegative, part)};
            v.text = part;
            break;
        }
        // The length 3 is spelt out because the set includes a NUL, at which a plain literal would
        // be cut short.
        case OptionRead::Text:
            // A line break would end the program's line and start one the program never meant.
            if (part.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
                throw SettingOptionError{option, Message(Msg::ValueBreaksProgramLine)};
            v.text = part;
            break;
        case OptionRead::Number: {
            const std::optional<double> number = PlainDecimal(part);
            // The limit itself is refused too, and the sign plays no part in the test.
            if (!number || !(std::fabs(*number) < kNcCoordinateLimit))
                throw SettingOptionError{option, Message(Msg::ValueNotAProgramNumber, part)};
            // The row's lower bound is a real number here: "--feed" has 0.001, so a feed of 0 is
            // refused while 0.5 passes.
            if (*number < def.option.leastReal)
                throw SettingOptionError{
                    option, Message(Msg::ValueBelow, part, FormatGeneral(def.option.leastReal))};
            v.text = part;
            break;
        }
        case OptionRead::Color: {
            // Names are tried before numbers and match in any case of letters.
            const auto named =
                std::find_if(kPickerColors.begin(), kPickerColors.end(),
                             [&](const NamedColor& c) { return SameLetters(part, c.name); });
            if (named != kPickerColors.end()) {
                v.color = named->value;
            } else if (const std::optional<int32_t> number = TryStrToInt(part)) {
                v.color = *number;
            } else {
                throw SettingOptionError{option, Message(Msg::ValueNotAColor, part)};
            }
            break;
        }
        case OptionRead::Choice: {
            const std::vector<std::string> names = ChoiceNames(def);
            const auto found = std::find(names.begin(), names.end(), part);
            if (found == names.end())
                throw SettingOptionError{option,
                                         Message(Msg::ValueNotAChoice, part, JoinedNames(names))};
            // Choices count from 1 in table order, so "--align center" gives 2. That leaves 0 free
            // for no choice.
            v.selected = static_cast<int32_t>(found - names.begin()) + 1;
            break;
        }
        case OptionRead::Switch:
            if (part != "on" && part != "off")
                throw SettingOptionError{option, Message(Msg::ValueNotAChoice, part, "on, off")};
            v.checked = part == "on";
            break;
        // The value is not looked at: giving the flag switches the setting on, and there is no
        // spelling that switches it off.
        case OptionRead::Flag: v.checked = true; break;
        }
        change.values_.push_back(std::move(v));
    }
    return change;
}

// Follows the row's kind, not its option rule, so a file may hold texts that the option would
// refuse. A row whose key is missing gets no entry, and its control stays as it is.
SettingChange SettingChangeFromProfile(const ProfileFile& file) {
    SettingChange change;
    for (const SettingDef& def : kSettingDefs) {
        if (IsWindowPreference(def)) continue;
        const std::optional<std::string> text = file.ReadString(def.section, def.key);
        if (!text) continue;
        SettingChange::Value v;
        v.def = &def;
        switch (def.kind) {
        case SettingKind::Integer:
        case SettingKind::Real:
        case SettingKind::Text: v.text = *text; break;
        // ReadString has shown that the key is there, so the fallback 0 applies only when its
        // value is not an integer.
        case SettingKind::Color: v.color = file.ReadInteger(def.section, def.key, 0); break;
        case SettingKind::Boolean: v.checked = file.ReadBool(def.section, def.key, false); break;
        case SettingKind::Choice: v.selected = file.ReadInteger(def.section, def.key, 0); break;
        }
        change.values_.push_back(std::move(v));
    }
    return change;
}

void WriteControlValues(ProfileFile& file, const LiveValues& live) {
    for (const SettingDef& def : kSettingDefs) {
        if (IsWindowPreference(def)) continue;
        std::string value;
        switch (def.kind) {
        case SettingKind::Integer:
        case SettingKind::Real:
        case SettingKind::Text: value = live.Text(def); break;
        case SettingKind::Color: value = std::to_string(live.SelectedColor(def)); break;
        case SettingKind::Boolean: value = std::string(1, live.Checked(def) ? '1' : '0'); break;
        case SettingKind::Choice: {
            int32_t selected = 0;
            // Stops at the first choice that is selected. When none is, 0 is written, and
            // SettingChangeFromProfile reads that back as 0.
            for (int32_t v = 1; v <= def.choices && selected == 0; ++v)
                if (live.Selected(def, v)) selected = v;
            value = std::to_string(selected);
            break;
        }
        }
        file.WriteString(def.section, def.key, value);
    }
}

// The row's kind alone decides which field of the value is used. A reading rule therefore has to
// fill the field that fits its row's kind: "--feed" is read as a Number, but its row is of kind
// Integer, so its text is what counts.
void SettingChange::ApplyTo(ControlValues& controls) const {
    for (const Value& v : values_) {
        switch (v.def->kind) {
        case SettingKind::Integer:
        case SettingKind::Real:
        case SettingKind::Text: controls.SetText(*v.def, v.text); break;
        case SettingKind::Color: controls.SetColor(*v.def, v.color); break;
        case SettingKind::Boolean: controls.SetChecked(*v.def, v.checked); break;
        case SettingKind::Choice: controls.Select(*v.def, v.selected); break;
        }
    }
}

}  // namespace tracemill
