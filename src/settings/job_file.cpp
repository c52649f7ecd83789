/*
 * Turns a job into profile text and back. Both directions walk kJobKeys and pick the conversion
 * from the member's type at compile time, so reading and writing cover the same keys. Strings are
 * escaped on the way out and unescaped on the way in; the settings sections are left to
 * SettingChangeFromProfile and WriteControlValues.
 */
#include "settings/job_file.h"

#include <type_traits>

#include "platform/numtext.h"

namespace tracemill {

const std::array<JobKeyDef, 8> kJobKeys{{
    {"Text", &Job::text},
    {"Font", &Job::family},
    {"Style", &Job::style},
    {"FontFile", &Job::fontFile},
    {"FaceIndex", &Job::faceIndex},
    {"Size", &Job::pixelSize},
    {"Points", &Job::points},
    {"Color", &Job::color},
}};

namespace {

// A value is one line of the file: backslashes and line breaks are written as \\ and \n.
std::string Escaped(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

std::string Unescaped(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Taking both characters of a pair at once keeps an escaped backslash from joining the
        // letter after it: \\n gives a backslash and an n, not a line break. A backslash before
        // another character, or at the very end, stays as it is.
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == '\\' || text[i + 1] == 'n')) {
            out += text[++i] == 'n' ? '\n' : '\\';
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

OpenedJob ReadJob(const ProfileFile& file) {
    OpenedJob opened;
    for (const JobKeyDef& def : kJobKeys) {
        const std::optional<std::string> value = file.ReadString(kJobSection, def.key);
        // An absent key leaves its optional empty, which differs from a key present with an empty
        // value.
        if (!value) continue;
        std::visit(
            [&](auto member) {
                auto& field = opened.job.*member;
                using T = typename std::remove_reference_t<decltype(field)>::value_type;
                if constexpr (std::is_same_v<T, std::string>) {
                    field = Unescaped(*value);
                } else if constexpr (std::is_same_v<T, double>) {
                    // Text that is no number, zero or a negative size leaves the field empty, as
                    // if the key were absent.
                    if (auto number = ReadRealText(*value); number && *number > 0) field = *number;
                } else {
                    // Serves faceIndex and color alike, since Color is the variant's int32_t.
                    field = file.ReadInteger(kJobSection, def.key, 0);
                }
            },
            def.member);
    }
    opened.settings = SettingChangeFromProfile(file);
    return opened;
}

std::string JobFileText(const Job& job, const LiveValues& live) {
    ProfileFile file;
    for (const JobKeyDef& def : kJobKeys) {
        std::visit(
            [&](auto member) {
                const auto& field = job.*member;
                // Unset fields write no key, so reading the text back leaves them unset too.
                if (!field) return;
                using T = typename std::remove_cvref_t<decltype(field)>::value_type;
                if constexpr (std::is_same_v<T, std::string>) {
                    file.WriteString(kJobSection, def.key, Escaped(*field));
                } else if constexpr (std::is_same_v<T, double>) {
                    file.WriteString(kJobSection, def.key, RealText(*field));
                } else {
                    file.WriteString(kJobSection, def.key, std::to_string(*field));
                }
            },
            def.member);
    }
    WriteControlValues(file, live);
    return file.Text();
}

std::string JobName(const std::filesystem::path& path) { return path.stem().string(); }

}  // namespace tracemill
