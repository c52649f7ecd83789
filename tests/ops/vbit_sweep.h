// An independent check of V-bit tool paths: a grid over the work, the cells a V bit removes at
// the surface as its centre runs through the cutting moves, and the letter's filled area
// rasterised by FreeType from the font's own outline (curves and all), to compare the two.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_BITMAP_H

#include "nc/toolpath.h"

namespace tracemill::testing {

// Square cells of side `step`; cell (i, j) has its centre at (x0 + (i + 0.5) step,
// y0 + (j + 0.5) step), j counting up.
struct Grid {
    double x0 = 0, y0 = 0, step = 0.02;
    int width = 0, height = 0;
    std::vector<uint8_t> cells;

    Grid(double left, double bottom, double right, double top, double cellSize)
        : x0(left),
          y0(bottom),
          step(cellSize),
          width(static_cast<int>(std::ceil((right - left) / cellSize))),
          height(static_cast<int>(std::ceil((top - bottom) / cellSize))),
          cells(static_cast<std::size_t>(width) * height, 0) {}
    uint8_t& At(int i, int j) { return cells[static_cast<std::size_t>(j) * width + i]; }
    uint8_t At(int i, int j) const { return cells[static_cast<std::size_t>(j) * width + i]; }

    // Marks every cell whose centre lies in the convex hull of two discs (the sweep of a disc
    // whose radius changes linearly along a straight move). The hull is the two discs and the
    // quadrilateral between their outer tangents; being convex, each row meets it in one span.
    void FillSweep(double ax, double ay, double ar, double bx, double by, double br) {
        const double dx = bx - ax, dy = by - ay, d = std::hypot(dx, dy);
        double qx[4], qy[4];
        const bool quad = d > std::abs(ar - br);
        if (quad) {
            // Tangent normals m with m . (b - a) / d = (ar - br) / d.
            const double ux = dx / d, uy = dy / d, s = (ar - br) / d, c = std::sqrt(1 - s * s);
            const double m1x = s * ux - c * uy, m1y = s * uy + c * ux;
            const double m2x = s * ux + c * uy, m2y = s * uy - c * ux;
            const double px[4] = {ax + ar * m1x, bx + br * m1x, bx + br * m2x, ax + ar * m2x};
            const double py[4] = {ay + ar * m1y, by + br * m1y, by + br * m2y, ay + ar * m2y};
            std::copy_n(px, 4, qx);
            std::copy_n(py, 4, qy);
        }
        const double lo = std::min(ay - ar, by - br), hi = std::max(ay + ar, by + br);
        const int j0 = std::max(0, static_cast<int>(std::ceil((lo - y0) / step - 0.5)));
        const int j1 = std::min(height - 1, static_cast<int>(std::floor((hi - y0) / step - 0.5)));
        for (int j = j0; j <= j1; ++j) {
            const double y = y0 + (j + 0.5) * step;
            double xl = 1e300, xr = -1e300;
            auto disc = [&](double cx, double cy, double r) {
                const double h = r * r - (y - cy) * (y - cy);
                if (h < 0) return;
                xl = std::min(xl, cx - std::sqrt(h));
                xr = std::max(xr, cx + std::sqrt(h));
            };
            disc(ax, ay, ar);
            disc(bx, by, br);
            if (quad) {
                for (int k = 0; k < 4; ++k) {
                    const double px = qx[k], py = qy[k], nx = qx[(k + 1) % 4], ny = qy[(k + 1) % 4];
                    if ((y - py) * (y - ny) > 0 || py == ny) continue;
                    const double x = px + (y - py) * (nx - px) / (ny - py);
                    xl = std::min(xl, x);
                    xr = std::max(xr, x);
                }
            }
            if (xl > xr) continue;
            const int i0 = std::max(0, static_cast<int>(std::ceil((xl - x0) / step - 0.5)));
            const int i1 = std::min(width - 1, static_cast<int>(std::floor((xr - x0) / step - 0.5)));
            if (i1 >= i0)
                std::fill_n(cells.begin() + static_cast<std::ptrdiff_t>(j) * width + i0, i1 - i0 + 1, 1);
        }
    }
};

// The surface a V bit of included angle `angle` (degrees) and tip diameter `tip` removes
// along the cutting moves of a path: at depth e below the surface a circle of radius
// tip / 2 + e tan(angle / 2). A move above the surface cuts nothing. A sideways rapid move
// below the safe height is reported in *fault.
inline void SweepVBit(const Toolpath& path, double angle, double tip, Grid& grid, std::string* fault) {
    const double halfTan = std::tan(angle * std::numbers::pi / 360);
    auto radius = [&](double z) { return tip / 2 + std::max(0.0, -z) * halfTan; };
    double x = 0, y = 0, z = path.safeZ;
    for (const PathMove& m : path.moves) {
        if (m.kind == PathMoveKind::Rapid) {
            if ((m.x != x || m.y != y) && (z < path.safeZ - 1e-9 || m.z < path.safeZ - 1e-9) && fault)
                *fault = "rapid move sideways below the safe height to " + std::to_string(m.x) + "," +
                         std::to_string(m.y) + "," + std::to_string(m.z);
        } else if (z < 0 || m.z < 0) {
            // The part of the move below the surface.
            double ax = x, ay = y, az = z, bx = m.x, by = m.y, bz = m.z;
            if (az >= 0) {
                const double t = az / (az - bz);
                ax += t * (bx - ax);
                ay += t * (by - ay);
                az = 0;
            } else if (bz >= 0) {
                const double t = az / (az - bz);
                bx = ax + t * (bx - ax);
                by = ay + t * (by - ay);
                bz = 0;
            }
            grid.FillSweep(ax, ay, radius(az), bx, by, radius(bz));
        }
        x = m.x;
        y = m.y;
        z = m.z;
    }
}

// The coverage (0-255) of every cell by an outline in 26.6 pixels, y up, filled by the
// outline's own rule, as FreeType's anti-aliasing rasteriser finds it.
inline std::vector<uint8_t> RasteriseOutline(FT_Library library, FT_Outline outline, const Grid& grid) {
    // Scale so that a cell is a bitmap pixel, and move the grid's corner to the origin.
    const FT_Matrix scale{static_cast<FT_Fixed>(std::llround(65536 / grid.step)), 0, 0,
                          static_cast<FT_Fixed>(std::llround(65536 / grid.step))};
    FT_Outline copy;
    FT_Outline_New(library, static_cast<FT_UInt>(outline.n_points), outline.n_contours, &copy);
    FT_Outline_Copy(&outline, &copy);
    FT_Outline_Translate(&copy, -static_cast<FT_Pos>(std::llround(grid.x0 * 64)),
                         -static_cast<FT_Pos>(std::llround(grid.y0 * 64)));
    FT_Outline_Transform(&copy, &scale);
    std::vector<uint8_t> rows(static_cast<std::size_t>(grid.width) * grid.height, 0);
    FT_Bitmap bitmap;
    FT_Bitmap_Init(&bitmap);
    bitmap.rows = static_cast<unsigned>(grid.height);
    bitmap.width = static_cast<unsigned>(grid.width);
    bitmap.pitch = grid.width;
    bitmap.buffer = rows.data();
    bitmap.num_grays = 256;
    bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
    FT_Outline_Get_Bitmap(library, &copy, &bitmap);
    FT_Outline_Done(library, &copy);
    // The bitmap's first row is its top; the grid counts rows up.
    std::vector<uint8_t> cover(rows.size());
    for (int j = 0; j < grid.height; ++j)
        std::copy_n(rows.begin() + static_cast<std::ptrdiff_t>(grid.height - 1 - j) * grid.width,
                    grid.width, cover.begin() + static_cast<std::ptrdiff_t>(j) * grid.width);
    return cover;
}

struct CarveComparison {
    std::size_t letterCells = 0;    // cells more than half inside the letter
    std::size_t uncarvedCells = 0;  // ... of them not carved
    std::size_t outsideCells = 0;   // carved cells with no letter within `tolerance`
    double UncarvedShare() const {
        return letterCells ? static_cast<double>(uncarvedCells) / letterCells : 0;
    }
};

// Compares carved cells with the letter's coverage: a carved cell is outside when no cell the
// letter touches lies within tolerance (plus the half diagonal of a cell) of its centre.
inline CarveComparison CompareCarving(const Grid& carved, const std::vector<uint8_t>& cover,
                                      double tolerance) {
    CarveComparison c;
    const double reach = tolerance / carved.step + std::sqrt(0.5);
    const int n = static_cast<int>(std::floor(reach));
    for (int j = 0; j < carved.height; ++j) {
        for (int i = 0; i < carved.width; ++i) {
            const uint8_t letter = cover[static_cast<std::size_t>(j) * carved.width + i];
            const bool cut = carved.At(i, j) != 0;
            if (letter >= 128) {
                ++c.letterCells;
                if (!cut) ++c.uncarvedCells;
            }
            if (!cut || letter > 0) continue;
            bool near = false;
            for (int dj = -n; dj <= n && !near; ++dj) {
                for (int di = -n; di <= n && !near; ++di) {
                    const int u = i + di, v = j + dj;
                    if (u < 0 || v < 0 || u >= carved.width || v >= carved.height) continue;
                    near = di * di + dj * dj <= reach * reach &&
                           cover[static_cast<std::size_t>(v) * carved.width + u] > 0;
                }
            }
            if (!near) ++c.outsideCells;
        }
    }
    return c;
}

}  // namespace tracemill::testing
