/*
 * Checks the ordering of contours that cuts down the travel between them, from the nesting test up
 * to whole NC programs. Synthetic letters in a shuffled grid give the input, four contours to a
 * letter, and the checks rely on that grouping by index. Orders are judged by properties, namely
 * each contour visited once, inner ones first and a shorter travel, rather than by a pinned
 * sequence. At program level the same contours go through as coordinate text, and the generated
 * programs are read back so that their cut lines can be compared.
 */
#include "nc/contour_order.h"

#include "nc/gcode_reader.h"
#include "nc/nc_program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace tracemill {
namespace {

// A square of side size at (x, y), closed, counter-clockwise or not.
std::vector<NcPoint> Square(double x, double y, double size, bool clockwise = false) {
    // The first corner is repeated at the end, which closes the square, so reversing the list
    // still starts and ends at (x, y).
    std::vector<NcPoint> p{{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}, {x, y}};
    if (clockwise) std::reverse(p.begin(), p.end());
    return p;
}

// Letters like "回" in a shuffled grid: an outline, a counter inside it, an island inside the
// counter; and small dots beside them.
std::vector<std::vector<NcPoint>> Letters(int count, unsigned seed) {
    // The standard fixes what mt19937 yields for a seed but not how std::shuffle uses it, so
    // another library may shuffle differently; the tests must not depend on one particular layout.
    std::mt19937 random(seed);
    std::vector<std::pair<int, int>> cells;
    // Ten cells to a row: letter 23 goes to column 3, row 2.
    for (int i = 0; i < count; ++i) cells.emplace_back(i % 10, i / 10);
    std::shuffle(cells.begin(), cells.end(), random);
    std::vector<std::vector<NcPoint>> contours;
    for (const auto& [cx, cy] : cells) {
        const double x = cx * 20.0 + 5, y = cy * 20.0 + 5;
        contours.push_back(Square(x, y, 12));
        contours.push_back(Square(x + 2, y + 2, 8, true));
        contours.push_back(Square(x + 4, y + 4, 4));
        // Cells are 20 apart. In the first one the outline spans 5 to 17 in x and the dot 18.5 to
        // 19.5, so the dot touches neither this outline nor the next cell's, which starts at 25.
        contours.push_back(Square(x + 13.5, y + 1, 1));
    }
    return contours;
}

std::vector<ContourPoints> Spans(const std::vector<std::vector<NcPoint>>& contours) {
    return std::vector<ContourPoints>(contours.begin(), contours.end());
}

// One point to a line and an empty line after each contour, the form MakeNcProgramFromText is
// given.
std::string CoordinateText(const std::vector<std::vector<NcPoint>>& contours) {
    std::string text;
    for (const auto& contour : contours) {
        for (const NcPoint& p : contour)
            text += FormatNcCoordinate(p.x) + " " + FormatNcCoordinate(p.y) + " \n";
        text += "\n";
    }
    return text;
}

// Returns void because the ASSERT macros need it; a failed one leaves only this helper, and the
// calling test goes on.
void ExpectEveryContourOnceInsideFirst(const std::vector<std::vector<NcPoint>>& contours,
                                       const std::vector<ContourVisit>& order) {
    ASSERT_EQ(order.size(), contours.size());
    // contours.size() is no valid position, so it marks a contour not visited yet. With the sizes
    // equal and no contour met twice, none can be missing.
    std::vector<std::size_t> position(contours.size(), contours.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
        ASSERT_EQ(position[order[k].contour], contours.size()) << "twice: " << order[k].contour;
        position[order[k].contour] = k;
    }
    // Every letter's counter and island before its outline, the island before the counter.
    for (std::size_t letter = 0; letter + 3 < contours.size(); letter += 4) {
        EXPECT_LT(position[letter + 1], position[letter]);
        EXPECT_LT(position[letter + 2], position[letter + 1]);
        EXPECT_LT(position[letter + 2], position[letter]);
    }
}

TEST(ContourOrderTest, FindsWhatLiesInsideWhat) {
    const auto contours = Letters(3, 1);
    const auto inside = ContoursInside(Spans(contours));
    for (std::size_t letter = 0; letter < contours.size(); letter += 4) {
        // Sorted because the order within the list is not part of what is checked. The outline
        // lists the island too, not just the counter directly inside it.
        std::vector<std::size_t> outline = inside[letter];
        std::sort(outline.begin(), outline.end());
        EXPECT_EQ(outline, (std::vector<std::size_t>{letter + 1, letter + 2}));
        EXPECT_EQ(inside[letter + 1], std::vector<std::size_t>{letter + 2});
        EXPECT_TRUE(inside[letter + 2].empty());
        EXPECT_TRUE(inside[letter + 3].empty());  // beside, not inside
    }
}

TEST(ContourOrderTest, InnerContoursFirstAndShorterThanGreedy) {
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        const auto contours = Letters(100, seed);
        const auto spans = Spans(contours);
        const std::vector<ContourVisit> greedy = GreedyContourOrder(spans, NcPoint{0, 0});
        const std::vector<ContourVisit> shortest = ShortestContourOrder(spans, NcPoint{0, 0});
        ExpectEveryContourOnceInsideFirst(contours, greedy);
        ExpectEveryContourOnceInsideFirst(contours, shortest);
        std::vector<ContourVisit> font;
        // The baseline: contours as given, each entered at its first point. As the cells are
        // shuffled, this path jumps about the grid.
        for (std::size_t i = 0; i < contours.size(); ++i) font.push_back({i, 0});
        const double fontTravel = TravelLength(spans, font, NcPoint{0, 0});
        const double greedyTravel = TravelLength(spans, greedy, NcPoint{0, 0});
        const double shortestTravel = TravelLength(spans, shortest, NcPoint{0, 0});
        EXPECT_LT(shortestTravel, greedyTravel);
        EXPECT_LT(shortestTravel, fontTravel / 2);
    }
}

TEST(ContourOrderTest, EntersAtThePointNearestTheTool) {
    // A square far to the right: the tool comes from X0 Y0 and enters at its lower left corner,
    // the third point given.
    const std::vector<std::vector<NcPoint>> contours{
        {{110, 110}, {100, 110}, {100, 100}, {110, 100}, {110, 110}}};
    const auto order = ShortestContourOrder(Spans(contours), NcPoint{0, 0});
    ASSERT_EQ(order.size(), 1u);
    // Corner (100, 100) is about 141.4 from the origin, the next nearest, (100, 110), about 148.7.
    EXPECT_EQ(order[0].entry, 2u);
}

// The moves that cut, as segments without direction, in order of their ends.
std::vector<std::tuple<double, double, double, double>> CutSegments(const std::string& program) {
    const ToolPath path = ReadToolPath(program);
    // EXPECT rather than ASSERT, since a function that returns a value cannot use ASSERT.
    EXPECT_TRUE(path.error.empty()) << path.error;
    std::vector<std::tuple<double, double, double, double>> cuts;
    ToolPosition from = path.start;
    for (const ToolMove& move : path.moves) {
        // Both ends must be below Z0, which leaves out plunges and lifts, and X or Y must change.
        if (move.kind == MoveKind::Feed && from.z < 0 && move.to.z < 0 &&
            (from.x != move.to.x || from.y != move.to.y)) {
            auto a = std::make_pair(from.x, from.y), b = std::make_pair(move.to.x, move.to.y);
            // The smaller end goes first, so (17, 5) to (5, 5) and its reverse both give (5, 5,
            // 17, 5).
            if (b < a) std::swap(a, b);
            cuts.emplace_back(a.first, a.second, b.first, b.second);
        }
        // Updated for skipped moves as well, since the next cut starts where a rapid or plunge
        // ended.
        from = move.to;
    }
    // Sorting removes the order of cutting, so a closed contour entered at another corner still
    // gives the same list.
    std::sort(cuts.begin(), cuts.end());
    return cuts;
}

// Another order cuts the same lines, whatever the controller, output kind and centring.
TEST(ContourOrderTest, ProgramCutsTheSameLines) {
    const std::string text = CoordinateText(Letters(40, 7));
    for (NcMachine machine : {NcMachine::Parts, NcMachine::Grbl}) {
        for (bool changedOnly : {true, false}) {
            for (bool centred : {false, true}) {
                // Made anew for each combination, so the Shortest order set below does not carry
                // over into the next font program.
                NcOptions options;
                options.machine = machine;
                options.changedOnly = changedOnly;
                if (centred) options.center = NcCentring{300, 300, 5, 5};
                const NcResult font = MakeNcProgramFromText(text, options);
                options.order = NcOrder::Shortest;
                const NcResult shortest = MakeNcProgramFromText(text, options);
                ASSERT_EQ(font.status, 0);
                ASSERT_EQ(shortest.status, 0);
                // Without this, an order option that had no effect would pass the comparisons
                // below.
                EXPECT_NE(font.text, shortest.text);
                EXPECT_EQ(CutSegments(font.text), CutSegments(shortest.text));
                EXPECT_EQ(font.maxX, shortest.maxX);
                EXPECT_EQ(font.maxY, shortest.maxY);
            }
        }
    }
}

TEST(ContourOrderTest, FewContours) {
    const std::vector<std::vector<NcPoint>> none;
    EXPECT_TRUE(ShortestContourOrder(Spans(none), NcPoint{0, 0}).empty());
    // One point alone, and an open line: entered where they start.
    const std::vector<std::vector<NcPoint>> odd{{{5, 5}}, {{1, 1}, {2, 2}}};
    const auto order = ShortestContourOrder(Spans(odd), NcPoint{0, 0});
    ASSERT_EQ(order.size(), 2u);
    // The open line starts about 1.4 from the origin and the lone point lies about 7.1 away, so
    // the line comes first although it is given second.
    EXPECT_EQ(order[0].contour, 1u);
    EXPECT_EQ(order[0].entry, 0u);
    NcOptions options;
    options.order = NcOrder::Shortest;
    // A contour of a single point must also get through the whole program maker without an error.
    const NcResult program = MakeNcProgramFromText("5 5 \n\n", options);
    EXPECT_EQ(program.status, 0) << program.error;
}

}  // namespace
}  // namespace tracemill
