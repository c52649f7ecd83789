// Whether two files a command names are one and the same on the disk: an output written over
// an input (the coordinate text, the settings file) or over another output would lose one of
// them, and the later write would win without a word.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tracemill {

// A file as the command names it: the option and the name given.
struct NamedFile {
    std::string option;  // "--nc"
    std::string name;
};

struct FileClash {
    std::string first;   // the option named first in the lists (inputs before outputs)
    std::string second;  // the option that names the same file again
    std::string name;    // the second option's name
};

// What a name is on the disk, as the comparison below takes it: "inode D:I" for an existing
// file, "path P" for one still to be made; empty for a name that never clashes.
std::string FileIdentity(const std::string& name);

// The first output that is the same file as an input or as an output before it, by what each
// name is on the disk: the device and inode of an existing file (so that a link, a second hard
// link or another spelling of the path counts), the path with its links and ".." resolved for
// a file still to be made. "-", devices and pipes (/dev/null, a FIFO) are written where they
// stand and never clash. Inputs may name one file twice.
std::optional<FileClash> FindFileClash(const std::vector<NamedFile>& inputs,
                                       const std::vector<NamedFile>& outputs);

}  // namespace tracemill
