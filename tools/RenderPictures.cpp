// Build tool: renders an SVG drawing of res/icons into PNG pictures of given
// sizes. The program then shows ready pixels: parsing and rendering SVGs while
// the main window starts would cost a good share of its start-up.
//
//   mirolan-render-pictures <drawing.svg> <size> <picture.png> [<size> <picture.png>]...

#include <QImage>
#include <QPainter>
#include <QString>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc < 4 || argc % 2 != 0) {
        std::fprintf(stderr, "usage: %s <drawing.svg> <size> <picture.png> [<size> <picture.png>]...\n",
                     argv[0]);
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
        QImage picture(size, size, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        renderer.render(&painter);
        painter.end();
        if (!picture.save(QString::fromLocal8Bit(argv[i + 1]), "PNG")) {
            std::fprintf(stderr, "%s: cannot be written\n", argv[i + 1]);
            return 1;
        }
    }
    return 0;
}
