// Build tool: renders an SVG drawing of res/icons into pictures of given sizes.
// The program then shows ready pixels: parsing and rendering SVGs while the
// main window starts would cost a good share of its start-up.
//
//   mirolan-render-pictures <drawing.svg> <size> <picture> [<size> <picture>]...
//
// A picture named *.png is a PNG, for the desktop's icon themes and as the
// pictures' reference; one named *.rgba holds the same pixels as they lie in
// memory, for the editor to show without decoding anything: its width and
// height as two bytes each, least significant first, then each row's pixels
// top to bottom, each as red, green, blue and alpha bytes, not premultiplied.

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QSvgRenderer>

#include <cstdio>

namespace {

bool writeRaw(const QImage &picture, const QString &path)
{
    QByteArray bytes;
    bytes.reserve(4 + picture.sizeInBytes());
    for (const int extent : {picture.width(), picture.height()}) {
        bytes.append(char(extent & 0xff));
        bytes.append(char(extent >> 8));
    }
    for (int y = 0; y < picture.height(); ++y)
        bytes.append(reinterpret_cast<const char *>(picture.constScanLine(y)),
                     qsizetype(picture.width()) * 4);
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size()
           && file.flush();
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 4 || argc % 2 != 0) {
        std::fprintf(stderr, "usage: %s <drawing.svg> <size> <picture> [<size> <picture>]...\n", argv[0]);
        return 2;
    }
    const QString drawing = QString::fromLocal8Bit(argv[1]);
    QSvgRenderer renderer(drawing);
    if (!renderer.isValid()) {
        std::fprintf(stderr, "%s: not a drawing that can be rendered\n", argv[1]);
        return 1;
    }
    for (int i = 2; i < argc; i += 2) {
        bool number = false;
        const int size = QString::fromLatin1(argv[i]).toInt(&number);
        if (!number || size <= 0 || size > 1024) {
            std::fprintf(stderr, "%s: not a picture size\n", argv[i]);
            return 2;
        }
        // As the SVG icon engine would draw it on the screen: antialiased, on
        // a transparent ground.
        QImage rendered(size, size, QImage::Format_ARGB32_Premultiplied);
        rendered.fill(Qt::transparent);
        QPainter painter(&rendered);
        renderer.render(&painter);
        painter.end();
        // Both kinds of picture hold exactly these bytes.
        const QImage picture = rendered.convertToFormat(QImage::Format_RGBA8888);
        const QString path = QString::fromLocal8Bit(argv[i + 1]);
        const bool written = path.endsWith(QStringLiteral(".rgba")) ? writeRaw(picture, path)
                                                                    : picture.save(path, "PNG");
        if (!written) {
            std::fprintf(stderr, "%s: cannot be written\n", argv[i + 1]);
            return 1;
        }
    }
    return 0;
}
