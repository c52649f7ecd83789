// How far a coordinate text strays from the font's own curves: the text as the command line
// wrote it for the lettering, font and size given, measured against the curves sampled densely
// from the font file (not the tracer's records). Prints the largest distance of the path from
// the outline and of the outline from the path. In place of the coordinate text, an NC program
// in millimetres (a file whose name ends in .ngc or .nc) is measured by the path it cuts, its
// arcs followed as arcs.
//   build/bench/tracemill_deviation FONT_FILE PIXELS TEXT COORDINATE_TEXT|PROGRAM
#include <fstream>
#include <iostream>
#include <sstream>

#include "platform/glyph_outline.h"
#include "support/font_curves.h"
#include "trace/glyph_layout.h"

int main(int argc, char** argv) {
    using namespace tracemill;
    if (argc != 5) {
        std::cerr << "usage: tracemill_deviation FONT_FILE PIXELS TEXT COORDINATE_TEXT|PROGRAM\n";
        return 2;
    }
    const std::string file = argv[1];
    const double pixels = std::stod(argv[2]);
    FreeTypeGlyphSource source({file, 0}, pixels);
    const GlyphLayout layout = LayOutText(argv[3], source);
    test::DenseOutline font;
    for (const LaidGlyph& g : layout.glyphs) {
        if (!font.AddGlyph(file, 0, pixels, g.glyph.index, g.originX, g.originY)) {
            std::cerr << "glyph " << g.glyph << " does not load\n";
            return 1;
        }
    }
    std::ifstream in(argv[4]);
    std::stringstream text;
    text << in.rdbuf();
    const std::string name = argv[4];
    const bool program = name.ends_with(".ngc") || name.ends_with(".nc");
    const auto path = program ? test::CutPath(text.str()) : test::CoordinateContours(text.str());
    std::size_t points = 0;
    for (const auto& c : path) points += c.size();
    std::cout << "path from outline " << font.PathFromOutline(path) << ", outline from path "
              << font.OutlineFromPath(path) << ", " << path.size() << " contours, " << points
              << " points\n";
    return 0;
}
