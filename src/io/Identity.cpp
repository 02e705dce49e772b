/*
 * Judges a firmware by its glyph block and file size alone, whether the block is read from disk or
 * already in memory.
 */
#include "io/Identity.h"

#include "engine/Layout.h"
#include "io/FileIo.h"
#include "io/Platform.h"

#include <filesystem>
#include <system_error>

namespace mirolan::io {

std::optional<engine::FirmwareIdentity> firmwareIdentity(const std::string &path, std::int64_t offset)
{
    std::error_code failure;
    if (!std::filesystem::exists(platform::fileSystemPath(path), failure))
        return std::nullopt;
    // May hold fewer bytes than a block where the file ends early; a directory throws here.
    const FilePiece piece = readPiece(path, offset, std::int64_t(engine::BlockLength));
    return engine::checkIdentity(piece.size, piece.bytes, offset);
}

engine::FirmwareIdentity blockIdentity(std::span<const std::uint8_t> block, std::int64_t offset)
{
    // The smallest size that holds the block: at offset 1000, 1000 + 729 = 1729.
    return engine::checkIdentity(offset + std::int64_t(engine::BlockLength), block, offset);
}

} // namespace mirolan::io
