#include "output/contour_files.h"

#include <dl_dxf.h>
#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "output/save_file.h"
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

std::vector<NcPoint> ClosedOutline(const Contour& contour) {
    std::vector<NcPoint> outline = contour;
    if (outline.size() > 1 && outline.back().x == outline.front().x &&
        outline.back().y == outline.front().y)
        outline.pop_back();
    return outline;
}

namespace {

// dxflib writes only to a named file, so the drawing is made in a private temporary file and
// then put in place by the same writer as every other output.
class PrivateTemporaryFile {
public:
    PrivateTemporaryFile() {
        std::error_code ec;
        fs::path folder = fs::temp_directory_path(ec);
        if (ec) folder = "/tmp";
        std::string pattern = (folder / "tracemill-XXXXXX").string();
        const int fd = ::mkstemp(pattern.data());
        if (fd < 0) return;
        ::close(fd);
        path_ = pattern;
    }
    ~PrivateTemporaryFile() {
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    PrivateTemporaryFile(const PrivateTemporaryFile&) = delete;
    PrivateTemporaryFile& operator=(const PrivateTemporaryFile&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

bool ReadBack(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return false;
    bytes = text.str();
    return true;
}

void AppendNumber(std::string& out, double value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

}  // namespace

void WriteDxfFile(const fs::path& target, const std::vector<Contour>& contours) {
    PrivateTemporaryFile temporary;
    if (temporary.path().empty()) throw FileCreateError(target);
    {
        DL_Dxf dxf;
        std::unique_ptr<DL_WriterA> dw(dxf.out(temporary.path().c_str(), DL_Codes::AC1015));
        if (!dw) throw FileCreateError(target);

        dxf.writeHeader(*dw);
        dw->dxfString(9, "$INSUNITS");
        dw->dxfInt(70, 4);  // millimetres
        dw->dxfString(9, "$MEASUREMENT");
        dw->dxfInt(70, 1);  // metric
        dw->sectionEnd();

        // The tables, blocks and objects a 2000-format drawing is expected to have, as dxflib
        // lays them out, so that CAD programs stricter than a plain reader open it too.
        dw->sectionTables();
        dxf.writeVPort(*dw);
        dw->tableLinetypes(3);
        dxf.writeLinetype(*dw, DL_LinetypeData("BYBLOCK", "", 0, 0, 0.0));
        dxf.writeLinetype(*dw, DL_LinetypeData("BYLAYER", "", 0, 0, 0.0));
        dxf.writeLinetype(*dw, DL_LinetypeData("CONTINUOUS", "Continuous", 0, 0, 0.0));
        dw->tableEnd();
        dw->tableLayers(1);
        dxf.writeLayer(*dw, DL_LayerData("0", 0), DL_Attributes("", 7, 0x00000000, 0, "CONTINUOUS"));
        dw->tableEnd();
        dw->tableStyle(1);
        DL_StyleData style("Standard", 0, 0.0, 1.0, 0.0, 0, 2.5, "txt", "");
        style.bold = false;
        style.italic = false;
        dxf.writeStyle(*dw, style);
        dw->tableEnd();
        dxf.writeView(*dw);
        dxf.writeUcs(*dw);
        dw->tableAppid(1);
        dxf.writeAppid(*dw, "ACAD");
        dw->tableEnd();
        dxf.writeDimStyle(*dw, 2.5, 0.625, 0.625, 0.625, 2.5);
        dxf.writeBlockRecord(*dw);
        dw->tableEnd();
        dw->sectionEnd();

        dw->sectionBlocks();
        for (const char* block : {"*Model_Space", "*Paper_Space", "*Paper_Space0"}) {
            dxf.writeBlock(*dw, DL_BlockData(block, 0, 0.0, 0.0, 0.0));
            dxf.writeEndBlock(*dw, block);
        }
        dw->sectionEnd();

        dw->sectionEntities();
        const DL_Attributes attributes("0", 256, -1, -1, "BYLAYER");
        for (const Contour& contour : contours) {
            const std::vector<NcPoint> outline = ClosedOutline(contour);
            dxf.writePolyline(*dw, DL_PolylineData(static_cast<int>(outline.size()), 0, 0, 1),
                              attributes);
            for (const NcPoint& p : outline) dxf.writeVertex(*dw, DL_VertexData(p.x, p.y, 0.0, 0.0));
            dxf.writePolylineEnd(*dw);
        }
        dw->sectionEnd();

        dxf.writeObjects(*dw);
        dxf.writeObjectsEnd(*dw);
        dw->dxfEOF();
        dw->close();
    }
    // dxflib reports no write errors of its own: a drawing cut short (a full disk) lacks its
    // end mark.
    std::string bytes;
    constexpr std::string_view kEnd = "EOF\n";
    if (!ReadBack(temporary.path(), bytes) || bytes.size() < kEnd.size() ||
        bytes.compare(bytes.size() - kEnd.size(), kEnd.size(), kEnd) != 0)
        throw FileCreateError(target);
    WriteFileAtomically(target, bytes);
}

std::string SvgFileBytes(const std::vector<Contour>& contours, int workX, int workY) {
    std::string out;
    const std::string w = std::to_string(workX), h = std::to_string(workY);
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + w + "mm\" height=\"" +
           h + "mm\" viewBox=\"0 0 " + w + " " + h + "\">\n";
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
