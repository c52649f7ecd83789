// An INI file with the semantics of the classic profile functions: section and key names
// match without regard to case; a value read loses surrounding blanks and one pair of
// surrounding quotation marks; a key written replaces its value in place or is appended to
// its section, a missing section is appended to the file, and every other line is kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tracemill {

// A settings file is a few hundred bytes; anything far larger is not one (/dev/zero, a file
// named by mistake) and is not read.
inline constexpr std::size_t kMaxProfileBytes = std::size_t{4} << 20;

class ProfileFile {
public:
    ProfileFile() = default;
    // An unreadable or missing file gives an empty profile (every read falls back).
    static ProfileFile Load(const std::filesystem::path& path);
    // Like Load, but tells a missing file (an empty profile) from one that exists and cannot be
    // read (nullopt: no read permission bit, a folder, more than kMaxProfileBytes), so that a
    // writer does not replace lines it never saw. The file is opened once.
    static std::optional<ProfileFile> TryLoad(const std::filesystem::path& path);
    // Parses a file's text as it would be read from disk.
    static ProfileFile FromText(std::string_view text);

    std::optional<std::string> ReadString(std::string_view section, std::string_view key) const;
    // Profile integer rule: optional sign, decimal in the signed 32-bit range, or up to eight
    // hex digits after "$", "0x" or "0X"; anything else gives the fallback.
    int32_t ReadInteger(std::string_view section, std::string_view key, int32_t fallback) const;
    bool ReadBool(std::string_view section, std::string_view key, bool fallback) const;

    // The value is written as it stands, except that line breaks become blanks (they would end
    // the line and start another) and a value that reading would change (blanks around it, or
    // a pair of quotation marks around it) is put in double quotation marks, so that
    // ReadString gives back exactly what was written.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);

    // The whole file as it would be saved (lines kept with their original line ends).
    std::string Text() const;
    // Writes the file without ever leaving it half-written or cut (a writable file in a
    // read-only folder is overwritten in place, with its room reserved first and the old bytes
    // put back on failure); false on failure, and error, when given, is then why (an errno
    // value).
    bool Save(const std::filesystem::path& path, int* error = nullptr) const;

private:
    struct Line {
        std::string text;  // without its line end
        std::string eol;   // "\r\n", "\n", or "" for a last line without one
    };
    std::vector<Line> lines_;
    std::string eol_ = "\r\n";  // for lines this object adds: the file's own style
    bool bom_ = false;          // a UTF-8 byte-order mark stood at the start and is kept

    // Index of the first section line named `section`, or lines_.size().
    std::size_t FindSection(std::string_view section) const;
};

}  // namespace tracemill
