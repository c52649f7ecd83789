// What the command line was asked to do: its arguments read and checked, before anything runs.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "output/name_clash.h"
#include "platform/language.h"
#include "settings/setting_options.h"

namespace tracemill::cli {

// A command that cannot be run as given: exit status 2, with the usage lines.
struct UsageError {
    std::string option;  // the option the message is about; empty for the whole command
    std::string message;
};

struct Options {
    std::optional<std::string> text;
    std::optional<std::string> textFile;
    unsigned jobs = 0;  // 0: as many as the machine has cores
    std::optional<std::string> ncFrom;
    std::optional<std::string> family;
    std::optional<std::string> fontFile;
    int faceIndex = 0;
    std::optional<int> pixelSize;
    std::optional<double> points;
    std::optional<std::string> settingsFile;
    // The last job read (--job), and what of the font it named: its family is used unless a
    // --font follows it; a --font before it stands in when the job's font is not installed.
    std::optional<std::string> jobFile;
    std::optional<std::string> jobFamily;
    bool familyAfterJob = false;
    bool fontFileFromJob = false;
    bool sizeFromJob = false;
    std::optional<int32_t> textColor;  // the job's colour of the lettering, 0x00BBGGRR
    std::optional<std::string> saveJob;
    std::vector<SettingChange> settingChanges;  // in the order given
    std::optional<std::string> txtOut, ncOut, fontBmpOut, outlineBmpOut, dxfOut, svgOut;
    bool stats = false;
    std::optional<std::string> statsOut;  // standard error when not given
    bool strict = false;
    bool progress = false;
    bool verbose = false;
    bool help = false;
    bool version = false;
};

// Every file the command writes, by its option: a series run makes each line's names from these.
template <class O>
auto OutputTargets(O& o) {
    return std::array{
        std::pair{"--txt", &o.txtOut},          std::pair{"--nc", &o.ncOut},
        std::pair{"--font-bmp", &o.fontBmpOut}, std::pair{"--outline-bmp", &o.outlineBmpOut},
        std::pair{"--dxf", &o.dxfOut},          std::pair{"--svg", &o.svgOut},
        std::pair{"--stats", &o.statsOut}};
}

// Every file the command reads, by its option: no output may be one of them.
std::vector<NamedFile> InputFiles(const Options& o);

// The language the arguments ask for: the last "--lang ja|en" with a known code. Read before
// the arguments themselves, so that every message about them is already in that language.
std::optional<Language> AskedLanguage(const std::vector<std::string>& args);

// Reads the arguments (without the program's name). Throws UsageError.
Options ParseArguments(const std::vector<std::string>& args);

// The groups of options after the usage lines of --help, in the current language.
const char* HelpText();

}  // namespace tracemill::cli
