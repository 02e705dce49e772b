#include "io/Identity.h"

#include "engine/Layout.h"
#include "io/FileIo.h"

#include <QFileInfo>

#include <span>

namespace mirolan::io {

namespace {

std::span<const std::uint8_t> bytesOf(QByteArrayView bytes)
{
    return {reinterpret_cast<const std::uint8_t *>(bytes.data()), std::size_t(bytes.size())};
}

} // namespace

std::optional<engine::FirmwareIdentity> firmwareIdentity(const QString &path)
{
    if (!QFileInfo::exists(path))
        return std::nullopt;
    const FilePiece piece = readPiece(path, engine::FontBlockOffset, qint64(engine::BlockLength));
    return engine::checkIdentity(piece.size, bytesOf(piece.bytes));
}

engine::FirmwareIdentity blockIdentity(QByteArrayView block)
{
    return engine::checkIdentity(engine::FontBlockEnd, bytesOf(block));
}

} // namespace mirolan::io
