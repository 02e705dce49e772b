// Writes the files the page's browser tests read, into the folder given:
//   good/   every BMP kind, every PNG kind and every PBM/PGM/PPM kind of one
//           picture;
//   bad/    the bad-picture table, one file a row;
//   other/  valid pictures of formats the page does not read;
//   unlike.bin  a firmware-sized file that does not look like the firmware;
//   save/   the files of the save table, each NAME.bin with NAME.saved.bin,
//           what a save of the cleared strip makes of it;
// and manifest.json, which names each with what the tests expect of it.

#include "support/BadPictures.h"
#include "support/BmpFiles.h"
#include "support/Fixtures.h"
#include "support/SaveCases.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

using namespace fixtures;

namespace {

// The picture, larger than the strip so that only its top-left corner counts:
// ink, background and grey, which reads as background.
QImage picture()
{
    // The grey is laid over the finished pattern, so it replaces whatever was there. It falls on
    // diagonals eleven pixels apart: in row 0 at x = 3, 14, 25, in row 1 at x = 2, 13, 24.
    QImage image = patternPicture(mirolan::StripWidth + 11, mirolan::StripHeight + 5);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((x + y) % 11 == 3)
                image.setPixel(x, y, Grey);
    return image;
}

// Netpbm's header with a comment line, as editors write one.
QByteArray pnmHeader(const char *magic, const QImage &image, int maxValue)
{
    QByteArray header = QByteArray(magic) + "\n# made for the page's tests\n"
                        + QByteArray::number(image.width()) + ' ' + QByteArray::number(image.height()) + '\n';
    // A maxValue of 0 leaves the line out: PBM headers carry no maximum, and a reader would take
    // the number for pixel data.
    if (maxValue > 0)
        header += QByteArray::number(maxValue) + '\n';
    return header;
}

// A plain PBM's digits with a blank after each, or run together.
QByteArray pbm(const QImage &image, bool plain, bool blanks = true)
{
    QByteArray bytes = pnmHeader(plain ? "P1" : "P4", image, 0);
    for (int y = 0; y < image.height(); ++y) {
        quint8 byte = 0;
        for (int x = 0; x < image.width(); ++x) {
            const bool ink = mirolan::isInk(image.pixel(x, y));
            if (plain) {
                bytes += ink ? '1' : '0';
                if (blanks)
                    bytes += (x + 1) % 35 == 0 ? '\n' : ' ';
                continue;
            }
            byte = quint8(byte | (ink ? 0x80 >> (x % 8) : 0));
            if (x % 8 == 7 || x + 1 == image.width()) {
                bytes += char(byte);
                byte = 0;
            }
        }
        if (plain)
            bytes += '\n';
    }
    return bytes;
}

// Grey (P2, P5) or colour (P3, P6) samples scaled to maxValue; two bytes a
// sample, most significant first, above 255.
QByteArray pnm(const QImage &image, bool colour, bool plain, int maxValue)
{
    const char *magic = colour ? (plain ? "P3" : "P6") : (plain ? "P2" : "P5");
    QByteArray bytes = pnmHeader(magic, image, maxValue);
    const auto sample = [&](int value) {
        // Adding 127 before the division rounds to the nearest step. With maxValue 15, 128 becomes
        // (1920 + 127) / 255 = 8; with 255 each value stays as it is.
        const int scaled = (value * maxValue + 127) / 255;
        if (plain) {
            bytes += QByteArray::number(scaled) + ' ';
        } else if (maxValue > 255) {
            bytes += char(scaled >> 8);
            bytes += char(scaled & 0xff);
        } else {
            bytes += char(scaled);
        }
    };
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (colour) {
                sample(qRed(p));
                sample(qGreen(p));
                sample(qBlue(p));
            } else {
                sample(qGray(p));
            }
        }
        if (plain)
            bytes += '\n';
    }
    return bytes;
}

// Reports a failure and returns it rather than stopping, so one run names each file that could not
// be written.
bool put(const QDir &folder, const QString &name, const QByteArray &bytes)
{
    if (writeFile(folder.filePath(name), bytes))
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(folder.filePath(name)));
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    QDir root(QString::fromLocal8Bit(argv[1]));
    for (const char *sub : {"good", "bad", "other", "save"}) {
        if (!root.mkpath(QString::fromLatin1(sub)))
            return 1;
    }
    const QDir good(root.filePath(QStringLiteral("good"))), bad(root.filePath(QStringLiteral("bad"))),
        other(root.filePath(QStringLiteral("other"))), save(root.filePath(QStringLiteral("save")));
    const QImage image = picture();
    bool ok = true;

    QJsonArray goods;
    int n = 0;
    const auto addGood = [&](const QString &name, const QString &suffix, const QByteArray &bytes) {
        const QString file = QStringLiteral("%1.%2").arg(n++, 2, 10, QLatin1Char('0')).arg(suffix);
        ok = put(good, file, bytes) && ok;
        goods.append(QJsonObject{{QStringLiteral("file"), file}, {QStringLiteral("name"), name}});
    };
    for (const NamedBmpKind &kind : everyBmpKind())
        addGood(QString::fromLatin1(kind.name), QStringLiteral("bmp"), bmpFile(image, kind.kind));
    addGood(QStringLiteral("plain PBM"), QStringLiteral("pbm"), pbm(image, true));
    addGood(QStringLiteral("plain PBM, digits run together"), QStringLiteral("pbm"), pbm(image, true, false));
    addGood(QStringLiteral("raw PBM"), QStringLiteral("pbm"), pbm(image, false));
    addGood(QStringLiteral("plain PGM"), QStringLiteral("pgm"), pnm(image, false, true, 255));
    addGood(QStringLiteral("raw PGM"), QStringLiteral("pgm"), pnm(image, false, false, 255));
    addGood(QStringLiteral("raw PGM of 16-bit samples"), QStringLiteral("pgm"),
            pnm(image, false, false, 65535));
    addGood(QStringLiteral("plain PPM"), QStringLiteral("ppm"), pnm(image, true, true, 255));
    addGood(QStringLiteral("raw PPM"), QStringLiteral("ppm"), pnm(image, true, false, 255));
    addGood(QStringLiteral("raw PPM with maximum 15"), QStringLiteral("ppm"), pnm(image, true, false, 15));
    const std::pair<const char *, QImage::Format> pngKinds[] = {
        {"24-bit PNG", QImage::Format_RGB32},
        {"PNG with alpha", QImage::Format_ARGB32},
        {"1-bit PNG", QImage::Format_Mono},
        {"8-bit grey PNG", QImage::Format_Grayscale8},
        {"16-bit grey PNG", QImage::Format_Grayscale16},
        {"16-bit RGBA PNG", QImage::Format_RGBA64},
    };
    for (const auto &[name, format] : pngKinds)
        addGood(QString::fromLatin1(name), QStringLiteral("png"),
                encodedPicture(image.convertToFormat(format), "png"));
    const auto index = [&image](int x, int y) {
        const QRgb pixel = image.pixel(x, y);
        return pixel == Grey ? 2 : mirolan::isInk(pixel) ? 1 : 0;
    };
    for (const int depth : {2, 4, 8})
        addGood(QStringLiteral("%1-bit palette PNG").arg(depth), QStringLiteral("png"),
                palettePng(image.width(), image.height(), depth, 3, index));
    addGood(QStringLiteral("interlaced palette PNG"), QStringLiteral("png"),
            palettePng(image.width(), image.height(), 4, 3, index, true));

    QJsonArray bads;
    n = 0;
    for (const BadPicture &row : badPictures()) {
        const QString file = QStringLiteral("%1.bmp").arg(n++, 2, 10, QLatin1Char('0'));
        ok = put(bad, file, row.bytes) && ok;
        bads.append(QJsonObject{{QStringLiteral("file"), file},
                                {QStringLiteral("name"), row.name},
                                {QStringLiteral("reason"), row.reason}});
    }

    QJsonArray others;
    // Qt writes no GIF: the table's own.
    const std::pair<const char *, QByteArray> kinds[] = {{"jpeg", encodedPicture(image, "jpeg")},
                                                         {"gif", gifFile(image)}};
    for (const auto &[format, bytes] : kinds) {
        const QString file = QStringLiteral("picture.") + QString::fromLatin1(format);
        ok = put(other, file, bytes) && ok;
        others.append(file);
    }

    ok = put(root, QStringLiteral("unlike.bin"), firmwareImage(FirmwareSize)) && ok;

    QJsonObject saves;
    for (const QString &name : saveCaseNames()) {
        const QByteArray bytes = *saveCaseFile(name);
        ok = put(save, name + QStringLiteral(".bin"), bytes) && ok;
        ok = put(save, name + QStringLiteral(".saved.bin"), savedClear(bytes)) && ok;
        saves.insert(name,
                     QJsonObject{{QStringLiteral("file"), QStringLiteral("save/%1.bin").arg(name)},
                                 {QStringLiteral("saved"), QStringLiteral("save/%1.saved.bin").arg(name)}});
    }

    const QJsonObject manifest{{QStringLiteral("good"), goods},
                               {QStringLiteral("bad"), bads},
                               {QStringLiteral("other"), others},
                               {QStringLiteral("unlike"), QStringLiteral("unlike.bin")},
                               {QStringLiteral("save"), saves}};
    ok = put(root, QStringLiteral("manifest.json"), QJsonDocument(manifest).toJson()) && ok;
    return ok ? 0 : 1;
}
