#include "output/contour_files.h"

#include <dl_creationadapter.h>
#include <dl_dxf.h>
#include <dl_writer_ascii.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "nc/gcode_reader.h"
#include "nc/nc_program.h"
#include "support/temp_folder.h"
#include "output/save_file.h"
#include "platform/glyph_outline.h"
#include "trace/tracer.h"

namespace tracemill {
namespace {

namespace fs = std::filesystem;
using testing_support::ReadBytes;
using testing_support::TempFolder;
using testing_support::WriteBytes;

// Real traced text: a counter inside a counter (回), curves (あ, O), Latin with a hole (A), in
// two-point mode (general-form numbers, fractions of 1/64) and multi-point mode ("0.###").
std::string TracedText(CurveMode mode) {
    FreeTypeGlyphSource glyphs({"/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf", 0}, 37.5);
    EXPECT_EQ(glyphs.OpenError(), "");
    TraceOptions options;
    options.mode = mode;
    options.divisions = 3;
    const TraceResult traced = TraceString("回Aあ O", glyphs, options);
    EXPECT_EQ(traced.status, 0) << traced.error;
    return traced.text;
}

// Values that test the number texts: 1/65536 steps, thousandths, negatives, the exponent form,
// a contour that does not come back to its start and one of a single point.
constexpr char kAwkwardText[] =
    "0.0000152587890625 -3 \n12345.6789012339 0.5000152587890625 \n-12.25 1E-5 \n"
    "0.0000152587890625 -3 \n\n"
    "7 7 \n8.125 7 \n8.125 9.999 \n\n"
    "3 3 \n\n";

TEST(ContourFilesTest, ReadsContoursAsTheGeneratorReadsPoints) {
    const ContourReadResult read = ReadContours(kAwkwardText);
    ASSERT_EQ(read.error, "");
    ASSERT_EQ(read.contours.size(), 3u);
    EXPECT_EQ(read.contours[0].size(), 4u);
    EXPECT_EQ(read.contours[0][1].x, 12345.6789012339);
    EXPECT_EQ(read.contours[2].size(), 1u);
    // Hand edits: a last contour without its empty line, empty lines in a row, a missing
    // blank after Y.
    const ContourReadResult edited = ReadContours("1 1 \n2 2\n\n\n\n4 4 \n5 5 ");
    ASSERT_EQ(edited.error, "");
    ASSERT_EQ(edited.contours.size(), 2u);
    EXPECT_EQ(edited.contours[1].size(), 2u);
    EXPECT_EQ(edited.contours[1][1].y, 5.0);

    const ContourReadResult bad = ReadContours("1 1 \n2 2 \n\n4 x \n");
    EXPECT_TRUE(bad.contours.empty());
    EXPECT_EQ(bad.error, NcUnreadableLineMessage(4, "4 x "));
    EXPECT_TRUE(ReadContours("").contours.empty());
}

TEST(ContourFilesTest, ClosedOutlineDropsOnlyAnExactRepeatOfTheStart) {
    const Contour closed = {{0, 0}, {1, 0}, {1, 1}, {0, 0}};
    EXPECT_EQ(ClosedOutline(closed).size(), 3u);
    const Contour open = {{0, 0}, {1, 0}, {1, 1}, {0, 1e-12}};
    EXPECT_EQ(ClosedOutline(open).size(), 4u);
    const Contour single = {{3, 3}};
    EXPECT_EQ(ClosedOutline(single).size(), 1u);
}

struct DxfPolyline {
    int flags = 0;
    unsigned declared = 0;
    std::string layer;
    std::vector<NcPoint> points;
};

class DxfCollector : public DL_CreationAdapter {
public:
    void addPolyline(const DL_PolylineData& data) override {
        polylines.push_back({data.flags, data.number, attributes.getLayer(), {}});
    }
    void addVertex(const DL_VertexData& data) override {
        if (polylines.empty()) return;
        polylines.back().points.push_back({data.x, data.y});
    }
    void setVariableInt(const std::string& key, int value, int) override {
        if (key == "$INSUNITS") insUnits = value;
    }
    void addLine(const DL_LineData&) override { ++otherEntities; }

    std::vector<DxfPolyline> polylines;
    int insUnits = -1;
    int otherEntities = 0;
};

void ExpectDxfHoldsContours(const std::string& coordinateText) {
    const ContourReadResult read = ReadContours(coordinateText);
    ASSERT_EQ(read.error, "");
    ASSERT_FALSE(read.contours.empty());
    TempFolder folder;
    const fs::path file = folder / "letters.dxf";
    WriteDxfFile(file, read.contours);

    DxfCollector collector;
    DL_Dxf dxf;
    ASSERT_TRUE(dxf.in(file.string(), &collector));
    EXPECT_EQ(collector.insUnits, 4);
    EXPECT_EQ(collector.otherEntities, 0);
    ASSERT_EQ(collector.polylines.size(), read.contours.size());
    for (std::size_t i = 0; i < read.contours.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "contour " << i);
        const DxfPolyline& p = collector.polylines[i];
        EXPECT_EQ(p.flags & 1, 1) << "closed";
        EXPECT_EQ(p.layer, "0");
        const std::vector<NcPoint> expected = ClosedOutline(read.contours[i]);
        EXPECT_EQ(p.declared, expected.size());
        ASSERT_EQ(p.points.size(), expected.size());
        for (std::size_t k = 0; k < expected.size(); ++k) {
            // Exactly the values of the text, not merely close to them.
            EXPECT_EQ(p.points[k].x, expected[k].x) << "point " << k;
            EXPECT_EQ(p.points[k].y, expected[k].y) << "point " << k;
        }
    }
    // The sections a 2000-format drawing is expected to carry.
    const std::string bytes = ReadBytes(file);
    for (const char* section : {"HEADER", "TABLES", "BLOCKS", "ENTITIES", "OBJECTS"})
        EXPECT_NE(bytes.find(std::string("  2\n") + section + "\n"), std::string::npos) << section;
    EXPECT_NE(bytes.find("$ACADVER\n  1\nAC1015\n"), std::string::npos);
}

TEST(ContourFilesTest, DxfReadBackGivesTheContoursExactly) {
    {
        SCOPED_TRACE("awkward values");
        ExpectDxfHoldsContours(kAwkwardText);
    }
    {
        SCOPED_TRACE("two-point trace");
        ExpectDxfHoldsContours(TracedText(CurveMode::TwoPoint));
    }
    {
        SCOPED_TRACE("multi-point trace");
        ExpectDxfHoldsContours(TracedText(CurveMode::MultiPoint));
    }
}

// The subpaths of the SVG's one path, each as its list of points.
std::vector<std::vector<NcPoint>> SvgSubpaths(const std::string& svg) {
    std::vector<std::vector<NcPoint>> subpaths;
    const std::size_t d = svg.find(" d=\"");
    if (d == std::string::npos) return subpaths;
    const std::size_t end = svg.find('"', d + 4);
    const std::string data = svg.substr(d + 4, end - d - 4);
    const char* p = data.data();
    const char* const last = data.data() + data.size();
    auto skipBlanks = [&] {
        while (p < last && (*p == ' ' || *p == '\n')) ++p;
    };
    auto number = [&] {
        skipBlanks();
        double v = 0;
        const auto r = std::from_chars(p, last, v);
        EXPECT_EQ(r.ec, std::errc()) << std::string(p, std::min<std::size_t>(20, last - p));
        p = r.ptr;
        return v;
    };
    for (skipBlanks(); p < last; skipBlanks()) {
        const char command = *p++;
        if (command == 'M') subpaths.emplace_back();
        if (command == 'M' || command == 'L') {
            const double x = number();
            const double y = number();
            subpaths.back().push_back({x, y});
        } else {
            EXPECT_EQ(command, 'Z');
        }
    }
    return subpaths;
}

TEST(ContourFilesTest, SvgPathGivesTheContoursExactly) {
    for (const std::string& text : {std::string(kAwkwardText), TracedText(CurveMode::TwoPoint),
                                    TracedText(CurveMode::MultiPoint)}) {
        const ContourReadResult read = ReadContours(text);
        ASSERT_EQ(read.error, "");
        const std::string svg = SvgFileBytes(read.contours, 450, 150);
        const std::vector<std::vector<NcPoint>> subpaths = SvgSubpaths(svg);
        ASSERT_EQ(subpaths.size(), read.contours.size());
        for (std::size_t i = 0; i < subpaths.size(); ++i) {
            const std::vector<NcPoint> expected = ClosedOutline(read.contours[i]);
            ASSERT_EQ(subpaths[i].size(), expected.size()) << "contour " << i;
            for (std::size_t k = 0; k < expected.size(); ++k) {
                EXPECT_EQ(subpaths[i][k].x, expected[k].x) << "contour " << i << " point " << k;
                EXPECT_EQ(subpaths[i][k].y, expected[k].y) << "contour " << i << " point " << k;
            }
        }
        // Every contour closes, and there is one path for all of them.
        EXPECT_EQ(std::count(svg.begin(), svg.end(), 'Z'), static_cast<long>(read.contours.size()));
        EXPECT_EQ(svg.find("<path", svg.find("<path") + 1), std::string::npos);
    }
}

TEST(ContourFilesTest, SvgCoversTheWorkAreaWithYUp) {
    const std::string svg = SvgFileBytes({{{10, 20}, {30, 20}, {30, 40}, {10, 20}}}, 600, 200);
    EXPECT_NE(svg.find("width=\"600mm\" height=\"200mm\" viewBox=\"0 0 600 200\""), std::string::npos);
    EXPECT_NE(svg.find("transform=\"matrix(1 0 0 -1 0 200)\""), std::string::npos);
    EXPECT_NE(svg.find("fill-rule=\"nonzero\""), std::string::npos);
    EXPECT_NE(svg.find("d=\"M10 20 L30 20 L30 40 Z\""), std::string::npos);
    // Nothing to draw: the work area alone, no empty path.
    EXPECT_EQ(SvgFileBytes({}, 450, 150).find("<path"), std::string::npos);
}

// The contours the program cuts, read back as a controller runs it: each starts where the tool
// goes down and follows the feed moves in the plane until the tool travels again.
std::vector<std::vector<NcPoint>> ProgramContours(const std::string& program) {
    const ToolPath path = ReadToolPath(program);
    EXPECT_EQ(path.error, "");
    std::vector<std::vector<NcPoint>> contours;
    ToolPosition at = path.start;
    bool cutting = false;
    for (const ToolMove& move : path.moves) {
        const bool inPlane = move.to.x != at.x || move.to.y != at.y;
        if (move.kind == MoveKind::Feed && !inPlane && move.to.z < at.z) {
            contours.push_back({{at.x, at.y}});
            cutting = true;
        } else if (move.kind == MoveKind::Rapid) {
            cutting = false;
        } else if (cutting && inPlane) {
            contours.back().push_back({move.to.x, move.to.y});
        }
        at = move.to;
    }
    return contours;
}

// The points the program moves to: none for a point that repeats the one before as written,
// which for a centred program is to the thousandth.
std::vector<NcPoint> WithoutRepeats(const std::vector<NcPoint>& points, bool thousandths) {
    const auto written = [&](double v) { return thousandths ? std::floor(v * 1000 + 0.5) : v; };
    std::vector<NcPoint> kept;
    for (const NcPoint& p : points) {
        if (kept.empty() || written(kept.back().x) != written(p.x) ||
            written(kept.back().y) != written(p.y))
            kept.push_back(p);
    }
    return kept;
}

// The drawings show the lettering where the program cuts it: the drawing's points are the
// program's moves (to its thousandths), centred or not, and the SVG's page holds every one.
TEST(ContourFilesTest, DrawingsLieWhereTheProgramCuts) {
    NcCentring defaults;
    NcCentring adjusted;
    adjusted.workX = 100;
    adjusted.workY = 30;
    adjusted.originToX = 7;
    adjusted.originToY = -3;
    // Below zero throughout, and a last contour left open: the shift counts from zero up.
    const std::string belowZero = "-1 -2\n-30 -5\n-30 -40\n-1 -2\n\n-5 -5\n-2 -5\n-2 -1\n";
    // The first point the largest and never repeated: the program leaves it out of the shift.
    const std::string firstOpen = "60 30\n10 20\n30 20\n\n50 10\n55 10\n55 15\n50 10\n";
    struct Case {
        const char* name;
        std::string text;
        std::optional<NcCentring> center;
        bool pageWidened;
    };
    const std::vector<Case> cases = {
        {"uncentred", TracedText(CurveMode::MultiPoint), std::nullopt, false},
        {"centred in the default area", TracedText(CurveMode::TwoPoint), defaults, false},
        {"centred beyond a small area, adjusted", TracedText(CurveMode::MultiPoint), adjusted, true},
        {"centred from below zero", belowZero, defaults, false},
        {"uncentred below zero", belowZero, std::nullopt, true},
        {"centred, first contour open at its largest point", firstOpen, defaults, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ContourReadResult drawing = ReadDrawingContours(c.text, c.center);
        ASSERT_EQ(drawing.error, "");
        NcOptions options;
        options.center = c.center;
        const NcResult program = MakeNcProgramFromText(c.text, options);
        ASSERT_EQ(program.status, 0) << program.error;
        const std::vector<std::vector<NcPoint>> cut = ProgramContours(program.text);
        ASSERT_EQ(cut.size(), drawing.contours.size());
        for (std::size_t i = 0; i < cut.size(); ++i) {
            const std::vector<NcPoint> drawn = WithoutRepeats(drawing.contours[i], c.center.has_value());
            ASSERT_EQ(cut[i].size(), drawn.size()) << "contour " << i;
            for (std::size_t k = 0; k < drawn.size(); ++k) {
                EXPECT_NEAR(cut[i][k].x, drawn[k].x, 0.0005 + 1e-9) << "contour " << i << " point " << k;
                EXPECT_NEAR(cut[i][k].y, drawn[k].y, 0.0005 + 1e-9) << "contour " << i << " point " << k;
            }
        }

        // The SVG draws those points, and its page, read as a viewer reads it, holds them.
        const NcCentring area = c.center.value_or(NcCentring{});
        const std::string svg = SvgFileBytes(drawing.contours, area.workX, area.workY);
        const std::vector<std::vector<NcPoint>> subpaths = SvgSubpaths(svg);
        ASSERT_EQ(subpaths.size(), drawing.contours.size());
        for (std::size_t i = 0; i < subpaths.size(); ++i) {
            const std::vector<NcPoint> outline = ClosedOutline(drawing.contours[i]);
            ASSERT_EQ(subpaths[i].size(), outline.size());
            for (std::size_t k = 0; k < outline.size(); ++k) {
                EXPECT_EQ(subpaths[i][k].x, outline[k].x);
                EXPECT_EQ(subpaths[i][k].y, outline[k].y);
            }
        }
        double box[4] = {};
        const std::size_t view = svg.find("viewBox=\"");
        ASSERT_NE(view, std::string::npos);
        std::istringstream(svg.substr(view + 9)) >> box[0] >> box[1] >> box[2] >> box[3];
        const std::string flip = "matrix(1 0 0 -1 0 " + std::to_string(area.workY) + ")";
        ASSERT_NE(svg.find(flip), std::string::npos);
        for (const std::vector<NcPoint>& subpath : subpaths) {
            for (const NcPoint& p : subpath) {
                const double pageY = area.workY - p.y;
                EXPECT_TRUE(p.x >= box[0] && p.x <= box[0] + box[2] && pageY >= box[1] &&
                            pageY <= box[1] + box[3])
                    << p.x << " " << p.y << " off the page";
            }
        }
        // The work area stays on the page, and a wider page says why.
        EXPECT_TRUE(box[0] <= 0 && box[1] <= 0 && box[0] + box[2] >= area.workX &&
                    box[1] + box[3] >= area.workY);
        EXPECT_EQ(svg.find("<!-- ﾜｰｸ領域を ") != std::string::npos, c.pageWidened);
        if (!c.pageWidened) {
            const std::string page =
                "viewBox=\"0 0 " + std::to_string(area.workX) + " " + std::to_string(area.workY) + "\"";
            EXPECT_NE(svg.find(page), std::string::npos);
        }
    }
}

// The drawing's numbers are dxflib's own to the byte: its writer, asked for the same values,
// writes the same text (it goes through printf, the drawing through to_chars).
TEST(ContourFilesTest, DxfNumbersAreDxflibsOwn) {
    std::vector<double> values = {0.0,
                                  -0.0,
                                  1.0,
                                  -3.0,
                                  10.0,
                                  32.5,
                                  1e-5,
                                  -1e-5,
                                  1.0 / 3.0,
                                  0.1,
                                  12345.6789012339,
                                  1e-17,
                                  5e-17,
                                  1e-16,
                                  999999999.999,
                                  -999999999.999,
                                  1e20,
                                  0.0000152587890625,
                                  4.9406564584124654e-324};
    std::mt19937_64 random(7);
    for (int i = 0; i < 2000; ++i) {
        const double magnitude = std::ldexp(1.0, static_cast<int>(random() % 60) - 30);
        values.push_back((static_cast<double>(random() % 2000000) - 1e6) / 1e6 * magnitude);
    }
    TempFolder folder;
    const fs::path file = folder / "numbers.dxf";
    {
        DL_WriterA writer(file.c_str(), DL_Codes::AC1015);
        for (double v : values) writer.dxfReal(10, v);
        writer.close();
    }
    std::istringstream written(ReadBytes(file));
    std::string code, text;
    for (double v : values) {
        ASSERT_TRUE(std::getline(written, code) && std::getline(written, text));
        EXPECT_EQ(DxfRealText(v), text) << v;
    }
}

// The drawing is made beside its target, as every other output: a $TMPDIR that is missing or
// full is no reason to fail, and nothing is left there.
TEST(ContourFilesTest, DxfNeedsNoTemporaryFolder) {
    TempFolder folder;
    const std::vector<Contour> contours = {{{0, 0}, {1, 0}, {1, 1}, {0, 0}}};
    fs::create_directory(folder / "tmp");
    for (const fs::path& tmp : {folder / "missing", folder / "tmp"}) {
        SCOPED_TRACE(tmp.string());
        testing_support::ScopedEnv env("TMPDIR", tmp.c_str());
        const fs::path target = folder / "out" / "a.dxf";
        fs::create_directories(target.parent_path());
        WriteDxfFile(target, contours);
        EXPECT_NE(ReadBytes(target).find("LWPOLYLINE"), std::string::npos);
        EXPECT_FALSE(fs::exists(folder / "missing"));
        EXPECT_TRUE(fs::is_empty(folder / "tmp"));
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(target.parent_path()))
            names.push_back(entry.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"a.dxf"});
    }
}

TEST(ContourFilesTest, ReadOnlyTargetStaysAsItWas) {
    TempFolder folder;
    const std::vector<Contour> contours = {{{0, 0}, {1, 0}, {1, 1}, {0, 0}}};
    for (const char* name : {"old.dxf", "old.svg"}) {
        const fs::path target = folder / name;
        WriteBytes(target, "keep me");
        ::chmod(target.c_str(), 0444);
        const bool dxf = fs::path(name).extension() == ".dxf";
        EXPECT_THROW(dxf ? WriteDxfFile(target, contours) : WriteSvgFile(target, contours, 450, 150),
                     FileCreateError);
        EXPECT_EQ(ReadBytes(target), "keep me");
    }
    // A missing folder: nothing created, the error names the target.
    const fs::path missing = folder / "no such folder" / "a.dxf";
    try {
        WriteDxfFile(missing, contours);
        ADD_FAILURE() << "no error";
    } catch (const FileCreateError& e) {
        EXPECT_EQ(e.path(), missing);
    }
    EXPECT_FALSE(fs::exists(missing));
}

}  // namespace
}  // namespace tracemill
