// Saving the results: the target name of a save command and writing files so that a failed
// save never leaves a damaged or half-written file behind.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tracemill {

// Raised when a target cannot be written; what() is "ファイル <path> を作成できません",
// followed by why (": ﾃﾞｨｽｸに空きがありません") when the errno value is known. The target is
// then as it was before: unchanged if it existed, absent otherwise.
class FileCreateError : public std::runtime_error {
public:
    explicit FileCreateError(const std::filesystem::path& path, int error = 0);
    const std::filesystem::path& path() const { return path_; }
    int error() const { return error_; }

private:
    std::filesystem::path path_;
    int error_ = 0;
};

std::string FileCreateMessage(const std::filesystem::path& path, int error = 0);

// The target of a save command for the chosen path and the command's extension (".bmp", ".txt",
// ".nc"): the chosen path as it is when its file name contains the extension anywhere, in any
// letter case (letters.bmp.old is kept for ".bmp"); otherwise the chosen path with the
// lower-case extension appended. Folder names do not count (a name chosen inside a folder
// "job.nc" still gets ".nc"). Only ASCII letters are case-folded; other UTF-8 text passes.
std::string CompleteExtension(std::string_view chosenPath, std::string_view extension);

// Writes the bytes to the target so that a failure leaves it as it was (FileWriter in
// platform/file_write.h says how: a temporary file renamed over a regular file, directly into a
// device or pipe, links kept); throws FileCreateError when the target cannot be written.
void WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes);

// The saved form of a text page: every line (by the page's line rules) followed by CR LF,
// UTF-8 as the page holds it, no byte-order mark added; an empty page gives an empty file.
std::string TextFileBytes(std::string_view pageText);
void WriteTextFile(const std::filesystem::path& target, std::string_view pageText);
void WriteTextFile(const std::filesystem::path& target, const std::vector<std::string_view>& lines);

}  // namespace tracemill
