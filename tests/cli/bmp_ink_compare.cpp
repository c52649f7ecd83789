// Compares two BMP files of drawn text by what an upgrade of the toolkit or of FreeType leaves
// alone: the header (size, depth), the background colour, where the ink is (its box, to a pixel)
// and how much of it there is (to a few percent). Anti-aliased edges change between versions, so
// their bytes cannot be pinned; a wrong font, size, colour or place still shows.
// Usage: bmp_ink_compare EXPECTED ACTUAL
// Exit 0 when alike, 1 when not (saying how), 2 when a file cannot be read as a BMP.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int kBoxSlack = 1;        // pixels each edge of the ink box may move
constexpr double kInkSlack = 0.03;  // share by which the amount of ink may differ
constexpr int kInkThreshold = 64;   // a pixel this far from the background counts for the box

struct Bmp {
    std::string header;  // everything before the pixels
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // 0xRRGGBB, top row first
};

uint32_t Le(const std::string& bytes, size_t at, int size) {
    uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
    return value;
}

std::optional<Bmp> Read(const char* path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (bytes.size() < 54 || bytes.compare(0, 2, "BM") != 0) return std::nullopt;
    const uint32_t offset = Le(bytes, 10, 4);
    const auto width = static_cast<int32_t>(Le(bytes, 18, 4));
    const auto height = static_cast<int32_t>(Le(bytes, 22, 4));
    const uint32_t depth = Le(bytes, 28, 2);
    if ((depth != 24 && depth != 32) || width <= 0 || height == 0 || offset > bytes.size())
        return std::nullopt;
    const int rows = std::abs(height);
    const size_t stride = (static_cast<size_t>(width) * depth + 31) / 32 * 4;
    if (bytes.size() < offset + stride * rows) return std::nullopt;
    Bmp bmp;
    bmp.header = bytes.substr(0, offset);
    bmp.width = width;
    bmp.height = rows;
    bmp.pixels.resize(static_cast<size_t>(width) * rows);
    for (int row = 0; row < rows; ++row) {
        const int y = height > 0 ? rows - 1 - row : row;  // positive height: bottom row first
        for (int x = 0; x < width; ++x) {
            const size_t at = offset + stride * row + static_cast<size_t>(x) * depth / 8;
            bmp.pixels[static_cast<size_t>(y) * width + x] = Le(bytes, at, 3);
        }
    }
    return bmp;
}

int Distance(uint32_t a, uint32_t b) {
    int most = 0;
    for (int shift : {0, 8, 16})
        most = std::max(
            most, std::abs(static_cast<int>(a >> shift & 0xff) - static_cast<int>(b >> shift & 0xff)));
    return most;
}

struct Ink {
    uint32_t background = 0;
    double amount = 0;  // in fully inked pixels
    int left = 0, top = 0, right = -1, bottom = -1;
    bool empty() const { return right < left; }
};

Ink Measure(const Bmp& bmp) {
    std::map<uint32_t, size_t> counts;
    for (uint32_t pixel : bmp.pixels) ++counts[pixel];
    Ink ink;
    ink.background = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) {
                         return a.second < b.second;
                     })->first;
    ink.left = bmp.width;
    ink.top = bmp.height;
    for (int y = 0; y < bmp.height; ++y)
        for (int x = 0; x < bmp.width; ++x) {
            const int d = Distance(bmp.pixels[static_cast<size_t>(y) * bmp.width + x], ink.background);
            ink.amount += d / 255.0;
            if (d < kInkThreshold) continue;
            ink.left = std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
            ink.top = std::min(ink.top, y);
            ink.bottom = std::max(ink.bottom, y);
        }
    return ink;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: bmp_ink_compare EXPECTED ACTUAL\n");
        return 2;
    }
    const auto expected = Read(argv[1]);
    const auto actual = Read(argv[2]);
    if (!expected || !actual) {
        std::printf("%s is not a BMP file this compares\n", expected ? argv[2] : argv[1]);
        return 2;
    }
    if (expected->header != actual->header) {
        std::printf("headers differ: %dx%d expected, %dx%d\n", expected->width, expected->height,
                    actual->width, actual->height);
        return 1;
    }
    const Ink want = Measure(*expected);
    const Ink got = Measure(*actual);
    bool alike = true;
    if (want.background != got.background) {
        std::printf("background %06x, expected %06x\n", got.background, want.background);
        alike = false;
    }
    if (want.empty() != got.empty() || std::abs(want.left - got.left) > kBoxSlack ||
        std::abs(want.top - got.top) > kBoxSlack || std::abs(want.right - got.right) > kBoxSlack ||
        std::abs(want.bottom - got.bottom) > kBoxSlack) {
        std::printf("ink box (%d,%d)-(%d,%d), expected (%d,%d)-(%d,%d)\n", got.left, got.top, got.right,
                    got.bottom, want.left, want.top, want.right, want.bottom);
        alike = false;
    }
    if (std::abs(got.amount - want.amount) > kInkSlack * std::max(want.amount, 1.0)) {
        std::printf("ink %.1f pixels, expected %.1f\n", got.amount, want.amount);
        alike = false;
    }
    return alike ? 0 : 1;
}
