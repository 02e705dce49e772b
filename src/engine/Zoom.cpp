#include "engine/Zoom.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace mirolan::engine {

namespace {

static_assert(StripWidth * ZoomFactor == ZoomWidth && StripHeight * ZoomFactor == ZoomHeight);

constexpr std::array<Rgb, StripWidth> VerticalLines = [] {
    std::array<Rgb, StripWidth> lines{};
    for (int x = 0; x < StripWidth; ++x)
        lines[std::size_t(x)] = gridColumnColour(x);
    return lines;
}();

// The last row of every block with the grid: grey, but where a vertical line
// crosses it, for the vertical lines are drawn over the horizontal ones. It
// shows nothing of the strip, so it is the same row everywhere.
constexpr std::array<Rgb, ZoomWidth> HorizontalLine = [] {
    std::array<Rgb, ZoomWidth> line{};
    for (int x = 0; x < StripWidth; ++x) {
        for (int k = 0; k + 1 < ZoomFactor; ++k)
            line[std::size_t(x * ZoomFactor + k)] = GridRowColour;
        line[std::size_t(x * ZoomFactor + ZoomFactor - 1)] = VerticalLines[std::size_t(x)];
    }
    return line;
}();

} // namespace

void drawZoom(const Image &strip, bool grid, Image &zoom)
{
    requireStrip(strip);
    if (zoom.width() != ZoomWidth || zoom.height() != ZoomHeight)
        zoom = Image(ZoomWidth, ZoomHeight);

    // Each strip row is expanded once into the first of its four zoom rows,
    // which the others copy; with the grid the expansion ends each block with
    // its vertical line, and the block's last row is the horizontal line, the
    // same row for every block.
    const std::size_t rowBytes = std::size_t(ZoomWidth) * sizeof(Rgb);
    for (int y = 0; y < StripHeight; ++y) {
        const Rgb *in = strip.row(y);
        Rgb *first = zoom.row(y * ZoomFactor);
        if (grid) {
            for (int x = 0; x < StripWidth; ++x) {
                Rgb *block = first + x * ZoomFactor;
                std::fill_n(block, ZoomFactor - 1, in[x]);
                block[ZoomFactor - 1] = VerticalLines[std::size_t(x)];
            }
            for (int r = 1; r + 1 < ZoomFactor; ++r)
                std::memcpy(zoom.row(y * ZoomFactor + r), first, rowBytes);
            // From the view's first such row, once it is drawn: a copy between
            // rows of one buffer goes as fast as the others.
            const Rgb *line = y == 0 ? HorizontalLine.data() : zoom.row(ZoomFactor - 1);
            std::memcpy(zoom.row(y * ZoomFactor + ZoomFactor - 1), line, rowBytes);
        } else {
            for (int x = 0; x < StripWidth; ++x)
                std::fill_n(first + x * ZoomFactor, ZoomFactor, in[x]);
            for (int r = 1; r < ZoomFactor; ++r)
                std::memcpy(zoom.row(y * ZoomFactor + r), first, rowBytes);
        }
    }
}

std::string readoutText(Cell cell)
{
    return "X:" + std::to_string(cell.x + 1) + ";Y:" + std::to_string(cell.y + 1);
}

std::string readoutText(int zoomX, int zoomY)
{
    return readoutText(zoomToCell(zoomX, zoomY));
}

} // namespace mirolan::engine
