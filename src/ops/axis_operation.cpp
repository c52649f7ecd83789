#include "ops/axis_operation.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "ops/medial_axis.h"
#include "ops/vcarve.h"
#include "output/contour_files.h"
#include "platform/hershey_font.h"
#include "platform/messages.h"

namespace tracemill {

namespace {

using ClipperLib::IntPoint;
using ClipperLib::Path;
using ClipperLib::Paths;

// The letters of a united tree, each an outer ring with its holes, with its leftmost X.
void AddLetters(const ClipperLib::PolyTree& tree,
                std::vector<std::pair<ClipperLib::cInt, FilledArea>>& letters) {
    // Outer rings at every level: a letter may stand inside another's counter.
    std::vector<const ClipperLib::PolyNode*> outers;
    for (const ClipperLib::PolyNode* node : tree.Childs) outers.push_back(node);
    for (std::size_t i = 0; i < outers.size(); ++i) {
        const ClipperLib::PolyNode* outer = outers[i];
        FilledArea area{outer->Contour};
        for (const ClipperLib::PolyNode* hole : outer->Childs) {
            area.push_back(hole->Contour);
            for (const ClipperLib::PolyNode* inner : hole->Childs) outers.push_back(inner);
        }
        // Points closer than the Voronoi diagram can tell apart would only add noise.
        ClipperLib::CleanPolygons(area, 1.5);
        std::erase_if(area, [](const Path& p) { return p.size() < 3; });
        if (area.empty() || !ClipperLib::Orientation(area.front())) continue;
        ClipperLib::cInt left = area.front().front().X;
        for (const IntPoint& p : area.front()) left = std::min(left, p.X);
        letters.emplace_back(left, std::move(area));
    }
}

// Each letter's filled area in area units (the operations' integers), united by the nonzero
// rule as the font image fills the contours: an outer ring with the holes inside it.
std::vector<FilledArea> LetterAreas(const std::vector<Contour>& contours) {
    static_assert(kAreaUnitsPerPixel == 1000.0, "UnitedLetters works in thousandths");
    std::vector<std::pair<ClipperLib::cInt, FilledArea>> letters;
    for (const Paths& group : UnitedLetters(contours, 0.0)) {
        // United already; once more into a tree, to tell which holes lie in which ring.
        ClipperLib::Clipper clipper;
        clipper.AddPaths(group, ClipperLib::ptSubject, true);
        ClipperLib::PolyTree tree;
        clipper.Execute(ClipperLib::ctUnion, tree, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
        AddLetters(tree, letters);
    }
    std::stable_sort(letters.begin(), letters.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<FilledArea> areas;
    areas.reserve(letters.size());
    for (auto& letter : letters) areas.push_back(std::move(letter.second));
    return areas;
}

}  // namespace

bool IsAxisOperation(Operation operation) {
    return operation == Operation::VCarve || operation == Operation::Centreline;
}

std::string CheckAxisOptions(const OperationOptions& o) {
    const auto positive = [](double v) { return std::isfinite(v) && v > 0; };
    if (o.operation == Operation::VCarve) {
        if (o.tool.kind != ToolKind::Vee) return Message(Msg::OpNeedsVeeTool);
        if (!(std::isfinite(o.tool.angle) && o.tool.angle > 0 && o.tool.angle < 180))
            return Message(Msg::VeeAngleOutOfRange);
        if (!(std::isfinite(o.tool.tip) && o.tool.tip >= 0))
            return Message(Msg::OpValueNotPositive, Message(Msg::NameTipDiameter));
    }
    if (!positive(o.depth)) return Message(Msg::OpValueNotPositive, Message(Msg::NameDepth));
    if (!positive(o.feed)) return Message(Msg::OpValueNotPositive, Message(Msg::NameFeed));
    if (!positive(o.plungeFeed)) return Message(Msg::OpValueNotPositive, Message(Msg::NamePlungeFeed));
    return {};
}

OperationResult MakeAxisOperation(const std::vector<Contour>& contours,
                                  const OperationOptions& options) {
    OperationResult result;
    if (std::string problem = CheckAxisOptions(options); !problem.empty()) {
        result.status = 1;
        result.error = std::move(problem);
        return result;
    }
    // A single-stroke font's contour runs out along its stroke and back (closed by the return to
    // its first point): it has no area, and is engraved once along its length.
    std::vector<Contour> filled;
    std::vector<std::vector<StrokePoint>> strokes;
    for (const Contour& contour : contours) {
        std::vector<StrokePoint> points;
        points.reserve(contour.size());
        for (const NcPoint& p : contour) points.push_back({p.x, p.y});
        if (points.size() > 2 && points.front().x == points.back().x &&
            points.front().y == points.back().y)
            points.pop_back();
        if (std::optional<std::vector<StrokePoint>> stroke = OpenStrokeOf(points))
            strokes.push_back(std::move(*stroke));
        else
            filled.push_back(contour);
    }
    const std::vector<FilledArea> areas = LetterAreas(filled);
    if (areas.empty() && strokes.empty()) {
        result.status = 1;
        result.error = Message(Msg::NothingToCut);
        return result;
    }
    // The moves between cuts rise only to the retract height, as the other operations' do.
    AxisCutMotion motion;
    motion.safeZ = options.retractZ;
    motion.feed = options.feed;
    motion.plungeFeed = options.plungeFeed;
    motion.spindle = options.spindle;
    Toolpath& path = result.path;
    path.safeZ = motion.safeZ;
    path.feed = motion.feed;
    path.plungeFeed = motion.plungeFeed;
    path.spindle = motion.spindle;
    AppendStrokes(strokes, options.depth, path);
    const double tolerance = std::max(options.arcTolerance, 0.001);
    if (options.operation == Operation::VCarve) {
        VCarveOptions v;
        v.angle = options.tool.angle;
        v.tip = options.tool.tip;
        v.maxDepth = options.depth;
        v.tolerance = tolerance;
        v.motion = motion;
        AppendVCarves(areas, v, path);
    } else {
        CentrelineOptions c;
        c.depth = options.depth;
        c.tolerance = tolerance;
        c.motion = motion;
        AppendCentrelines(areas, c, path);
    }
    result.passes = 1;
    result.profiles = areas.size() + strokes.size();
    // Over the first cut at the program's safe height before coming down to it.
    path.safeZ = options.safeZ;
    if (!path.moves.empty()) {
        PathMove over = path.moves.front();
        over.kind = PathMoveKind::Rapid;
        over.z = options.safeZ;
        path.moves.insert(path.moves.begin(), over);
    }
    return result;
}

std::vector<std::vector<NcPoint>> CentrelinesToShow(std::string_view coordinateText,
                                                    const OperationOptions& options) {
    std::vector<std::vector<NcPoint>> lines;
    if (options.operation != Operation::Centreline) return lines;
    const ContourReadResult read = ReadContours(coordinateText);
    if (!read.error.empty()) return lines;
    const OperationResult made = MakeAxisOperation(read.contours, options);
    if (made.status != 0) return lines;
    NcPoint at;
    bool cutting = false;
    for (const PathMove& m : made.path.moves) {
        const bool below = m.kind != PathMoveKind::Rapid && m.z < 0;
        if (below && !cutting) lines.push_back({at});
        if (below) lines.back().push_back({m.x, m.y});
        cutting = below;
        at = {m.x, m.y};
    }
    return lines;
}

std::vector<PenStep> PenStepsOf(const std::vector<std::vector<NcPoint>>& lines, int32_t top) {
    std::vector<PenStep> steps;
    for (const std::vector<NcPoint>& line : lines)
        for (std::size_t i = 0; i < line.size(); ++i)
            steps.push_back(PenStepAt(line[i].x, line[i].y, i > 0, top));
    return steps;
}

}  // namespace tracemill
