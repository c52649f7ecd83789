/*
 * Completes the name a save command writes to and puts the results on disk. Ready bytes go out in
 * one call, while text pages and line lists pass through a FileWriter that is opened, fed and
 * committed last. A failure reported by either way becomes a FileCreateError with its error
 * number, from which the message is built.
 */
#include "output/save_file.h"

#include "platform/file_write.h"
#include "platform/large_buffer.h"
#include "platform/messages.h"
#include "platform/text_lines.h"

namespace tracemill {

namespace fs = std::filesystem;

namespace {

std::string AsciiUpper(std::string_view text) {
    std::string upper(text);
    // The bytes of a multi-byte UTF-8 character are all 0x80 or above, so this range test cannot
    // hit a part of one.
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

std::string AsciiLower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

}  // namespace

FileCreateError::FileCreateError(const fs::path& path, int error)
    : std::runtime_error(FileCreateMessage(path, error)), path_(path), error_(error) {}

std::string FileCreateMessage(const fs::path& path, int error) {
    return WithReason(Message(Msg::FileNotCreated, path), FileErrorReason(error));
}

std::string CompleteExtension(std::string_view chosenPath, std::string_view extension) {
    const std::size_t slash = chosenPath.rfind('/');
    const std::string_view fileName =
        slash == std::string_view::npos ? chosenPath : chosenPath.substr(slash + 1);
    const std::string upperExtension = AsciiUpper(extension);
    // For ".nc", "job.nc/plate" is judged by "plate" alone and becomes "job.nc/plate.nc", while
    // "PLATE.NC" stays as it is.
    if (upperExtension.empty() || AsciiUpper(fileName).find(upperExtension) != std::string::npos)
        return std::string(chosenPath);
    return std::string(chosenPath) + AsciiLower(extension);
}

void WriteFileAtomically(const fs::path& target, std::string_view bytes) {
    int error = 0;
    if (!WriteFileReplacing(target, bytes, {}, &error)) throw FileCreateError(target, error);
}

std::string TextFileBytes(std::string_view pageText) {
    std::string bytes;
    // Room for the line endings: a line ended by LF grows by one byte, an unended last line by
    // two. The three bytes a, LF, b become six.
    ReserveLarge(bytes, pageText.size() + CountLines(pageText) + 2);
    ForEachCrLfPiece(pageText, [&](std::string_view piece) {
        bytes.append(piece);
        return true;
    });
    return bytes;
}

void WriteTextFile(const fs::path& target, std::string_view pageText) {
    // In pieces, which the writer takes to the file as they are (only the last, short one goes
    // through its buffer): a second copy of a large text is not needed.
    FileWriter writer;
    if (!writer.Open(target)) throw FileCreateError(target, writer.error());
    if (!ForEachCrLfPiece(pageText, [&](std::string_view piece) { return writer.Write(piece); }) ||
        !writer.Commit())
        throw FileCreateError(target, writer.error());
}

void WriteTextFile(const fs::path& target, const std::vector<std::string_view>& lines) {
    // Line by line through the writer's buffer: a second copy of a large text is not needed.
    FileWriter writer;
    if (!writer.Open(target)) throw FileCreateError(target, writer.error());
    for (std::string_view line : lines) {
        // The last line gets its CR LF too, and an empty list gives an empty file. A throw here
        // leaves before Commit.
        if (!writer.Write(line) || !writer.Write("\r\n")) throw FileCreateError(target, writer.error());
    }
    if (!writer.Commit()) throw FileCreateError(target, writer.error());
}

}  // namespace tracemill
