#include "output/contour_files.h"

#include <dl_dxf.h>

#include <algorithm>
#include <charconv>
#include <cstring>

#include "nc/job_figures.h"
#include "output/save_file.h"
#include "platform/file_write.h"
#include "platform/text_lines.h"

namespace tracemill {

namespace fs = std::filesystem;

ContourReadResult ReadContours(std::string_view coordinateText) {
    ContourReadResult result;
    const std::vector<std::string_view> lines = SplitLines(coordinateText);
    Contour current;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].empty()) {
            if (!current.empty()) result.contours.push_back(std::move(current));
            current.clear();
            continue;
        }
        const std::optional<NcPoint> point = ParseCoordinate(lines[i]);
        if (!point) {
            result.contours.clear();
            result.error = NcUnreadableLineMessage(i + 1, lines[i]);
            return result;
        }
        current.push_back(*point);
    }
    if (!current.empty()) result.contours.push_back(std::move(current));
    return result;
}

void PlaceAsProgram(std::vector<Contour>& contours, const std::optional<NcCentring>& center) {
    if (!center || contours.empty()) return;
    double maxX = 0.0;
    double maxY = 0.0;
    bool first = true;
    for (const Contour& c : contours) {
        for (const NcPoint& p : c) {
            if (first) {
                first = false;
                continue;
            }
            maxX = std::max(maxX, p.x);
            maxY = std::max(maxY, p.y);
        }
    }
    const double dx = (static_cast<double>(center->workX) - maxX) * 0.5;
    const double dy = (static_cast<double>(center->workY) - maxY) * 0.5;
    const auto originToX = static_cast<double>(center->originToX);
    const auto originToY = static_cast<double>(center->originToY);
    for (Contour& c : contours) {
        for (NcPoint& p : c) {
            p.x = (dx + p.x) + originToX;
            p.y = (dy + p.y) + originToY;
        }
    }
}

ContourReadResult ReadDrawingContours(std::string_view coordinateText,
                                      const std::optional<NcCentring>& center) {
    ContourReadResult read = ReadContours(coordinateText);
    if (read.error.empty()) PlaceAsProgram(read.contours, center);
    return read;
}

std::vector<NcPoint> ClosedOutline(const Contour& contour) {
    std::vector<NcPoint> outline = contour;
    if (outline.size() > 1 && outline.back().x == outline.front().x &&
        outline.back().y == outline.front().y)
        outline.pop_back();
    return outline;
}

namespace {

constexpr std::size_t kDxfRealRoom = 400;

// dxflib's form: 16 decimals, then the zeros at the end cut away, keeping one decimal.
// to_chars gives the same correctly rounded digits as printf's "%.16f", sooner.
std::size_t DxfReal(char (&text)[kDxfRealRoom], double value) {
    const auto result = std::to_chars(text, text + kDxfRealRoom, value, std::chars_format::fixed, 16);
    std::size_t length = static_cast<std::size_t>(result.ptr - text);
    const char* point = static_cast<const char*>(std::memchr(text, '.', length));
    if (point) {
        std::size_t end = static_cast<std::size_t>(point - text) + 2;
        for (std::size_t i = end; i < length; ++i)
            if (text[i] != '0') end = i + 1;
        length = std::min(length, end);
    }
    return length;
}

// dxflib writes its groups through the virtual calls of its writer, and its own writer goes to
// a named file, flushed after every number (some 19 µs a point). This one keeps dxflib's text
// to the byte and hands it in pieces to the writer of every other output, beside the target.
class DxfTextWriter : public DL_WriterA {
public:
    // The file stream of the base class is never opened: an empty name opens nothing.
    explicit DxfTextWriter(FileWriter& file) : DL_WriterA("", DL_Codes::AC1015), file_(file) {
        buffer_.reserve(kPiece + 512);
    }

    void dxfReal(int gc, double value) const override {
        char text[kDxfRealRoom];
        Group(gc, std::string_view(text, DxfReal(text, value)));
    }
    void dxfInt(int gc, int value) const override {
        char text[16];
        const auto result = std::to_chars(text, text + sizeof text, value);
        Group(gc, std::string_view(text, static_cast<std::size_t>(result.ptr - text)));
    }
    void dxfHex(int gc, int value) const override {
        char text[16];
        const auto result = std::to_chars(text, text + sizeof text, static_cast<unsigned>(value), 16);
        for (char* c = text; c < result.ptr; ++c)
            if (*c >= 'a' && *c <= 'f') *c = static_cast<char>(*c - 'a' + 'A');
        Group(gc, std::string_view(text, static_cast<std::size_t>(result.ptr - text)));
    }
    void dxfString(int gc, const char* value) const override { Group(gc, value ? value : ""); }
    void dxfString(int gc, const std::string& value) const override { Group(gc, value); }

    // Hands over what is left; false when any write failed.
    bool Finish() const { return Pass(); }

private:
    static constexpr std::size_t kPiece = std::size_t{1} << 20;

    void Group(int gc, std::string_view value) const {
        // The group code right-aligned in three places, as dxflib writes it.
        char code[16];
        const auto result = std::to_chars(code, code + sizeof code, gc);
        if (gc >= 0 && gc < 10)
            buffer_ += "  ";
        else if (gc >= 0 && gc < 100)
            buffer_ += ' ';
        buffer_.append(code, result.ptr);
        buffer_ += '\n';
        buffer_.append(value);
        buffer_ += '\n';
        if (buffer_.size() >= kPiece) Pass();
    }
    bool Pass() const {
        ok_ = file_.Write(buffer_) && ok_;
        buffer_.clear();
        return ok_;
    }

    FileWriter& file_;
    mutable std::string buffer_;
    mutable bool ok_ = true;
};

void AppendNumber(std::string& out, double value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

}  // namespace

std::string DxfRealText(double value) {
    char text[kDxfRealRoom];
    return std::string(text, DxfReal(text, value));
}

void WriteDxfFile(const fs::path& target, const std::vector<Contour>& contours) {
    FileWriter file;
    if (!file.Open(target)) throw FileCreateError(target, file.error());
    {
        DL_Dxf dxf;  // writes the 2000 format unless told otherwise, as the writer below does
        DxfTextWriter writer(file);
        DL_WriterA& dw = writer;

        dxf.writeHeader(dw);
        dw.dxfString(9, "$INSUNITS");
        dw.dxfInt(70, 4);  // millimetres
        dw.dxfString(9, "$MEASUREMENT");
        dw.dxfInt(70, 1);  // metric
        dw.sectionEnd();

        // The tables, blocks and objects a 2000-format drawing is expected to have, as dxflib
        // lays them out, so that CAD programs stricter than a plain reader open it too.
        dw.sectionTables();
        dxf.writeVPort(dw);
        dw.tableLinetypes(3);
        dxf.writeLinetype(dw, DL_LinetypeData("BYBLOCK", "", 0, 0, 0.0));
        dxf.writeLinetype(dw, DL_LinetypeData("BYLAYER", "", 0, 0, 0.0));
        dxf.writeLinetype(dw, DL_LinetypeData("CONTINUOUS", "Continuous", 0, 0, 0.0));
        dw.tableEnd();
        dw.tableLayers(1);
        dxf.writeLayer(dw, DL_LayerData("0", 0), DL_Attributes("", 7, 0x00000000, 0, "CONTINUOUS"));
        dw.tableEnd();
        dw.tableStyle(1);
        DL_StyleData style("Standard", 0, 0.0, 1.0, 0.0, 0, 2.5, "txt", "");
        style.bold = false;
        style.italic = false;
        dxf.writeStyle(dw, style);
        dw.tableEnd();
        dxf.writeView(dw);
        dxf.writeUcs(dw);
        dw.tableAppid(1);
        dxf.writeAppid(dw, "ACAD");
        dw.tableEnd();
        dxf.writeDimStyle(dw, 2.5, 0.625, 0.625, 0.625, 2.5);
        dxf.writeBlockRecord(dw);
        dw.tableEnd();
        dw.sectionEnd();

        dw.sectionBlocks();
        for (const char* block : {"*Model_Space", "*Paper_Space", "*Paper_Space0"}) {
            dxf.writeBlock(dw, DL_BlockData(block, 0, 0.0, 0.0, 0.0));
            dxf.writeEndBlock(dw, block);
        }
        dw.sectionEnd();

        dw.sectionEntities();
        const DL_Attributes attributes("0", 256, -1, -1, "BYLAYER");
        for (const Contour& contour : contours) {
            const std::vector<NcPoint> outline = ClosedOutline(contour);
            dxf.writePolyline(dw, DL_PolylineData(static_cast<int>(outline.size()), 0, 0, 1),
                              attributes);
            for (const NcPoint& p : outline) dxf.writeVertex(dw, DL_VertexData(p.x, p.y, 0.0, 0.0));
            dxf.writePolylineEnd(dw);
        }
        dw.sectionEnd();

        dxf.writeObjects(dw);
        dxf.writeObjectsEnd(dw);
        dw.dxfEOF();
        if (!writer.Finish()) throw FileCreateError(target, file.error());
    }
    if (!file.Commit()) throw FileCreateError(target, file.error());
}

std::string SvgFileBytes(const std::vector<Contour>& contours, int workX, int workY) {
    // The page: the work area, and beyond it as far as any contour reaches.
    double left = 0.0, bottom = 0.0;
    double right = static_cast<double>(workX), top = static_cast<double>(workY);
    for (const Contour& contour : contours) {
        for (const NcPoint& p : contour) {
            left = std::min(left, p.x);
            right = std::max(right, p.x);
            bottom = std::min(bottom, p.y);
            top = std::max(top, p.y);
        }
    }
    const bool widened = left < 0.0 || bottom < 0.0 || right > workX || top > workY;
    const auto number = [](double v) {
        std::string text;
        AppendNumber(text, v);
        return text;
    };
    std::string out;
    const std::string h = std::to_string(workY);
    const std::string pageW = number(right - left), pageH = number(top - bottom);
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    if (widened) {
        // Said before the drawing, in the words of the program's own check, so that whoever
        // opens the file as text sees first why the page is larger than the work area.
        WorkAreaExcess excess;
        excess.left = 0.0 - left;
        excess.right = right - workX;
        excess.bottom = 0.0 - bottom;
        excess.top = top - workY;
        out += "<!-- " + WorkAreaWarning(excess) + " -->\n";
    }
    // With y turned over about the work area's height, lettering above the work area lies
    // above the page's usual top edge, at negative page y.
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + pageW +
           "mm\" height=\"" + pageH + "mm\" viewBox=\"" + number(left) + " " +
           number(static_cast<double>(workY) - top) + " " + pageW + " " + pageH + "\">\n";
    // Turned over about the work area's height: the coordinates run upward from its lower left.
    out += "<g transform=\"matrix(1 0 0 -1 0 " + h + ")\">\n";
    if (!contours.empty()) {
        out += "<path fill=\"black\" fill-rule=\"nonzero\" stroke=\"none\" d=\"";
        bool firstContour = true;
        for (const Contour& contour : contours) {
            const std::vector<NcPoint> outline = ClosedOutline(contour);
            if (!firstContour) out += '\n';
            firstContour = false;
            for (std::size_t i = 0; i < outline.size(); ++i) {
                out += i == 0 ? "M" : " L";
                AppendNumber(out, outline[i].x);
                out += ' ';
                AppendNumber(out, outline[i].y);
            }
            out += " Z";
        }
        out += "\"/>\n";
    }
    out += "</g>\n</svg>\n";
    return out;
}

void WriteSvgFile(const fs::path& target, const std::vector<Contour>& contours, int workX, int workY) {
    WriteFileAtomically(target, SvgFileBytes(contours, workX, workY));
}

}  // namespace tracemill
