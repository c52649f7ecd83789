// An INI file with the semantics of the classic profile functions: section and key names
// match without regard to case; a value read loses surrounding blanks and one pair of
// surrounding quotation marks; a key written replaces its value in place or is appended to
// its section, a missing section is appended to the file, and every other line is kept.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tracemill {

class ProfileFile {
public:
    ProfileFile() = default;
    // An unreadable or missing file gives an empty profile (every read falls back).
    static ProfileFile Load(const std::filesystem::path& path);

    std::optional<std::string> ReadString(std::string_view section, std::string_view key) const;
    // Profile integer rule: optional sign, decimal in the signed 32-bit range, or up to eight
    // hex digits after "$", "0x" or "0X"; anything else gives the fallback.
    int32_t ReadInteger(std::string_view section, std::string_view key, int32_t fallback) const;
    bool ReadBool(std::string_view section, std::string_view key, bool fallback) const;

    void WriteString(std::string_view section, std::string_view key, std::string_view value);

    // The whole file as it would be saved (lines kept with their original line ends).
    std::string Text() const;
    // Writes the file without ever leaving it half-written; false on failure.
    bool Save(const std::filesystem::path& path) const;

private:
    std::vector<std::string> lines_;  // without line ends
    std::string eol_ = "\r\n";
};

}  // namespace tracemill
