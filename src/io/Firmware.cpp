#include "io/Firmware.h"

#include "engine/BlockSearch.h"
#include "engine/Codec.h"
#include "engine/Layout.h"
#include "engine/Save.h"
#include "io/FileIo.h"
#include "io/Platform.h"
#include "io/Shared.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>
#include <system_error>

namespace mirolan::io {

using engine::Block;
using engine::BlockLength;
using engine::Image;
using engine::Rgb;
using engine::Verb;

namespace {

// The engine's refusal of a firmware of `size` bytes, about the file `path`.
std::optional<engine::Error> refusal(std::optional<engine::Error> refused, Verb verb, const std::string &path)
{
    if (!refused)
        return std::nullopt;
    return engine::Error(verb, detail::nativeName(path), refused->reason());
}

// The refusal of a copy whose block, read back, is not the strip's.
std::optional<engine::Error> blockMismatch(const std::string &target, ByteView readBack, const Image &strip,
                                           std::int64_t offset)
{
    if (std::optional<std::string> fault = engine::writtenBlockFault(readBack, strip, offset))
        return copyCheckFailed(target, *fault);
    return std::nullopt;
}

} // namespace

Block readFontBlock(const std::string &path, std::int64_t offset)
{
    const FilePiece piece = readPiece(path, offset, std::int64_t(BlockLength));
    // Shorter when read than a moment before: the same file too short.
    const std::int64_t size = std::min<std::int64_t>(piece.size, offset + std::int64_t(piece.bytes.size()));
    if (std::optional<engine::Error> refused =
            refusal(engine::shortImageError(size, {}, offset), Verb::Open, path))
        throw std::move(*refused);
    Block block{};
    std::copy_n(piece.bytes.begin(), block.size(), block.begin());
    return block;
}

Image readFirmwareStrip(const std::string &path, std::int64_t offset)
{
    const Block block = readFontBlock(path, offset);
    Image strip = engine::newStrip();
    engine::decodeBlock(block, strip);
    return strip;
}

SavedBlock writeFontBlock(const std::string &from, const std::string &target, const Image &strip,
                          std::int64_t offset)
{
    // Taken before the input is opened: a save that waited for another's
    // patches the other's result.
    const SaveLock lock(target);
    const std::unique_ptr<InputFile> input = openRegularFile(from);
    const std::int64_t length = input->size();
    if (std::optional<engine::Error> refused =
            platform::sameName(from, target)
                ? refusal(engine::unpatchableImageError(length, {}, offset), Verb::Write, target)
                : refusal(engine::shortImageError(length, {}, offset), Verb::Open, from))
        throw std::move(*refused);

    const Block block = engine::encodeBlock(strip);
    SavedBlock saved{readAt(*input, offset, std::int64_t(BlockLength)), Bytes(block.begin(), block.end())};
    writePatchedCopy(*input, length, target, offset, saved.after,
                     [&](ByteView readBack) { return blockMismatch(target, readBack, strip, offset); });
    return saved;
}

void saveFirmware(const std::string &target, const Image &strip, const std::string &source,
                  std::int64_t offset)
{
    // A target that is there but no regular file, or whose length cannot be
    // read, is opened as one that exists, which says what is wrong with it.
    std::error_code failure;
    const std::filesystem::path path = platform::fileSystemPath(target);
    std::optional<std::int64_t> size;
    if (std::filesystem::exists(path, failure))
        size = std::filesystem::is_regular_file(path, failure)
                   ? std::int64_t(std::filesystem::file_size(path, failure))
                   : -1;
    writeFontBlock(engine::saveBase(size) == engine::SaveBase::Target ? target : source, target, strip,
                   offset);
}

} // namespace mirolan::io
