// The settings file as the program treats it: read every setting from whatever a file holds,
// set one key as OK does, write, and read again. The file must come back byte for byte when
// nothing is set, and setting a key may change that key's line (or add it, with its section)
// and nothing else.
//
// Input: one byte picks the key, one byte the length of the value, then the value, then the
// file's text.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "settings/profile_file.h"
#include "settings/settings.h"

using namespace tracemill;
using namespace tracemill::fuzz;

namespace {

std::vector<std::string_view> LineTexts(std::string_view text) {
    // The profile's own line rule: lines end at LF, CR LF or a CR alone.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t stop = text.find_first_of("\r\n", start);
        if (stop == std::string_view::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, stop - start));
        start =
            text[stop] == '\r' && stop + 1 < text.size() && text[stop + 1] == '\n' ? stop + 2 : stop + 1;
    }
    return lines;
}

std::string Expected(std::string_view value) {
    std::string v(value);
    for (char& c : v)
        if (c == '\r' || c == '\n') c = ' ';
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const SettingDef& def = kSettingDefs[data[0] % kSettingDefs.size()];
    const std::size_t valueSize = std::min<std::size_t>(data[1], size - 2);
    const std::string_view value(reinterpret_cast<const char*>(data) + 2, valueSize);
    const std::string_view text(reinterpret_cast<const char*>(data) + 2 + valueSize,
                                size - 2 - valueSize);

    ProfileFile file = ProfileFile::FromText(text);
    FUZZ_CHECK(file.Text() == text, "a file read and written unchanged differs");

    // Every setting read as the window reads them; nothing may go wrong whatever the file holds.
    Settings settings;
    for (SettingPage page : {SettingPage::Font, SettingPage::Outline, SettingPage::Txt, SettingPage::Nc})
        ReadPage(file, page, settings);

    std::vector<std::optional<std::string>> before;
    for (const SettingDef& other : kSettingDefs)
        before.push_back(file.ReadString(other.section, other.key));

    file.WriteString(def.section, def.key, value);
    const std::string written = file.Text();
    const ProfileFile reread = ProfileFile::FromText(written);
    FUZZ_CHECK(reread.Text() == written, written);

    const std::optional<std::string> got = reread.ReadString(def.section, def.key);
    FUZZ_CHECK(got && *got == Expected(value), written);
    for (std::size_t i = 0; i < kSettingDefs.size(); ++i) {
        if (&kSettingDefs[i] == &def) continue;
        FUZZ_CHECK(reread.ReadString(kSettingDefs[i].section, kSettingDefs[i].key) == before[i],
                   written);
    }

    // Line by line: the old lines in order, with at most one of them (the key's) changed and
    // only the key's line, its section line and one blank line before that added.
    const std::vector<std::string_view> old = LineTexts(text), now = LineTexts(written);
    const std::string sectionLine = "[" + std::string(def.section) + "]";
    const std::string keyPrefix = std::string(def.key) + "=";
    std::size_t i = 0, j = 0;
    bool changed = false;
    std::size_t added = 0;
    while (j < now.size()) {
        if (i < old.size() && old[i] == now[j]) {
            ++i, ++j;
        } else if (i < old.size() && !changed && now.size() == old.size() + added &&
                   now[j].find('=') != std::string_view::npos) {
            // The key's own line, rewritten in place: its text up to '=' stays.
            FUZZ_CHECK(old[i].substr(0, old[i].find('=') + 1) == now[j].substr(0, now[j].find('=') + 1),
                       written);
            changed = true;
            ++i, ++j;
        } else {
            FUZZ_CHECK(now[j] == sectionLine || now[j].empty() || now[j].rfind(keyPrefix, 0) == 0,
                       written);
            ++added;
            ++j;
        }
    }
    FUZZ_CHECK(i == old.size(), written);
    FUZZ_CHECK(added <= 3 && !(changed && added > 0), written);  // the same value again changes nothing
    return 0;
}
