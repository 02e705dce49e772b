// Writes the fuzzers' seeds into a folder, one subfolder a fuzzer: for the
// picture loader, a BMP of every kind and the strip in every other format Qt
// writes here, with a GIF made byte by byte; for the codec and the firmware
// reader, glyph blocks.

#include "support/BadPictures.h"
#include "support/BmpFiles.h"
#include "support/Fixtures.h"

#include "core/GlyphStrip.h"
#include "support/Glyphs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImageWriter>

#include <cstdio>

namespace {

bool put(const QString &dir, const QString &name, const QByteArray &bytes)
{
    QFile file(QStringLiteral("%1/%2").arg(dir, name));
    return !bytes.isEmpty() && file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    for (const char *sub : {"picture", "codec", "firmware"}) {
        if (!QDir().mkpath(QStringLiteral("%1/%2").arg(root, QLatin1StringView(sub))))
            return 1;
    }
    bool ok = true;

    // Small, so that a fuzzer's mutations reach every header field quickly;
    // odd sizes, so that rows are padded.
    const QImage picture = fixtures::patternPicture(19, 5);
    const QString pictures = root + QStringLiteral("/picture");
    int n = 0;
    for (const fixtures::NamedBmpKind &named : fixtures::everyBmpKind())
        ok &= put(pictures, QStringLiteral("kind-%1.bmp").arg(n++), fixtures::bmpFile(picture, named.kind));
    ok &= put(pictures, QStringLiteral("strip.gif"), fixtures::gifFile(picture));
    for (const char type : {'1', '2', '3'})
        ok &= put(pictures, QStringLiteral("plain-P%1.pnm").arg(type), fixtures::plainPnm(picture, type));
    QImage clear = picture.convertToFormat(QImage::Format_ARGB32);
    clear.setPixel(0, 0, qRgba(0, 0, 0, 0));
    clear.setPixel(1, 0, qRgba(0, 0, 0, 128));
    ok &= put(pictures, QStringLiteral("transparent.png"), fixtures::encodedPicture(clear, "png"));
    for (const QByteArray &format : QImageWriter::supportedImageFormats()) {
        if (format == "bmp" || format == "svg" || format == "svgz")
            continue;
        const QImage image = format == "xbm" || format == "pbm" ? picture.convertToFormat(QImage::Format_Mono)
                                                                : picture;
        ok &= put(pictures, QStringLiteral("strip.") + QString::fromLatin1(format),
                  fixtures::encodedPicture(image, format.constData()));
    }

    // Blocks: the pattern's glyphs, all ink, none.
    const QByteArray blocks[] = {
        mirolan::EncodeFontBlock(fixtures::patternPicture(mirolan::StripWidth, mirolan::StripHeight)),
        QByteArray(mirolan::BlockLength, char(0xff)), QByteArray(mirolan::BlockLength, '\0')};
    n = 0;
    for (const QByteArray &block : blocks) {
        ok &= put(root + QStringLiteral("/codec"), QStringLiteral("block-%1").arg(n),
                  block + QByteArray("\x05\x05\x02\x10\x03\x00", 6));
        // The firmware's length selector: the block's end exactly, and one byte short.
        ok &= put(root + QStringLiteral("/firmware"), QStringLiteral("whole-%1").arg(n),
                  QByteArray("\x20\x00", 2) + block);
        ok &= put(root + QStringLiteral("/firmware"), QStringLiteral("short-%1").arg(n),
                  QByteArray("\x1f\x00", 2) + block);
        ++n;
    }
    if (!ok)
        std::fprintf(stderr, "%s: cannot write the seeds into %s\n", argv[0], argv[1]);
    return ok ? 0 : 1;
}
