// A row of the settings table tied to the control of the options dialog that holds its live
// value. The tie is made through the record's field itself, so a control cannot be bound to a
// row that does not exist, and a control of the wrong kind is refused when the dialog is built.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "settings/live_values.h"
#include "settings/settings.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QWidget;

namespace tracemill {

class ColorComboBox;

class RowControl {
public:
    // The dialog's hand-placed controls. Each throws std::logic_error when the field's row is
    // of a kind the control cannot hold (an Integer field on a colour picker, ...).
    static RowControl Bind(int32_t Settings::*field, QLineEdit* edit);      // Integer row
    static RowControl Bind(double Settings::*field, QLineEdit* edit);       // Real row
    static RowControl Bind(std::string Settings::*field, QLineEdit* edit);  // Text row
    static RowControl Bind(int32_t Settings::*field, ColorComboBox* picker);
    static RowControl Bind(bool Settings::*field, QCheckBox* check);
    // radios[k] stands for the value k + 1.
    static RowControl Bind(int32_t Settings::*field, std::vector<QRadioButton*> radios);

    // A control made from the row alone, for the rows the dialog does not place by hand: an edit,
    // a colour picker, a check box or a drop-down list of the choices. `parent` owns it.
    static RowControl Make(const SettingDef& def, QWidget* parent);

    const SettingDef& Def() const { return *def_; }
    // Every widget that makes up the control, in focus order.
    std::vector<QWidget*> Widgets() const;

    // The record's value into the control. A choice the control cannot show leaves it as it was.
    void Show(const Settings& settings) const;
    // The control's value into the record: throws ConvertError for an Integer row whose text is
    // not an integer, std::runtime_error for a Real row that is not a number; false when a
    // Choice row has nothing selected (the record keeps its value).
    bool Take(Settings& settings) const;

    // Live values into the control, as a user would type them: a text is shown as it is, even
    // one that is not a number; a choice no value selects leaves the control as it was.
    void Put(const LiveValues& values) const;

    // The live value, as LiveValues reads it.
    std::string Text() const;
    Color SelectedColor() const;
    bool Checked() const;
    bool Selected(int32_t value) const;

private:
    explicit RowControl(const SettingDef& def) : def_(&def) {}
    void Require(SettingKind kind) const;

    const SettingDef* def_;
    QLineEdit* edit_ = nullptr;               // Integer, Real and Text rows
    ColorComboBox* color_ = nullptr;          // Color rows
    QCheckBox* check_ = nullptr;              // Boolean rows
    std::vector<QRadioButton*> radios_ = {};  // Choice rows placed by hand
    QComboBox* list_ = nullptr;               // Choice rows laid out from the table
};

// The dialog's edits: numbers right-aligned, text left-aligned, and never composed text.
QLineEdit* MakeSettingEdit(QWidget* parent, bool number);

}  // namespace tracemill
