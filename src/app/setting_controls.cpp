/*
 * Carries setting values between a Settings record, a set of live values and the widgets of the
 * options dialog. A RowControl points at its row of the settings table and holds the widget or
 * radio buttons for that row's kind, while its other widget pointers stay null. Show and Put fill
 * the widget, Take reads it back into the record, and each switches on the row's kind to find the
 * pointer to use. That switch does not test the pointer, so the kind and the widget must agree
 * from the moment Bind or Make builds the control.
 */
#include "app/setting_controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QString>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <utility>

#include "app/color_combo_box.h"
#include "platform/messages.h"
#include "platform/numtext.h"

namespace tracemill {
namespace {

// Integer, Color and Choice rows all keep an int32_t, so they share this access. The row stores a
// pointer to member, and std::get throws if it is of another type.
int32_t& IntField(Settings& settings, const SettingDef& def) {
    return settings.*std::get<int32_t Settings::*>(def.member);
}
int32_t IntField(const Settings& settings, const SettingDef& def) {
    return settings.*std::get<int32_t Settings::*>(def.member);
}

// The same access for the double, std::string and bool rows; T must be the exact type of the
// field.
template <class T>
T& Field(Settings& settings, const SettingDef& def) {
    return settings.*std::get<T Settings::*>(def.member);
}
template <class T>
const T& Field(const Settings& settings, const SettingDef& def) {
    return settings.*std::get<T Settings::*>(def.member);
}

// The names of a Choice row's values for the dialog: its own captions where the row has them,
// else the command line's names.
std::vector<QString> ChoiceNames(const SettingDef& def) {
    // Both sources are one string with the names separated by '|', in the order of the values from
    // 1 up.
    const char* choices = LabelIn(def.label.choices, CurrentLanguage());
    const char* names = choices ? choices : def.option.values;
    std::vector<QString> result;
    if (names) {
        for (const QString& name : QString::fromUtf8(names).split(QLatin1Char('|')))
            result.push_back(name);
    }
    // Values without a name show their number: with 4 choices and the names "a|b", the list
    // becomes a, b, 3, 4.
    for (int32_t value = static_cast<int32_t>(result.size()) + 1; value <= def.choices; ++value)
        result.push_back(QString::number(value));
    // Surplus names are cut, so that entry k stands for the value k + 1 and no entry lies beyond
    // the last choice.
    result.resize(static_cast<std::size_t>(std::max(def.choices, 0)));
    return result;
}

}  // namespace

QLineEdit* MakeSettingEdit(QWidget* parent, bool number) {
    auto* edit = new QLineEdit(parent);
    // setAlignment replaces the whole alignment, so the vertical part has to be given again.
    edit->setAlignment((number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    // Typing into these fields should give plain digits and letters, never composed text.
    edit->setInputMethodHints(Qt::ImhPreferLatin | Qt::ImhNoPredictiveText);
    // The hints are merely a request to an input method; this turns it off for the field.
    edit->setAttribute(Qt::WA_InputMethodEnabled, false);
    return edit;
}

// The compiler cannot tell Integer, Color and Choice fields apart, as they are all int32_t
// members. This check at run time catches, for example, a Choice field bound to a line edit.
void RowControl::Require(SettingKind kind) const {
    if (def_->kind != kind)
        throw std::logic_error(std::string("wrong control for setting ") + def_->field);
}

// As in the other overloads, the row is found from the field and checked before the widget is
// stored. The control keeps a plain pointer, so the widget must outlive it.
RowControl RowControl::Bind(int32_t Settings::*field, QLineEdit* edit) {
    RowControl row(SettingOf(field));
    row.Require(SettingKind::Integer);
    row.edit_ = edit;
    return row;
}

RowControl RowControl::Bind(double Settings::*field, QLineEdit* edit) {
    RowControl row(SettingOf(field));
    row.Require(SettingKind::Real);
    row.edit_ = edit;
    return row;
}

RowControl RowControl::Bind(std::string Settings::*field, QLineEdit* edit) {
    RowControl row(SettingOf(field));
    row.Require(SettingKind::Text);
    row.edit_ = edit;
    return row;
}

RowControl RowControl::Bind(int32_t Settings::*field, ColorComboBox* picker) {
    RowControl row(SettingOf(field));
    row.Require(SettingKind::Color);
    row.color_ = picker;
    return row;
}

RowControl RowControl::Bind(bool Settings::*field, QCheckBox* check) {
    RowControl row(SettingOf(field));
    row.Require(SettingKind::Boolean);
    row.check_ = check;
    return row;
}

RowControl RowControl::Bind(int32_t Settings::*field, std::vector<QRadioButton*> radios) {
    RowControl row(SettingOf(field));
    row.Require(SettingKind::Choice);
    // Show, Put and Selected index the buttons by value - 1 after checking against the row's
    // number of choices, so a shorter list would be read past its end.
    if (radios.size() != static_cast<std::size_t>(row.def_->choices))
        throw std::logic_error(std::string("one radio button per choice of setting ") + row.def_->field);
    row.radios_ = std::move(radios);
    return row;
}

// Needs no Require, since the row's own kind picks the widget.
RowControl RowControl::Make(const SettingDef& def, QWidget* parent) {
    RowControl row(def);
    const char* captionText = LabelIn(def.label.caption, CurrentLanguage());
    const char* hintText = LabelIn(def.label.hint, CurrentLanguage());
    // A row without a caption in the current language falls back on its key. The caption is used
    // for the check box alone; for the other kinds the caller has to supply a label.
    const QString caption = QString::fromUtf8(captionText ? captionText : def.key);
    const QString hint = hintText ? QString::fromUtf8(hintText) : QString();
    // Used after the switch without a test, so a new kind of setting needs a case here that sets
    // it.
    QWidget* made = nullptr;
    switch (def.kind) {
    case SettingKind::Integer:
    case SettingKind::Real: made = row.edit_ = MakeSettingEdit(parent, true); break;
    case SettingKind::Text: made = row.edit_ = MakeSettingEdit(parent, false); break;
    case SettingKind::Color: made = row.color_ = new ColorComboBox(parent); break;
    case SettingKind::Boolean: made = row.check_ = new QCheckBox(caption, parent); break;
    case SettingKind::Choice:
        made = row.list_ = new QComboBox(parent);
        // Qt makes the first item added to an empty list current, so a fresh list reads as value 1
        // until Show or Put changes it.
        for (const QString& name : ChoiceNames(def)) row.list_->addItem(name);
        break;
    }
    // The field's name lets the widget be looked up with findChild.
    made->setObjectName(QString::fromLatin1(def.field));
    made->setToolTip(hint);
    return row;
}

// At most one of the pointers is set, so the order of the tests does not matter; radio buttons are
// what remains.
std::vector<QWidget*> RowControl::Widgets() const {
    if (edit_) return {edit_};
    if (color_) return {color_};
    if (check_) return {check_};
    if (list_) return {list_};
    return {radios_.begin(), radios_.end()};
}

void RowControl::Show(const Settings& settings) const {
    const SettingDef& def = *def_;
    switch (def.kind) {
    case SettingKind::Integer: edit_->setText(QString::number(IntField(settings, def))); break;
    case SettingKind::Text:
        edit_->setText(QString::fromStdString(Field<std::string>(settings, def)));
        break;
    case SettingKind::Real:
        edit_->setText(QString::fromStdString(RealText(Field<double>(settings, def))));
        break;
    case SettingKind::Color: color_->SetColor(IntField(settings, def)); break;
    case SettingKind::Boolean: check_->setChecked(Field<bool>(settings, def)); break;
    case SettingKind::Choice: {
        const int32_t value = IntField(settings, def);
        // With 3 choices, a stored 0 or 4 stops here; past this point value - 1 is a valid index.
        if (value < 1 || value > def.choices) break;
        if (list_) {
            list_->setCurrentIndex(value - 1);
        } else {
            radios_[static_cast<std::size_t>(value - 1)]->setChecked(true);
        }
        break;
    }
    }
}

void RowControl::Put(const LiveValues& values) const {
    const SettingDef& def = *def_;
    switch (def.kind) {
    case SettingKind::Integer:
    case SettingKind::Real:
    case SettingKind::Text: edit_->setText(QString::fromStdString(values.Text(def))); break;
    case SettingKind::Color: color_->SetColor(values.SelectedColor(def)); break;
    case SettingKind::Boolean: check_->setChecked(values.Checked(def)); break;
    case SettingKind::Choice:
        // The live values are asked about one choice at a time, and the first that is selected
        // wins. If none is, the loop ends without touching the control.
        for (int32_t value = 1; value <= def.choices; ++value) {
            if (!values.Selected(def, value)) continue;
            if (list_) {
                list_->setCurrentIndex(value - 1);
            } else {
                radios_[static_cast<std::size_t>(value - 1)]->setChecked(true);
            }
            break;
        }
        break;
    }
}

// Text is parsed before the field is assigned, so a throw leaves this field as it was. A caller
// that takes several rows in turn will already have the earlier ones in the record by then.
bool RowControl::Take(Settings& settings) const {
    const SettingDef& def = *def_;
    switch (def.kind) {
    case SettingKind::Integer: IntField(settings, def) = StrToInt(Text()); break;
    case SettingKind::Real: {
        const std::string text = Text();
        const std::optional<double> value = ReadRealText(text);
        // The row is recognised by its address in the table, so def_ must point at the table's own
        // entry and not at a copy for the tolerance to get its own message.
        if (!value) {
            // Users know the tolerance's own wording; any later real says what it expects.
            const bool tolerance = &def == &SettingOf(&Settings::TxtCurveTolerance);
            throw std::runtime_error(tolerance ? Message(Msg::ToleranceNotPositive)
                                               : Message(Msg::NotANumber, text));
        }
        Field<double>(settings, def) = *value;
        break;
    }
    case SettingKind::Text: Field<std::string>(settings, def) = Text(); break;
    case SettingKind::Color: IntField(settings, def) = color_->Color(); break;
    case SettingKind::Boolean: Field<bool>(settings, def) = check_->isChecked(); break;
    case SettingKind::Choice:
        // Goes through Selected, so a list and radio buttons are read alike; the first selected
        // value is stored and ends the search.
        for (int32_t value = 1; value <= def.choices; ++value) {
            if (!Selected(value)) continue;
            IntField(settings, def) = value;
            return true;
        }
        return false;
    }
    return true;
}

// This and the next two readers give a neutral answer, an empty text, 0 or false, when the row has
// no widget of that sort.
std::string RowControl::Text() const { return edit_ ? edit_->text().toStdString() : std::string(); }

Color RowControl::SelectedColor() const { return color_ ? color_->Color() : 0; }

bool RowControl::Checked() const { return check_ && check_->isChecked(); }

bool RowControl::Selected(int32_t value) const {
    // Keeps value - 1 from running outside the buttons. A list with nothing selected has index -1,
    // which no value from 1 up can match.
    if (value < 1 || value > def_->choices) return false;
    if (list_) return list_->currentIndex() == value - 1;
    return radios_[static_cast<std::size_t>(value - 1)]->isChecked();
}

}  // namespace tracemill
