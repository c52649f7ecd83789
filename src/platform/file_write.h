// Writing a file so that a failed or interrupted write never leaves a damaged file behind: the
// bytes go to a hidden temporary file beside the target, which is flushed to disk and renamed
// over the target only when everything has been written.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace tracemill {

// The one rule for whether the program may write a file or a folder: the permission bits
// decide. access() is asked as well (it knows ACLs and read-only mounts), but it lets the
// superuser through everything, so a file or folder with no write bit at all counts as
// read-only for every user.
bool MayWrite(const std::filesystem::path& path, const struct stat& info);
// The same for reading: a file with no read bit at all is not read, by any user.
bool MayRead(const std::filesystem::path& path, const struct stat& info);

struct FileWriteOptions {
    // A file that may be written in a folder that may not (a settings file beside a program
    // installed read-only) is overwritten in place and cut to the new length. That is not
    // atomic, so only a caller who prefers it to failing asks for it.
    bool inPlaceInReadOnlyFolder = false;
};

// One write of one file. Open() picks the way:
// - a regular file, or a name that does not exist yet: through a temporary file that Commit()
//   renames over the target; until then the target is as it was. A symbolic link is kept and
//   the file it names is written (and created when it does not exist yet). An existing file
//   keeps its permission bits (and, when the superuser writes, its owner);
// - a character device or a pipe (/dev/null, a FIFO, /dev/stdout, /dev/fd/N): written directly,
//   since it cannot be replaced and there is no folder to put a temporary file in;
// - with inPlaceInReadOnlyFolder, see above.
// Refused: a target that exists but may not be written (MayWrite), a folder, a block device,
// a missing or read-only folder (unless in place applies), an empty name.
//
// While a temporary file exists it is registered, so that SIGTERM, SIGINT or SIGHUP with their
// default action (ending the process) remove it before the process ends.
class FileWriter {
public:
    FileWriter() = default;
    // Discards a write that was not committed: the temporary file goes, the target stays.
    ~FileWriter();
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    // false when the target cannot be written; nothing has changed on the disk then.
    bool Open(const std::filesystem::path& target, FileWriteOptions options = {});
    // Appends bytes (buffered); false once anything has failed.
    bool Write(std::string_view bytes);
    // Flushes, puts the file in place and closes; false when any step failed, and then the
    // target is as it was (except for a direct or in-place write, which cannot be undone).
    bool Commit();
    // Gives the write up without touching the target.
    void Discard();

    enum class Way { None, Replace, InPlace, Direct };
    Way way() const { return way_; }

private:
    bool Flush();
    void StartWriteback();

    Way way_ = Way::None;
    int fd_ = -1;
    bool ownsFd_ = true;  // false for a descriptor the process already had (/dev/stdout)
    bool failed_ = false;
    int slot_ = -1;                    // registration of the temporary file for the signal handler
    std::filesystem::path target_;     // the file itself, links followed
    std::filesystem::path temporary_;  // Replace only
    std::size_t written_ = 0;
    std::size_t writebackFrom_ = 0;  // bytes before this are on their way to the disk
    std::string buffer_;
};

// The whole of a write in one call; false when the target cannot be written.
bool WriteFileReplacing(const std::filesystem::path& target, std::string_view bytes,
                        FileWriteOptions options = {});

}  // namespace tracemill
