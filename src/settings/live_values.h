// The live values: the settings as the options dialog's controls hold them at the moment they
// are read. The stages read nothing else. The dialog provides them from its controls; the
// command line from ControlValues, which stands for the controls without a window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "settings/settings.h"

namespace tracemill {

class LiveValues {
public:
    virtual ~LiveValues() = default;

    // Integer, Real and Text rows: the edit's text as it stands.
    virtual std::string Text(const SettingDef& def) const = 0;
    // Color rows: the colour the picker has selected.
    virtual Color SelectedColor(const SettingDef& def) const = 0;
    // Boolean rows: whether the box is checked.
    virtual bool Checked(const SettingDef& def) const = 0;
    // Choice rows: whether the button standing for value (1 .. def.choices) is selected.
    virtual bool Selected(const SettingDef& def, int32_t value) const = 0;

    // An Integer row's text converted as the dialog converts it; throws ConvertError.
    int32_t Integer(const SettingDef& def) const;
    // A Real row's text as a number; nullopt when it is not a finite number (the stage that
    // reads it gives its own message).
    std::optional<double> Real(const SettingDef& def) const;
};

// The record as the dialog shows it after filling its controls from `loaded` at start-up: a
// choice its buttons cannot show leaves that row and the rest of its page at the defaults
// shown while the dialog was built.
Settings ShownSettings(const Settings& loaded);

// The index in kSettingDefs of the first row of `page` whose control filling from `settings`
// leaves as it was (see ShownSettings); nullopt when the whole page can be shown.
std::optional<std::size_t> FirstRowNotShown(const Settings& settings, SettingPage page);

// The dialog's controls without the dialog.
class ControlValues : public LiveValues {
public:
    // The controls as the dialog shows `loaded` (ShownSettings), numbers as decimal text.
    explicit ControlValues(const Settings& loaded);

    void SetText(const SettingDef& def, std::string text);
    void SetColor(const SettingDef& def, Color color);
    void SetChecked(const SettingDef& def, bool checked);
    void Select(const SettingDef& def, int32_t value);

    std::string Text(const SettingDef& def) const override;
    Color SelectedColor(const SettingDef& def) const override;
    bool Checked(const SettingDef& def) const override;
    bool Selected(const SettingDef& def, int32_t value) const override;

private:
    struct Control {
        std::string text;
        Color color = 0;
        bool checked = false;
        int32_t selected = 0;
    };
    Control& At(const SettingDef& def);
    const Control& At(const SettingDef& def) const;

    std::vector<Control> controls_;  // one per row of kSettingDefs
};

}  // namespace tracemill
