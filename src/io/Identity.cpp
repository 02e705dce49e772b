/*
 * Judges a firmware's identity from its size and glyph block, either read from a file or already
 * in memory.
 */
#include "io/Identity.h"

#include "engine/Layout.h"
#include "io/FileIo.h"
#include "io/Platform.h"

#include <filesystem>
#include <system_error>

namespace mirolan::io {

std::optional<engine::FirmwareIdentity> firmwareIdentity(const std::string &path)
{
    std::error_code failure;
    if (!std::filesystem::exists(platform::fileSystemPath(path), failure))
        return std::nullopt;
    const FilePiece piece = readPiece(path, engine::FontBlockOffset, std::int64_t(engine::BlockLength));
    return engine::checkIdentity(piece.size, piece.bytes);
}

engine::FirmwareIdentity blockIdentity(std::span<const std::uint8_t> block)
{
    // A bare block has no file size, so FontBlockEnd is passed as the size.
    return engine::checkIdentity(engine::FontBlockEnd, block);
}

} // namespace mirolan::io
