// Writes the fuzz targets' seed inputs from real outputs: coordinate texts and native outline
// buffers of the test fonts, the settings files of the tests, and the numbers those texts hold.
// Usage: make_seeds SOURCE_TREE SEEDS_FOLDER (fuzz/run.sh --seeds runs it). The font_file seeds
// are small cuts of the test fonts made once by hand (see seeds/font_file/README).
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "nc/nc_program.h"
#include "platform/glyph_outline.h"
#include "platform/text_lines.h"
#include "trace/tracer.h"

using namespace tracemill;
namespace fs = std::filesystem;

namespace {

fs::path seeds;

void Put(const std::string& target, const std::string& name, const std::string& bytes) {
    fs::create_directories(seeds / target);
    std::ofstream(seeds / target / name, std::ios::binary) << bytes;
}

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Font {
    const char* name;
    const char* file;
    const char* text;
};

const Font kFonts[] = {
    {"dejavu", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "Ag8O"},
    {"ipag", "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf", "\xE3\x81\x82\xE5\xAD\x97"},
    {"cantarell", "/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf", "g8"},
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_seeds SOURCE_TREE SEEDS_FOLDER\n");
        return 2;
    }
    const fs::path source = argv[1];
    seeds = argv[2];
    for (const char* target :
         {"nc_program", "profile", "numtext", "outline_walk", "gcode_reader", "job_figures"})
        fs::remove_all(seeds / target);

    std::vector<std::string> numbers;
    for (const Font& font : kFonts) {
        if (!fs::exists(font.file)) {
            std::fprintf(stderr, "%s is not installed\n", font.file);
            return 1;
        }
        FreeTypeGlyphSource glyphs(FaceRef{font.file, 0}, 40.0);
        for (int mode = 1; mode <= 3; ++mode) {
            TraceOptions options;
            options.mode = static_cast<CurveMode>(mode);
            options.divisions = 3;
            const TraceResult trace = TraceString(font.text, glyphs, options);
            if (trace.status != 0) {
                std::fprintf(stderr, "%s: %s\n", font.name, trace.error.c_str());
                return 1;
            }
            // Options byte: changed-only on odd modes, centring on in mode 3.
            const char flags = static_cast<char>((mode & 1) | (mode == 3 ? 2 : 0));
            Put("nc_program", std::string(font.name) + "_mode" + std::to_string(mode) + ".txt",
                std::string(1, flags) + trace.text);
            // The program of that text, for the reader and the figures (option bytes: the
            // default rapid rate and work area).
            NcOptions ncOptions;
            ncOptions.changedOnly = (mode & 1) != 0;
            if (mode == 3) ncOptions.center = NcCentring{};
            const NcResult nc = MakeNcProgramFromText(trace.text, ncOptions);
            const std::string programName =
                std::string(font.name) + "_mode" + std::to_string(mode) + ".nc";
            Put("gcode_reader", programName, nc.text);
            Put("job_figures", programName, std::string("\x00\x01", 2) + nc.text);
            for (std::string_view line : SplitLines(trace.text)) {
                const std::size_t blank = line.find(' ');
                if (blank == std::string_view::npos) continue;
                numbers.emplace_back(line.substr(0, blank));
                if (auto point = ParseCoordinate(line)) {
                    std::string bytes(sizeof(double), '\0');
                    std::memcpy(bytes.data(), &point->x, sizeof(double));
                    numbers.push_back(bytes + std::string(line.substr(0, blank)));
                }
            }
        }
        // Native buffers of single characters, as the outline call returns them.
        std::u32string codes;
        for (std::size_t i = 0; font.text[i];) {
            const auto lead = static_cast<unsigned char>(font.text[i]);
            const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            char32_t code = length == 1 ? lead : lead & (0x3F >> (length - 1));
            for (int k = 1; k < length; ++k) code = (code << 6) | (font.text[i + k] & 0x3F);
            codes.push_back(code);
            i += static_cast<std::size_t>(length);
        }
        for (char32_t code : codes) {
            GLYPHMETRICS metrics{};
            const uint32_t size = glyphs.GetGlyphOutline(code, &metrics, 0, nullptr);
            if (size == GDI_ERROR || size == 0) continue;
            std::string buffer(size, '\0');
            glyphs.GetGlyphOutline(code, &metrics, size, buffer.data());
            // Option bytes: spline mode with 3 divisions, origin 12,12.
            Put("outline_walk", std::string(font.name) + "_" + std::to_string(code) + ".bin",
                std::string("\x02\x02\x09\x00", 4) + buffer);
        }
    }

    // The coordinate texts and programs of the generator's and the reader's own tests.
    for (const auto& entry : fs::directory_iterator(source / "tests" / "data" / "nc")) {
        if (entry.path().extension() == ".nc") {
            Put("gcode_reader", entry.path().filename().string(), Read(entry.path()));
            Put("job_figures", entry.path().filename().string(),
                std::string("\x00\x01", 2) + Read(entry.path()));
        }
        if (entry.path().extension() != ".txt") continue;
        Put("nc_program", entry.path().filename().string(), std::string(1, '\x03') + Read(entry.path()));
    }

    // Settings files: the tests' own, each with a key to set and a value.
    int n = 0;
    for (const auto& entry : fs::directory_iterator(source / "tests" / "data" / "settings")) {
        const std::string value = n % 2 ? "O1321" : " \"quoted\" ";
        Put("profile", entry.path().filename().string(),
            std::string(1, static_cast<char>(n)) + std::string(1, static_cast<char>(value.size())) +
                value + Read(entry.path()));
        ++n;
    }

    // Number texts: a sample of the coordinates, as texts and as doubles with their text.
    const std::size_t step = numbers.size() / 60 + 1;
    for (std::size_t i = 0; i < numbers.size(); i += step)
        Put("numtext", "number" + std::to_string(i), numbers[i]);
    for (const char* text : {"$7FFFFFFF", "-2147483648", "0x80000000", " 12", "+1.5E300", "1e-400"})
        Put("numtext", "text" + std::to_string(n++), text);
    return 0;
}
