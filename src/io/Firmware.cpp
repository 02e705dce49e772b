#include "io/Firmware.h"

#include "core/Error.h"
#include "core/FontBlock.h"
#include "io/FileIo.h"

#include <QFileInfo>

namespace mirolan::io {

namespace {

Error tooShortToOpen(const QString &path, qint64 size)
{
    return Error::aboutFile(QStringLiteral("Не удалось открыть файл"), path, shortImageReason(size));
}

Error tooShortToPatch(const QString &path, qint64 size)
{
    return Error::aboutFile(QStringLiteral("Не удалось записать файл"), path, unpatchableImageReason(size));
}

} // namespace

QByteArray readFirmware(const QString &path)
{
    QByteArray image = readWholeFile(path);
    if (image.size() < FontBlockEnd)
        throw tooShortToOpen(path, image.size());
    return image;
}

void checkFirmware(const QString &path)
{
    if (const qint64 size = openForReading(path)->size(); size < FontBlockEnd)
        throw tooShortToOpen(path, size);
}

PatchInput writeFontBlock(const QString &target, QByteArrayView block, const QString &source)
{
    Q_ASSERT(block.size() == BlockLength);
    // An existing target is patched as it is; a new one is a copy of the open
    // firmware, which must hold the block as when it was opened.
    const bool existing = QFileInfo::exists(target);
    PatchInput input{openForReading(existing ? target : source), 0};
    input.length = input.file->size();
    if (existing && input.length < FontBlockOffset)
        throw tooShortToPatch(target, input.length);
    if (!existing && input.length < FontBlockEnd)
        throw tooShortToOpen(source, input.length);

    writePatchedCopy(*input.file, input.length, target, FontBlockOffset, block);
    return input;
}

void saveFirmware(const QString &target, const QImage &strip, const QString &source)
{
    writeFontBlock(target, EncodeFontBlock(strip), source);
}

} // namespace mirolan::io
