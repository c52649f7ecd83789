#include "settings/profile_file.h"

#include "platform/file_read.h"
#include "platform/file_write.h"
#include "platform/numtext.h"

namespace tracemill {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// A section line is "[name]" after leading blanks; the name runs to the last ']' so that a
// comment after the bracket does not become part of it.
bool SectionName(std::string_view line, std::string_view& name) {
    std::string_view t = Trim(line);
    if (t.empty() || t.front() != '[') return false;
    std::size_t close = t.rfind(']');
    if (close == std::string_view::npos || close == 0) return false;
    name = Trim(t.substr(1, close - 1));
    return true;
}

// A key line has a non-empty name before its first '=' and is not a comment.
bool KeyLine(std::string_view line, std::string_view& key, std::string_view& value) {
    std::string_view t = Trim(line);
    if (t.empty() || t.front() == ';' || t.front() == '[') return false;
    std::size_t eq = t.find('=');
    if (eq == std::string_view::npos) return false;
    key = Trim(t.substr(0, eq));
    if (key.empty()) return false;
    value = t.substr(eq + 1);
    return true;
}

bool IsQuote(char c) { return c == '"' || c == '\''; }

std::string_view Unquote(std::string_view raw) {
    std::string_view v = Trim(raw);
    if (v.size() >= 2 && IsQuote(v.front()) && v.back() == v.front()) {
        v.remove_prefix(1);
        v.remove_suffix(1);
    }
    return v;
}

std::string EncodeValue(std::string_view value) {
    std::string v(value);
    for (char& c : v) {
        if (c == '\r' || c == '\n') c = ' ';
    }
    if (Unquote(v) != v) v = '"' + v + '"';
    return v;
}

}  // namespace

ProfileFile ProfileFile::FromText(std::string_view text) {
    ProfileFile file;
    if (text.substr(0, kBom.size()) == kBom) {
        file.bom_ = true;
        text.remove_prefix(kBom.size());
    }
    bool style_known = false;
    std::size_t start = 0;
    while (start < text.size()) {
        // Lines end as in the coordinate text: LF, CR LF, or a CR alone (an editor of old
        // systems); each line keeps its own ending.
        const std::size_t stop = text.find_first_of("\r\n", start);
        Line line;
        if (stop == std::string_view::npos) {
            line.text = std::string(text.substr(start));
            start = text.size();
        } else {
            const std::size_t next =
                text[stop] == '\r' && stop + 1 < text.size() && text[stop + 1] == '\n' ? stop + 2
                                                                                       : stop + 1;
            line.text = std::string(text.substr(start, stop - start));
            line.eol = std::string(text.substr(stop, next - stop));
            start = next;
            if (!style_known) {
                file.eol_ = line.eol;
                style_known = true;
            }
        }
        file.lines_.push_back(std::move(line));
    }
    return file;
}

std::optional<ProfileFile> ProfileFile::TryLoad(const fs::path& path) {
    FileReadResult read = ReadFileCapped(path, kMaxProfileBytes);
    switch (read.status) {
    case FileReadResult::Status::Ok: return FromText(read.bytes);
    case FileReadResult::Status::Missing: return ProfileFile();
    case FileReadResult::Status::Unreadable:
    case FileReadResult::Status::TooLarge:
    case FileReadResult::Status::NotText: break;
    }
    return std::nullopt;
}

ProfileFile ProfileFile::Load(const fs::path& path) {
    if (auto file = TryLoad(path)) return std::move(*file);
    return ProfileFile();
}

std::size_t ProfileFile::FindSection(std::string_view section) const {
    std::string_view name;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (SectionName(lines_[i].text, name) && SameName(name, section)) return i;
    }
    return lines_.size();
}

std::optional<std::string> ProfileFile::ReadString(std::string_view section,
                                                   std::string_view key) const {
    std::size_t i = FindSection(section);
    if (i == lines_.size()) return std::nullopt;
    std::string_view name, value;
    for (++i; i < lines_.size(); ++i) {
        const std::string& text = lines_[i].text;
        if (SectionName(text, name)) break;
        if (KeyLine(text, name, value) && SameName(name, key)) return std::string(Unquote(value));
    }
    return std::nullopt;
}

int32_t ProfileFile::ReadInteger(std::string_view section, std::string_view key,
                                 int32_t fallback) const {
    auto text = ReadString(section, key);
    if (!text) return fallback;
    return TryProfileStrToInt(*text).value_or(fallback);
}

bool ProfileFile::ReadBool(std::string_view section, std::string_view key, bool fallback) const {
    return ReadInteger(section, key, fallback ? 1 : 0) != 0;
}

void ProfileFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    const std::string encoded = EncodeValue(value);
    // A line ended by a lone CR before an empty line ended by LF would read back as one line
    // ended by CR LF, and the empty line would be gone: such an ending becomes CR LF.
    auto keep_apart = [this](std::size_t first) {
        if (first + 1 >= lines_.size()) return;
        Line& line = lines_[first];
        const Line& next = lines_[first + 1];
        if (line.eol == "\r" && next.text.empty() && !next.eol.empty() && next.eol.front() == '\n')
            line.eol = "\r\n";
    };
    auto insert_at = [this, &keep_apart](std::size_t pos, std::string text) {
        // The line before an inserted one needs an ending, even if it was the last.
        if (pos > 0 && lines_[pos - 1].eol.empty()) lines_[pos - 1].eol = eol_;
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(pos), Line{std::move(text), eol_});
        if (pos > 0) keep_apart(pos - 1);
        keep_apart(pos);
    };

    std::size_t header = FindSection(section);
    if (header == lines_.size()) {
        if (!lines_.empty() && !Trim(lines_.back().text).empty()) insert_at(lines_.size(), "");
        // Built by appending: GCC 12 at -O3 mistakes "[" + std::string for an overlapping copy.
        std::string header_line = "[";
        header_line.append(section).append("]");
        insert_at(lines_.size(), std::move(header_line));
        insert_at(lines_.size(), std::string(key) + "=" + encoded);
        return;
    }

    std::size_t last_key = header;
    std::string_view name, old_value;
    for (std::size_t i = header + 1; i < lines_.size(); ++i) {
        std::string& text = lines_[i].text;
        if (SectionName(text, name)) break;
        if (!KeyLine(text, name, old_value)) continue;
        if (SameName(name, key)) {
            // The key keeps its spelling and indentation; only its value changes.
            text = text.substr(0, text.find('=') + 1) + encoded;
            return;
        }
        last_key = i;
    }
    insert_at(last_key + 1, std::string(key) + "=" + encoded);
}

std::string ProfileFile::Text() const {
    std::string out;
    std::size_t size = bom_ ? kBom.size() : 0;
    for (const Line& line : lines_) size += line.text.size() + line.eol.size();
    out.reserve(size);
    if (bom_) out += kBom;
    for (const Line& line : lines_) {
        out += line.text;
        out += line.eol;
    }
    return out;
}

bool ProfileFile::Save(const fs::path& path, int* error) const {
    // A writable file in a folder that is not (the program installed read-only, the file made
    // writable for its users) is still saved, in place.
    FileWriteOptions options;
    options.inPlaceInReadOnlyFolder = true;
    return WriteFileReplacing(path, Text(), options, error);
}

}  // namespace tracemill
