// The settings as options of the command line, worked out from the settings table: each row's
// own option, the options that set two rows at once, and how each reads its value.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "settings/live_values.h"
#include "settings/profile_file.h"
#include "settings/settings.h"

namespace tracemill {

// A value the option cannot take; message is the user's text, option the option it is about.
struct SettingOptionError {
    std::string option;
    std::string message;
};

// What one option on the command line sets: values for the controls, put in after the settings
// file has filled them, as a user would type them into the dialog.
class SettingChange {
public:
    void ApplyTo(ControlValues& controls) const;

private:
    friend SettingChange ReadSettingOption(std::string_view, const std::string&);
    friend SettingChange SettingChangeFromProfile(const ProfileFile&);
    struct Value {
        const SettingDef* def = nullptr;
        std::string text;
        Color color = 0;
        bool checked = false;
        int32_t selected = 0;
    };
    std::vector<Value> values_;
};

// Whether name is the option of a setting, and whether it is followed by a value (every option
// but a flag is).
bool IsSettingOption(std::string_view name);
bool SettingOptionTakesValue(std::string_view name);

// Reads the value of a setting's option (ignored for a flag); throws SettingOptionError.
SettingChange ReadSettingOption(std::string_view name, const std::string& value);

// The values a file holds for the controls, row by row where it has the row's key: edits take
// the text as it stands (as typed), the others are read by the settings file's rules. The
// window's own preferences are no part of such a file (a job): a job opened on another desktop
// leaves the user's language as it was.
SettingChange SettingChangeFromProfile(const ProfileFile& file);
// Every row's control but the window's preferences as a key of the file, in table order, the
// edits' texts as they stand: SettingChangeFromProfile gives back the same controls.
void WriteControlValues(ProfileFile& file, const LiveValues& live);

}  // namespace tracemill
