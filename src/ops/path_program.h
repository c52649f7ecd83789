// A tool path as a G-code program in the words of the engraving program (and only those, so
// the program reader and the path page read it back): the operations' stand-in until the
// program writer with its controller dialects takes tool paths.
#pragma once

#include <string>

#include "nc/nc_program.h"
#include "nc/toolpath.h"

namespace tracemill {

// progNo goes in as typed; coordinates in the "0.###" form with a point on whole numbers, each
// axis word only when it changes; F words where the feed changes.
std::string WriteToolpathProgram(const Toolpath& path, const std::string& progNo);

}  // namespace tracemill
