#include "nc/dialect.h"

namespace tracemill {

// The first row is the program as it always was, word for word. The others start from a known
// state (plane, absolute coordinates, feed per minute, no cutter or length compensation where
// the controller has them) instead of a G92, which some controllers keep after the program
// ends, and lift the tool before it moves over the work.
const std::array<NcDialect, 5> kNcDialects{{
    {
        .name = "parts",
        .label = Msg::MachineStandard,
        .percentMarks = true,
        .programNumber = ProgramNumberForm::Line,
        .commentOpen = "(",
        .commentClose = ")",
        .asciiComments = false,
        .commentForbidden = "",
        .defaultUnit = ProgramUnit::Native,
        .unitMm = "G21",
        .unitInch = "G20",
        .rapid = "G00",
        .feed = "G01",
        .arcCw = "G02",
        .arcCcw = "G03",
        .separator = "",
        .pointOnWhole = true,
        .decimalsMm = 3,
        .decimalsInch = 4,
        .lineNumberStep = 0,
        .lineNumberLimit = 0,
        .longestLine = 0,
        .mostDigits = 0,
        .arcs = true,
        .begin = "{units}\nG92X0Y0Z{safe}",
        .approach = "G90G17G00{xy}\nS{spindle}M03\nZ{clear}M08",
        .plunge = "G01Z{depth}F{feed}",
        .retract = "G00Z{clear}",
        .finish = "G00Z{safe}\nM09\nM05\nX0Y0\nM30",
        .toolpathStart = "G90G17\nS{spindle}M03\nM08",
    },
    {
        .name = "linuxcnc",
        .label = Msg::MachineLinuxCnc,
        .percentMarks = true,
        .programNumber = ProgramNumberForm::Comment,
        .commentOpen = "(",
        .commentClose = ")",
        .asciiComments = false,
        .commentForbidden = "",
        .defaultUnit = ProgramUnit::Mm,
        .unitMm = "G21",
        .unitInch = "G20",
        .rapid = "G0",
        .feed = "G1",
        .arcCw = "G2",
        .arcCcw = "G3",
        .separator = " ",
        .pointOnWhole = false,
        .decimalsMm = 3,
        .decimalsInch = 4,
        .lineNumberStep = 0,
        .lineNumberLimit = 0,
        .longestLine = 255,
        .mostDigits = 0,
        .arcs = true,
        .begin = "G17 G90 G94 G40 G49 G80 {units}\nG0 Z{safe}",
        .approach = "G0 {xy}\nS{spindle} M3\nG0 Z{clear} M8",
        .plunge = "G1 Z{depth} F{feed}",
        .retract = "G0 Z{clear}",
        .finish = "G0 Z{safe}\nM9\nM5\nG0 X0 Y0\nM2",
        .toolpathStart = "S{spindle} M3\nM8",
    },
    {
        // Hobby machines seldom have coolant, and a pin switched by M8 may drive something
        // else: no coolant words. Bytes of 0x80 and above, '?', '!' and '~' are commands to the
        // controller wherever they stand, comments included.
        .name = "grbl",
        .label = Msg::MachineGrbl,
        .percentMarks = false,
        .programNumber = ProgramNumberForm::Comment,
        .commentOpen = "(",
        .commentClose = ")",
        .asciiComments = true,
        .commentForbidden = "?!~",
        .defaultUnit = ProgramUnit::Mm,
        .unitMm = "G21",
        .unitInch = "G20",
        .rapid = "G0",
        .feed = "G1",
        .arcCw = "G2",
        .arcCcw = "G3",
        .separator = " ",
        .pointOnWhole = false,
        .decimalsMm = 3,
        .decimalsInch = 4,
        .lineNumberStep = 0,
        .lineNumberLimit = 0,
        .longestLine = 79,
        .mostDigits = 8,
        .arcs = true,
        .begin = "G17 G90 G94 {units}\nG0 Z{safe}",
        .approach = "G0 {xy}\nS{spindle} M3\nG0 Z{clear}",
        .plunge = "G1 Z{depth} F{feed}",
        .retract = "G0 Z{clear}",
        .finish = "G0 Z{safe}\nM5\nG0 X0 Y0\nM2",
        .toolpathStart = "S{spindle} M3",
    },
    {
        .name = "mach",
        .label = Msg::MachineMach,
        .percentMarks = false,
        .programNumber = ProgramNumberForm::Comment,
        .commentOpen = "(",
        .commentClose = ")",
        .asciiComments = true,
        .commentForbidden = "",
        .defaultUnit = ProgramUnit::Mm,
        .unitMm = "G21",
        .unitInch = "G20",
        .rapid = "G0",
        .feed = "G1",
        .arcCw = "G2",
        .arcCcw = "G3",
        .separator = " ",
        .pointOnWhole = false,
        .decimalsMm = 3,
        .decimalsInch = 4,
        .lineNumberStep = 0,
        .lineNumberLimit = 0,
        .longestLine = 255,
        .mostDigits = 0,
        .arcs = true,
        .begin = "G17 G90 G94 G40 G49 G80 {units}\nG0 Z{safe}",
        .approach = "G0 {xy}\nS{spindle} M3\nG0 Z{clear} M8",
        .plunge = "G1 Z{depth} F{feed}",
        .retract = "G0 Z{clear}",
        .finish = "G0 Z{safe}\nM9\nM5\nG0 X0 Y0\nM30",
        .toolpathStart = "S{spindle} M3\nM8",
    },
    {
        // A whole number without a point is read in the smallest unit (X10 is 0.01 mm), so
        // every number has one. Sequence numbers have five digits.
        .name = "fanuc",
        .label = Msg::MachineFanuc,
        .percentMarks = true,
        .programNumber = ProgramNumberForm::OWord,
        .commentOpen = "(",
        .commentClose = ")",
        .asciiComments = true,
        .commentForbidden = "",
        .defaultUnit = ProgramUnit::Mm,
        .unitMm = "G21",
        .unitInch = "G20",
        .rapid = "G00",
        .feed = "G01",
        .arcCw = "G02",
        .arcCcw = "G03",
        .separator = "",
        .pointOnWhole = true,
        .decimalsMm = 3,
        .decimalsInch = 4,
        .lineNumberStep = 1,
        .lineNumberLimit = 99999,
        .longestLine = 0,
        .mostDigits = 0,
        .arcs = true,
        .begin = "{units}\nG17G90G94G40G49G80\nG00Z{safe}",
        .approach = "G00{xy}\nS{spindle}M03\nZ{clear}M08",
        .plunge = "G01Z{depth}F{feed}",
        .retract = "G00Z{clear}",
        .finish = "G00Z{safe}\nM09\nM05\nX0.Y0.\nM30",
        .toolpathStart = "S{spindle}M03\nM08",
    },
}};

const NcDialect& DialectOf(NcMachine machine) { return kNcDialects[static_cast<std::size_t>(machine)]; }

std::optional<NcMachine> MachineNamed(std::string_view name) {
    for (std::size_t i = 0; i < kNcDialects.size(); ++i)
        if (name == kNcDialects[i].name) return static_cast<NcMachine>(i);
    return std::nullopt;
}

ProgramUnit ResolveUnit(const NcDialect& dialect, NcUnitChoice choice) {
    switch (choice) {
    case NcUnitChoice::Mm: return ProgramUnit::Mm;
    case NcUnitChoice::Inch: return ProgramUnit::Inch;
    case NcUnitChoice::Machine: break;
    }
    return dialect.defaultUnit;
}

double ProgramUnitsPerMillimetre(ProgramUnit unit) {
    return unit == ProgramUnit::Inch ? 1.0 / 25.4 : 1.0;
}

}  // namespace tracemill
