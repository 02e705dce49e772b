#include "Firmware.h"

#include "Error.h"
#include "FileIo.h"
#include "FontBlock.h"

#include <QFileInfo>

namespace mirolan::io {

QByteArray readFirmware(const QString &path)
{
    QByteArray image = readWholeFile(path);
    if (const QString reason = shortImageReason(image.size()); !reason.isEmpty())
        throw Error::aboutFile(QStringLiteral("Не удалось открыть файл"), path, reason);
    return image;
}

void saveFirmware(const QString &target, const QImage &strip, const QString &source)
{
    const QByteArray block = EncodeFontBlock(strip);

    // A new target is a copy of the open firmware; that one must hold the block
    // as when it was opened.
    QByteArray image = QFileInfo::exists(target) ? readWholeFile(target) : readFirmware(source);
    // `image` is its only owner, so the patch writes in place without a copy.
    try {
        PatchFontBlock(image, block);
    } catch (const Error &e) {
        throw Error::aboutFile(QStringLiteral("Не удалось записать файл"), target, e.message());
    }
    writeWholeFile(target, image);
}

} // namespace mirolan::io
