// The kinds of run of the command line and the pieces they share: settings, the font, the
// stages of one text and the writing of what they made.
#pragma once

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/options.h"
#include "platform/font_files.h"
#include "platform/glyph_outline.h"
#include "platform/hershey_font.h"
#include "platform/progress.h"
#include "settings/live_values.h"
#include "trace/tracer.h"

namespace tracemill::cli {

// A run that failed: exit status 1, nothing half-written left behind.
struct RunError {
    std::string message;
};

class StageClock {
public:
    explicit StageClock(bool verbose) : verbose_(verbose) {}
    bool Verbose() const { return verbose_; }
    void Lap(const char* stage, const std::string& detail) {
        const auto now = std::chrono::steady_clock::now();
        if (verbose_) {
            const double ms = std::chrono::duration<double, std::milli>(now - last_).count();
            std::fprintf(stderr, "%-12s %9.1f ms  %s\n", stage, ms, detail.c_str());
        }
        last_ = now;
    }

private:
    bool verbose_;
    std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

// Where a run's warnings and figures go: standard error at once, or, for a line of a series,
// kept with the line, to be told with its number once the lines before it are told.
struct RunNotes {
    std::vector<std::string>* kept = nullptr;
    // "tracemill: <message>" on standard error, or kept.
    void Warn(const std::string& message) const;
    // The job figures as they are, on standard error, or kept.
    void Figures(const std::string& text) const;
};

// One open and one read: the name may be a pipe, /dev/stdin or a FIFO, which give their
// content once. Anything beyond the cap is not read on.
std::string ReadWholeFile(const std::filesystem::path& path, std::size_t maxBytes);

// The settings of the run: --settings or the program's own file, then the options given.
ControlValues LoadControlValues(const Options& o);

// The font of a text run, set up once; afterwards only read, by any number of threads.
struct FontSetup {
    std::optional<FaceRef> file;  // --font-file
    FontRequest request;

    // The family and size, for the stage times: a file's family is looked up here (not
    // otherwise needed when the file has every character).
    std::string Shown() const;

    // Each run opens its own: a source keeps the faces and glyphs it has loaded.
    std::unique_ptr<GlyphSource> OpenGlyphs() const {
        std::string error;
        std::unique_ptr<GlyphSource> glyphs =
            OpenFontSource(request, file, /*requireExact=*/true, &error);
        if (!glyphs) throw RunError{error};
        return glyphs;
    }
};

// With a height set (live), the font is taken at the size the height is scaled from.
FontSetup SetUpFont(const Options& o, const LiveValues& live);

// Draws and traces one text, then writes the outputs o names.
void MakeAndWrite(const Options& o, const std::string& text, Color textColor, GlyphSource& glyphs,
                  const LiveValues& controls, StageClock& clock, const Progress& progress = {},
                  const RunNotes& notes = {},
                  const std::function<void(const TraceSize&)>& beforeTexts = {});

// The lettering's colour in the font image, as the window draws it before a font is chosen.
inline constexpr Color kTextColor = 0x000000;

// The NC program from a coordinate text: no font, no image.
void RunNcFrom(const Options& o);

void RunText(const Options& o);

// One run per line of the list, as --text would make it with the line's output names.
// Returns the exit status: 1 when any line failed.
int RunTextFile(const Options& o);

}  // namespace tracemill::cli
