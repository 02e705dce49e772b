// The engine as the web page calls it: plain C functions over one document,
// with bytes in and out through the module's memory. Each function that can
// fail returns 0 on success and 1 on a refusal, whose Russian message
// web_message() then holds; nothing is thrown across to JavaScript.

#include "engine/BlockSearch.h"
#include "engine/Codec.h"
#include "engine/DigitLayout.h"
#include "engine/Document.h"
#include "engine/Error.h"
#include "engine/Identity.h"
#include "engine/Image.h"
#include "engine/ImportReport.h"
#include "engine/Layout.h"
#include "engine/Messages.h"
#include "engine/Picture.h"
#include "engine/Save.h"
#include "engine/Zoom.h"
#include "png/Decode.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#define WEB_API extern "C" EMSCRIPTEN_KEEPALIVE

using namespace mirolan::engine;

namespace {

struct Page
{
    // The document is made by the first call that needs it, which is not
    // one the page makes before a file is open.
    Document &document()
    {
        if (!mDocument) {
            mDocument.emplace();
            mDocument->addListener([this](const Changes &changes) {
                // An import's report lasts until the next change.
                report.reset();
                if (changes.strip)
                    painted(changes);
            });
        }
        return *mDocument;
    }
    bool hasDocument() const { return mDocument.has_value(); }

    bool opened = false;
    FirmwareIdentity identity;
    // The search for a block elsewhere in the file being opened.
    BlockFinder finder;
    // The first status panel, short enough to fit it, and its tip: the whole
    // reason where it is shortened, else none.
    std::string status = "Только для прошивки C2";
    std::string statusTip;
    // What the last import did to the glyphs, shown in the panel's place
    // until the document next changes: the short form and the tip.
    std::optional<std::pair<std::string, std::string>> report;
    std::string message;
    std::vector<Byte> output;
    Block block{};
    // The page's own buffers, each sized when it is first used.
    Image zoom;
    std::vector<std::uint32_t> stripRgba;
    std::vector<std::uint32_t> zoomRgba;
    std::vector<std::uint8_t> scratchInput;
    // The strip's pixels that changed since the page last drew: left, top,
    // right, bottom, empty while right < left.
    std::int32_t dirty[4] = {StripWidth, StripHeight, -1, -1};
    unsigned stripChanges = 0;  // how many times the strip's pixels changed

private:
    void painted(const Changes &changes)
    {
        ++stripChanges;
        dirty[0] = std::min(dirty[0], changes.left);
        dirty[1] = std::min(dirty[1], changes.top);
        dirty[2] = std::max(dirty[2], changes.right);
        dirty[3] = std::max(dirty[3], changes.bottom);
    }

    std::optional<Document> mDocument;
};

Page &page()
{
    static Page thePage;
    return thePage;
}

template <typename Command>
int guarded(Command command)
{
    try {
        command();
        return 0;
    } catch (const Error &error) {
        page().message = error.message();
    } catch (const std::bad_alloc &) {
        page().message = "Недостаточно памяти";
    } catch (const std::exception &error) {
        page().message = error.what();
    }
    return 1;
}

// The buffer's pixels as a canvas's ImageData holds them: bytes R, G, B, A.
void toRgba(const Image &image, std::vector<std::uint32_t> &out)
{
    const std::size_t count = std::size_t(image.width()) * std::size_t(image.height());
    out.resize(count);
    const Rgb *from = image.data();
    for (std::size_t i = 0; i < count; ++i) {
        const Rgb p = from[i];
        out[i] = 0xff000000u | ((p & 0xffu) << 16) | (p & 0xff00u) | ((p >> 16) & 0xffu);
    }
}

// The first panel of a file that looks like the firmware, its block at
// `offset`, and the panel's tip.
std::string firmwareStatus(std::int64_t offset)
{
    return offset == FontBlockOffset ? std::string("Только для прошивки C2") : elsewhereStatus(offset);
}
std::string firmwareTip(std::int64_t offset)
{
    return offset == FontBlockOffset ? std::string() : elsewhereStatus(offset);
}

} // namespace

WEB_API const char *web_message()
{
    return page().message.c_str();
}

// «Не удалось <verb> <name>: <reason>», made where every message is made.
WEB_API int web_compose(const char *name, const char *reason, int verb)
{
    page().message = Error(Verb(verb), name, reason).message();
    return 0;
}

WEB_API double web_block_offset()
{
    return double(FontBlockOffset);
}
WEB_API int web_block_length()
{
    return int(BlockLength);
}
WEB_API int web_strip_width()
{
    return StripWidth;
}
WEB_API int web_strip_height()
{
    return StripHeight;
}
WEB_API int web_zoom_width()
{
    return ZoomWidth;
}
WEB_API int web_zoom_height()
{
    return ZoomHeight;
}
WEB_API int web_zoom_factor()
{
    return ZoomFactor;
}
WEB_API int web_scratch_width()
{
    return ScratchWidth;
}
WEB_API int web_scratch_height()
{
    return ScratchHeight;
}
WEB_API int web_cell_width()
{
    return CellWidth;
}

enum StateBits {
    CanUndo = 1,
    CanRedo = 2,
    Unsaved = 4,
    Nudges = 8,
    Opened = 16,
    LooksLikeFirmware = 32,
};

WEB_API int web_state()
{
    Page &p = page();
    int bits = 0;
    if (p.hasDocument()) {
        if (p.document().canUndo())
            bits |= CanUndo;
        if (p.document().canRedo())
            bits |= CanRedo;
        if (p.opened && p.document().hasUnsavedChanges())
            bits |= Unsaved;
        if (p.document().nudgesShown())
            bits |= Nudges;
    }
    if (p.opened)
        bits |= Opened;
    if (p.identity.looksLikeFirmware())
        bits |= LooksLikeFirmware;
    return bits;
}

WEB_API const char *web_status_text()
{
    const Page &p = page();
    return p.report ? p.report->first.c_str() : p.status.c_str();
}

WEB_API const char *web_status_tip()
{
    const Page &p = page();
    return p.report ? p.report->second.c_str() : p.statusTip.c_str();
}

// Whether a file of `size` bytes whose bytes at the fixed offset are `block`
// (`length` of them, fewer where it ends first) looks like the firmware: 1
// or 0. Where it does not, the page searches it for the block elsewhere.
WEB_API int web_looks_like_firmware(const Byte *block, std::uint32_t length, double size)
{
    return checkIdentity(std::int64_t(size), std::span<const Byte>(block, length)).looksLikeFirmware() ? 1
                                                                                                       : 0;
}

// The search: begun, fed the file's pieces from its start to its end, and
// its places read; the question about one of them in web_message().
WEB_API int web_find_begin()
{
    page().finder = BlockFinder();
    return 0;
}
WEB_API int web_find_feed(const Byte *bytes, std::uint32_t length)
{
    page().finder.feed(std::span<const Byte>(bytes, length));
    return 0;
}
WEB_API int web_find_count()
{
    return int(page().finder.found().size());
}
WEB_API double web_find_at(int index)
{
    return double(page().finder.found().at(std::size_t(index)));
}
WEB_API int web_found_question(double offset)
{
    page().message = foundElsewhereQuestion(std::int64_t(offset));
    return 0;
}
WEB_API int web_hex_offset(double offset)
{
    page().message = hexOffset(std::int64_t(offset));
    return 0;
}

// Opens the firmware `name` of `size` bytes whose glyph block the page read
// at `offset`: `length` bytes, fewer only when the file ends inside it.
WEB_API int web_open(const Byte *block, std::uint32_t length, const char *name, double size, double offset)
{
    return guarded([&] {
        const auto fileSize = std::int64_t(size);
        const auto at = std::int64_t(offset);
        if (std::optional<Error> refusal = shortImageError(fileSize, name, at))
            throw std::move(*refusal);
        if (length != BlockLength)
            throw Error(Verb::Read, name, "файл стал короче, пока его читали");
        Page &p = page();
        const std::span<const Byte> bytes(block, length);
        const FirmwareIdentity identity = checkIdentity(fileSize, bytes, at);
        p.document().open(name, bytes, at);
        p.identity = identity;
        p.status = identity.looksLikeFirmware() ? firmwareStatus(at) : identity.shortStatusText();
        p.statusTip = identity.looksLikeFirmware() ? firmwareTip(at) : identity.statusText();
        p.opened = true;
    });
}

WEB_API const std::uint8_t *web_strip_rgba()
{
    toRgba(page().document().strip(), page().stripRgba);
    return reinterpret_cast<const std::uint8_t *>(page().stripRgba.data());
}

// The grid of the zoomed view alone, to lay over the strip scaled four
// times: RGBA, transparent wherever the zoom shows the strip's own pixel.
WEB_API const std::uint8_t *web_grid_rgba()
{
    Page &p = page();
    const Image blank = newStrip();
    Image plain;
    drawZoom(blank, false, plain);
    drawZoom(blank, true, p.zoom);
    toRgba(p.zoom, p.zoomRgba);
    for (std::size_t i = 0; i < p.zoomRgba.size(); ++i) {
        if (p.zoom.data()[i] == plain.data()[i])
            p.zoomRgba[i] = 0;
    }
    return reinterpret_cast<const std::uint8_t *>(p.zoomRgba.data());
}

// A press of the brush at a point of the zoomed view: colour 1 ink, 2
// background, 0 nothing (the middle button). Returns 1 when a pixel changed.
WEB_API int web_press(int zoomX, int zoomY, int colour)
{
    Document &document = page().document();
    std::optional<Rgb> paint;
    if (colour == 1)
        paint = Ink;
    else if (colour == 2)
        paint = Background;
    const unsigned before = page().stripChanges;
    document.beginStroke(zoomToCell(zoomX, zoomY), paint);
    return page().stripChanges != before ? 1 : 0;
}

// The pointer moved to (zoomX, zoomY) with the button held: the stroke goes
// on to the cell there. Returns 1 when a pixel changed.
WEB_API int web_drag(int zoomX, int zoomY)
{
    const unsigned before = page().stripChanges;
    page().document().strokeTo(zoomToCell(zoomX, zoomY));
    return page().stripChanges != before ? 1 : 0;
}

// The rectangle the brush painted since the last call, and a fresh one begun.
WEB_API const std::int32_t *web_take_dirty()
{
    static std::int32_t taken[4];
    Page &p = page();
    std::copy(std::begin(p.dirty), std::end(p.dirty), taken);
    p.dirty[0] = StripWidth;
    p.dirty[1] = StripHeight;
    p.dirty[2] = p.dirty[3] = -1;
    return taken;
}

WEB_API void web_release()
{
    page().document().endStroke();
}

WEB_API int web_undo()
{
    if (!page().document().canUndo())
        return 0;
    page().document().undo();
    return 1;
}

WEB_API int web_redo()
{
    if (!page().document().canRedo())
        return 0;
    page().document().redo();
    return 1;
}

WEB_API void web_clear()
{
    page().document().clearAll();
}

// Where the page puts the digits it drew: RGBA of the scratch image's size,
// alpha 0 where the text painted nothing.
WEB_API std::uint8_t *web_scratch_input()
{
    page().scratchInput.assign(std::size_t(ScratchWidth) * ScratchHeight * 4, 0);
    return page().scratchInput.data();
}

WEB_API int web_font()
{
    return guarded([] {
        Page &p = page();
        Image canvas = p.document().fontCanvas();
        if (p.scratchInput.size() != std::size_t(ScratchWidth) * ScratchHeight * 4)
            return;
        const std::uint8_t *in = p.scratchInput.data();
        for (int y = 0; y < ScratchHeight && y < canvas.height(); ++y) {
            for (int x = 0; x < ScratchWidth && x < canvas.width(); ++x) {
                const std::uint8_t *px = in + (std::size_t(y) * ScratchWidth + std::size_t(x)) * 4;
                if (px[3] != 0)
                    canvas.setPixel(x, y, rgb(px[0], px[1], px[2]));
            }
        }
        p.document().applyFont(std::move(canvas));
    });
}

WEB_API void web_nudge(int dx, int dy)
{
    page().document().nudge(dx, dy);
}

// BMP, PBM/PGM/PPM and PNG, read as the desktop reads them: PNG through the
// same code on libpng, its words dropped.
const PictureOptions &pictureOptions()
{
    static const PictureOptions options{.png = [](std::span<const Byte> bytes, const std::string &path) {
        return mirolan::png::decode(bytes, path);
    }};
    return options;
}

// What the first bytes of a picture of `size` bytes and its size tell, before
// the page reads the whole file: a refusal, or 0 to go on.
WEB_API int web_inspect(const Byte *head, std::uint32_t length, const char *name, double size)
{
    return guarded([&] {
        inspectPicture(std::span<const Byte>(head, length), std::int64_t(size), name, pictureOptions());
    });
}

WEB_API std::uint32_t web_picture_head_bytes()
{
    return std::uint32_t(PictureHeadBytes);
}

WEB_API int web_import(const Byte *bytes, std::uint32_t length, const char *name)
{
    return guarded([&] {
        Page &p = page();
        const ImportReport report = p.document().importPicture(
            [&] { return decodePicture(std::span<const Byte>(bytes, length), name, pictureOptions()); });
        std::string tip = "Импорт рисунка " + std::string(name) + ": " + report.text();
        if (!p.statusTip.empty())
            tip += "\n" + p.statusTip;
        p.report.emplace(report.shortText(), std::move(tip));
    });
}

WEB_API int web_export()
{
    return guarded([] { page().output = encodeStripBmp(page().document().strip()); });
}

WEB_API const Byte *web_output()
{
    return page().output.data();
}

WEB_API std::uint32_t web_output_size()
{
    return std::uint32_t(page().output.size());
}

WEB_API const Byte *web_block()
{
    page().block = encodeBlock(page().document().strip());
    return page().block.data();
}

// The glyphs are saved. Where they went into the file opened (`inPlace`, not
// a download), its width bytes were written too: it looks like the firmware.
WEB_API void web_saved(int inPlace)
{
    Page &p = page();
    p.document().markSaved();
    if (!inPlace)
        return;
    p.identity.endsEarly = false;
    p.identity.wrongWidthBytes = 0;
    p.status = firmwareStatus(p.document().blockOffset());
    p.statusTip = firmwareTip(p.document().blockOffset());
}

// The check of a written firmware `name`, read back, as every front end
// checks it: «Не удалось записать файл <name>: записанный файл не прошёл
// проверку (…)».
WEB_API int web_check_written(const Byte *block, std::uint32_t length, const char *name, double size,
                              double expectedSize, double offset)
{
    return guarded([&] {
        if (std::optional<std::string> fault = writtenFault(std::int64_t(size), std::int64_t(expectedSize),
                                                            std::span<const Byte>(block, length),
                                                            page().document().strip(), std::int64_t(offset)))
            throw Error(Verb::Write, name, "записанный файл не прошёл проверку (" + *fault + ")");
    });
}

// Whether to ask before writing into the target `name` of `size` bytes
// whose bytes from the block's offset on the page read: `length` of them.
// 1 to ask, with the question in web_message(); 0 to go on.
WEB_API int web_asks_before_save(const Byte *block, std::uint32_t length, const char *name, double size,
                                 double offset)
{
    const FirmwareIdentity identity =
        checkIdentity(std::int64_t(size), std::span<const Byte>(block, length), std::int64_t(offset));
    if (!asksBeforeSave(identity))
        return 0;
    page().message = identity.question(name);
    return 1;
}

// The refusal of a save into `name` of `size` bytes, too short to take the
// block: 1 with the message in web_message(); 0 to go on.
WEB_API int web_unpatchable(const char *name, double size, double offset)
{
    if (std::optional<Error> refusal =
            unpatchableImageError(std::int64_t(size), name, std::int64_t(offset))) {
        page().message = refusal->message();
        return 1;
    }
    return 0;
}

// Where a save into a target of `size` bytes takes the bytes around the
// block from: 1, the target's own; 0, a copy of the file opened (no target,
// `size` below 0, or an empty one).
WEB_API int web_save_base(double size)
{
    return saveBase(size < 0 ? std::nullopt : std::optional(std::int64_t(size))) == SaveBase::Target ? 1 : 0;
}

// `name` with ".<suffix>" added unless it ends so already, in web_message().
WEB_API int web_with_suffix(const char *name, const char *suffix)
{
    page().message = withSuffix(name, suffix);
    return 0;
}

// The readout of strip cell (x, y), «X:1;Y:1», in web_message().
WEB_API int web_readout(int x, int y)
{
    page().message = readoutText(Cell{x, y});
    return 0;
}

// The strip cell under the point (x, y) of a view at `zoom` times whose
// strip starts at (0, 0): two numbers, beyond the strip too.
WEB_API const std::int32_t *web_cell_at(int x, int y, int zoom)
{
    static std::int32_t cell[2];
    const Cell at = cellAt(x, y, zoom);
    cell[0] = at.x;
    cell[1] = at.y;
    return cell;
}

// What the page measured of a font's ten digits, for web_place_digits: for
// each digit its ink's left, top, right and bottom (right < left: none),
// drawn with its baseline's left end at (0, 0), and its advance in whole
// pixels; then the font's ascent. 51 numbers.
WEB_API std::int32_t *web_digit_metrics()
{
    static std::int32_t measured[GlyphCount * 5 + 1];
    return measured;
}

// Where each digit goes in the scratch image, in their own cells or running,
// from web_digit_metrics(): its baseline's left end x and y, and the first
// column, the first row, the last column and the last row it may ink: six
// numbers a digit.
WEB_API const std::int32_t *web_place_digits(int ownCells)
{
    const std::int32_t *measured = web_digit_metrics();
    DigitMetrics metrics;
    for (int k = 0; k < GlyphCount; ++k) {
        const std::int32_t *digit = measured + k * 5;
        metrics.ink[k] = {digit[0], digit[1], digit[2], digit[3]};
        metrics.advance[k] = digit[4];
    }
    metrics.ascent = measured[GlyphCount * 5];
    static std::int32_t placed[GlyphCount * 6];
    const DigitPlaces places = placeDigits(ownCells ? DigitLayout::OwnCells : DigitLayout::Running, metrics);
    for (int k = 0; k < GlyphCount; ++k) {
        const DigitPlace &at = places[k];
        const std::int32_t digit[] = {at.x, at.y, at.clipLeft, at.clipTop, at.clipRight, at.clipBottom};
        std::copy(std::begin(digit), std::end(digit), placed + k * 6);
    }
    return placed;
}

// The words of the steps undo and redo would take («кисть»), empty when none.
WEB_API const char *web_undo_label()
{
    static std::string label;
    label = page().document().undoLabel();
    return label.c_str();
}

WEB_API const char *web_redo_label()
{
    static std::string label;
    label = page().document().redoLabel();
    return label.c_str();
}

// The grid of a view of the strip at `zoom` times, alone, to lay over the
// strip scaled so: RGBA, transparent but on its lines, which lie as in the
// zoomed view on the last row and column of each pixel's block.
WEB_API const std::uint8_t *web_grid_at(int zoom)
{
    Page &p = page();
    const int width = StripWidth * zoom, height = StripHeight * zoom;
    p.zoomRgba.assign(std::size_t(width) * std::size_t(height), 0);
    const auto rgba = [](Rgb c) {
        return 0xff000000u | ((c & 0xffu) << 16) | (c & 0xff00u) | ((c >> 16) & 0xffu);
    };
    for (int y = zoom - 1; y < height; y += zoom)
        std::fill_n(p.zoomRgba.begin() + std::ptrdiff_t(y) * width, width, rgba(GridRowColour));
    for (int x = 0; x < StripWidth; ++x) {
        const std::uint32_t colour = rgba(gridColumnColour(x));
        for (int y = 0; y < height; ++y)
            p.zoomRgba[std::size_t(y) * std::size_t(width) + std::size_t(x * zoom + zoom - 1)] = colour;
    }
    return reinterpret_cast<const std::uint8_t *>(p.zoomRgba.data());
}
