/*
 * Bridges Qt containers to the engine's glyph codec. Byte arrays are passed as spans without
 * copying, while a strip is converted to an engine image for each call and, when decoding, copied
 * back. Engine calls that can refuse run through engineCall, so their errors reach callers as this
 * namespace's Error. Size refusals are built as optional values, which the decoding and patching
 * functions throw before they touch their target.
 */
#include "core/FontBlock.h"

#include "core/Error.h"
#include "core/GlyphStrip.h"
#include "core/ImageView.h"
#include "engine/Messages.h"

#include <algorithm>
#include <span>

namespace mirolan {

namespace {

std::span<const engine::Byte> bytes(QByteArrayView view)
{
    return {reinterpret_cast<const engine::Byte *>(view.data()), std::size_t(view.size())};
}

// Runs an engine call, its refusal turned into the Qt side's Error.
template <typename Call>
auto engineCall(Call call)
{
    // Only engine::Error is translated; any other exception, such as std::bad_alloc, passes
    // through unchanged.
    try {
        return call();
    } catch (const engine::Error &error) {
        throw Error(messageOf(error));
    }
}

// The refusal of `size`, `path` given, as the Qt side words a message about
// a file: the engine's reason, the name as QDir shows it.
std::optional<Error> aboutFile(std::optional<engine::Error> refusal, engine::Verb verb, const QString &path)
{
    if (!refusal)
        return std::nullopt;
    const QString reason = QString::fromStdString(refusal->reason());
    return path.isEmpty() ? Error(reason)
                          : Error::aboutFile(QString::fromUtf8(engine::verbText(verb)), path, reason);
}

void decodeInto(std::span<const engine::Byte> block, QImage &strip)
{
    requireStrip(strip);
    engineCall([&] {
        // Decoding paints over a copy of the strip's current pixels, so whatever the block leaves
        // clear survives. The strip is assigned last: if decodeBlock throws, it keeps its old
        // contents.
        engine::Image decoded = engineImage(strip);
        engine::decodeBlock(block, decoded);
        // copy() is required because the view points into `decoded`, which is destroyed when the
        // lambda ends.
        strip = imageView(std::as_const(decoded)).copy();
    });
}

} // namespace

std::optional<Error> shortImageError(qsizetype size, const QString &path)
{
    return aboutFile(engine::shortImageError(size), engine::Verb::Open, path);
}

std::optional<Error> unpatchableImageError(qsizetype size, const QString &path)
{
    return aboutFile(engine::unpatchableImageError(size), engine::Verb::Write, path);
}

void DecodeFontBlock(QByteArrayView image, QImage &strip)
{
    // Must come before sliced(), whose range has to lie inside the image.
    if (std::optional<Error> refusal = shortImageError(image.size()))
        throw std::move(*refusal);
    DecodeGlyphBlock(image.sliced(FontBlockOffset, BlockLength), strip);
}

void DecodeGlyphBlock(QByteArrayView block, QImage &strip)
{
    engineCall([&] { engine::requireBlock(bytes(block)); });
    decodeInto(bytes(block), strip);
}

GlyphCode CreateCode(const QImage &strip, int n)
{
    requireStrip(strip);
    return engineCall([&] { return engine::glyphCode(engineImage(strip), n); });
}

std::uint64_t BinToInt(QStringView text)
{
    return engine::binToInt(text.toUtf8().toStdString());
}

QByteArray EncodeFontBlock(const QImage &strip)
{
    requireStrip(strip);
    const engine::Block block = engineCall([&] { return engine::encodeBlock(engineImage(strip)); });
    // This constructor copies the bytes, so the result outlives the local block.
    return QByteArray(reinterpret_cast<const char *>(block.data()), qsizetype(block.size()));
}

void PatchFontBlock(QByteArray &image, QByteArrayView block)
{
    // Both checks precede the resize, so a refusal leaves the image as it was. `block` must not
    // view the image's own bytes, because resizing may reallocate them.
    engineCall([&] { engine::requireBlock(bytes(block)); });
    if (std::optional<Error> refusal = unpatchableImageError(image.size()))
        throw std::move(*refusal);
    image.resize(qsizetype(engineCall([&] { return engine::patchedSize(image.size()); })));
    std::copy(block.begin(), block.end(), image.begin() + FontBlockOffset);
}

} // namespace mirolan
