// A job: the lettering, its font and every setting it was made with, in one UTF-8 file of the
// settings file's form. Its [job] section holds the lettering and the font (keys in kJobKeys);
// the other sections hold the settings under the settings file's own keys, as the controls held
// them, so that a job opened again makes the same outputs byte for byte.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "settings/live_values.h"
#include "settings/profile_file.h"
#include "settings/setting_options.h"

namespace tracemill {

struct Job {
    std::optional<std::string> text;  // line breaks as LF
    std::optional<std::string> family;
    std::optional<std::string> style;
    std::optional<std::string> fontFile;
    std::optional<int32_t> faceIndex;
    std::optional<double> pixelSize;
    std::optional<double> points;
    std::optional<Color> color;  // of the lettering in the font image
};

struct JobKeyDef {
    const char* key;
    std::variant<std::optional<std::string> Job::*, std::optional<int32_t> Job::*,
                 std::optional<double> Job::*>
        member;
};

inline constexpr const char* kJobSection = "job";
extern const std::array<JobKeyDef, 8> kJobKeys;

// The job's own keys (those present) and the settings it holds, as values for the controls.
struct OpenedJob {
    Job job;
    SettingChange settings;
};
OpenedJob ReadJob(const ProfileFile& file);

// The file's text: the job's keys that are set, then every setting as the controls hold it.
std::string JobFileText(const Job& job, const LiveValues& live);

// The job's name as a title shows it: the file name without its folder and extension.
std::string JobName(const std::filesystem::path& path);

}  // namespace tracemill
