// A reader of GRBL 1.1's rules, strict where GRBL refuses a line or would run it other than
// written. Made from GRBL 1.1's own documentation and source (gnea/grbl, 1.1h):
//   doc/markdown/commands.md     the modal groups and their words
//   doc/markdown/realtime_cmds.md, grbl/serial.c
//                                '?', '!', '~', 0x18 and every byte from 0x80 act at once,
//                                wherever they stand (comments too), and never reach the parser
//   grbl/protocol.c, protocol.h  blanks and control characters dropped, (...) and ; comments
//                                dropped, lower case raised, at most LINE_BUFFER_SIZE - 1 = 79
//                                characters kept, '$' starts a system command
//   grbl/gcode.c, gcode.h        a letter A-Z before every number; the G and M codes known; one
//                                word of a modal group and one of each value letter per line;
//                                F N P S T not negative, N at most 10000000, T at most 255;
//                                a feed motion needs a feed rate in force; value words no
//                                command uses are an error; G2/G3 need I or J in the plane,
//                                and the end's distance from the centre may differ from the
//                                start's by at most 0.005 mm, or by 0.5 mm and 0.1 % of it
//   grbl/nuts_bolts.c            read_float keeps 8 digits (MAX_INT_DIGITS) and drops the rest
//                                (refused here: the machine would go elsewhere than written)
#pragma once

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace tracemill::testing {

class GrblReader {
public:
    // Reads one line; the reason GRBL refuses it, or nullopt when it runs it.
    std::optional<std::string> Line(std::string_view raw) {
        // What the serial port and the line buffer keep.
        std::string line;
        bool paren = false;
        for (const char ch : raw) {
            const auto c = static_cast<unsigned char>(ch);
            if (c >= 0x80 || c == '?' || c == '!' || c == '~' || c == 0x18)
                return "realtime command byte " + std::to_string(c);
            if (paren) {
                if (c == ')') paren = false;
                continue;
            }
            if (c == '(') {
                paren = true;
                continue;
            }
            if (c == ';') break;
            if (c <= ' ') continue;
            if (line.size() >= 79) return "longer than the line buffer";
            line += static_cast<char>(std::toupper(c));
        }
        if (paren) return "comment not closed";  // GRBL drops it, but flags nothing: be strict
        if (line.empty()) return std::nullopt;
        if (line[0] == '$') return "system command";
        return Block(line);
    }

private:
    std::optional<std::string> Block(const std::string& line) {
        std::map<char, double> values;
        std::set<int> groups;  // modal groups used on this line
        std::optional<int> motion;
        std::optional<int> units;
        bool nonModal = false;
        std::size_t pos = 0;
        while (pos < line.size()) {
            const char letter = line[pos++];
            if (letter < 'A' || letter > 'Z') return "expected a command letter";
            std::size_t p = pos;
            if (p < line.size() && (line[p] == '-' || line[p] == '+')) ++p;
            int digits = 0;
            bool point = false;
            while (p < line.size() &&
                   (std::isdigit(static_cast<unsigned char>(line[p])) || (line[p] == '.' && !point))) {
                if (line[p] == '.')
                    point = true;
                else
                    ++digits;
                ++p;
            }
            if (digits == 0) return "bad number format";
            if (digits > 8) return "more than 8 digits: the rest would be dropped";
            const double value = std::strtod(line.substr(pos, p - pos).c_str(), nullptr);
            pos = p;
            if (letter == 'G') {
                const int code = static_cast<int>(std::lround(value * 10));
                int group = -1;
                switch (code) {
                case 40:
                case 100:
                case 280:
                case 281:
                case 300:
                case 301:
                case 530:
                case 920:
                case 921:
                    group = 0;
                    nonModal = true;
                    break;
                case 0:
                case 10:
                case 20:
                case 30:
                case 382:
                case 383:
                case 384:
                case 385:
                case 800:
                    group = 1;
                    motion = code / 10;
                    break;
                case 170:
                case 180:
                case 190: group = 2; break;
                case 900:
                case 910: group = 3; break;
                case 911: group = 4; break;
                case 930:
                case 940: group = 5; break;
                case 200:
                case 210:
                    group = 6;
                    units = code / 10;
                    break;
                case 400: group = 7; break;
                case 431:
                case 490: group = 8; break;
                case 540:
                case 550:
                case 560:
                case 570:
                case 580:
                case 590: group = 12; break;
                case 610: group = 13; break;
                default: return "unsupported G code";
                }
                if (!groups.insert(group).second) return "modal group violation";
                continue;
            }
            if (letter == 'M') {
                const int code = static_cast<int>(std::lround(value * 10));
                int group = -1;
                switch (code) {
                case 0:
                case 10:
                case 20:
                case 300: group = 104; break;
                case 30:
                case 40:
                case 50: group = 107; break;
                case 70:
                case 80:
                case 90: group = 108; break;
                case 560: group = 109; break;
                default: return "unsupported M code";
                }
                if (!groups.insert(group).second) return "modal group violation";
                continue;
            }
            if (std::string_view("FIJKLNPRSTXYZ").find(letter) == std::string_view::npos)
                return "unsupported value word";
            if (!values.emplace(letter, value).second) return "word repeated";
            if (std::string_view("FNPST").find(letter) != std::string_view::npos && value < 0)
                return "negative value";
        }
        if (values.count('N') && values['N'] > 10000000) return "line number too large";
        if (values.count('T') && values['T'] > 255) return "tool number too large";

        const double scale = (units ? *units : units_) == 20 ? 25.4 : 1.0;
        if (units) units_ = *units;
        if (motion) motion_ = *motion;
        if (values.count('F')) feed_ = values['F'];
        values.erase('F');
        values.erase('N');
        values.erase('S');
        values.erase('T');
        const bool axes = values.count('X') || values.count('Y') || values.count('Z');
        if (nonModal) return "non-modal command not expected in these programs";
        if (axes || motion) {
            if (motion_ == 80 && axes) return "axis words with G80";
            if (axes && (motion_ == 1 || motion_ == 2 || motion_ == 3) && !(feed_ > 0))
                return "undefined feed rate";
        }
        if (axes && (motion_ == 2 || motion_ == 3)) {
            if (!values.count('I') && !values.count('J')) return "arc without offset in the plane";
            const double i = values.count('I') ? values['I'] * scale : 0.0;
            const double j = values.count('J') ? values['J'] * scale : 0.0;
            const double x = values.count('X') ? values['X'] * scale : x_;
            const double y = values.count('Y') ? values['Y'] * scale : y_;
            const double r = std::hypot(i, j);
            const double rEnd = std::hypot(x - (x_ + i), y - (y_ + j));
            const double delta = std::fabs(r - rEnd);
            if (delta > 0.005 && (delta > 0.5 || delta > 0.001 * r)) return "invalid arc target";
            values.erase('I');
            values.erase('J');
        }
        for (const char used : {'X', 'Y', 'Z'}) {
            if (!values.count(used)) continue;
            (used == 'X' ? x_ : used == 'Y' ? y_ : z_) = values[used] * scale;
            values.erase(used);
        }
        if (!values.empty()) return std::string("unused word ") + values.begin()->first;
        return std::nullopt;
    }

    int motion_ = 0;   // G0 at power-up
    int units_ = 21;   // G21
    double feed_ = 0;  // F0 at power-up
    double x_ = 0, y_ = 0, z_ = 0;
};

}  // namespace tracemill::testing
