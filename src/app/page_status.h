// The status bar's text for each page of the main window, as a table: one row per page, each
// turning the figures of the window into that page's summary.
#pragma once

#include <QString>

#include <array>
#include <cstddef>
#include <optional>
#include <string>

namespace tracemill {

// The pages of the main window, in the order of their tabs.
enum class MainPage { Font, Outline, Txt, Nc, Path };

// What the summaries tell, gathered from the window when a page comes to the front.
struct PageFacts {
    int areaWidth = 0;  // the drawing area
    int areaHeight = 0;
    std::size_t txtLines = 0;  // lines of the coordinate text
    // The largest chord deviation of the last trace in tolerance mode.
    std::optional<double> toleranceReached;
    std::size_t ncLines = 0;  // lines of the program
    double maxX = 0.0;        // the program's largest coordinates
    double maxY = 0.0;
    std::string zText;       // the Z distance as typed in the options dialog
    std::string pathStatus;  // the job figures of the path page
};

struct PageStatusRow {
    MainPage page;
    QString (*text)(const PageFacts& facts);
};

extern const std::array<PageStatusRow, 5> kPageStatusRows;

// The status bar's text for the page.
QString PageStatus(MainPage page, const PageFacts& facts);

}  // namespace tracemill
