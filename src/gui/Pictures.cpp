#include "gui/Pictures.h"

#include <QApplication>
#include <QByteArray>
#include <QImage>
#include <QProxyStyle>
#include <QResource>

#include <cstring>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace mirolan::gui {

QPixmap builtInPicture(const QString &name)
{
    // Its width and height, two bytes each with the least significant first,
    // then its rows of red, green, blue and alpha bytes, not premultiplied.
    const QResource resource(name + u".rgba"_s);
    const QByteArray bytes = resource.uncompressedData();
    if (bytes.size() < 4)
        return {};
    const auto byte = [&bytes](int at) { return int(static_cast<unsigned char>(bytes[at])); };
    const int width = byte(0) | byte(1) << 8;
    const int height = byte(2) | byte(3) << 8;
    if (width == 0 || height == 0 || bytes.size() != 4 + qsizetype(width) * height * 4)
        return {};
    // Copied into an image of Qt's own, whose rows are aligned as its
    // conversions expect.
    QImage picture(width, height, QImage::Format_RGBA8888);
    for (int y = 0; y < height; ++y)
        std::memcpy(picture.scanLine(y), bytes.constData() + 4 + qsizetype(y) * width * 4,
                    std::size_t(width) * 4);
    return QPixmap::fromImage(std::move(picture));
}

QIcon builtInIcon(const QString &name)
{
    QIcon icon;
    for (const QString &picture : {name, name + u"@2x"_s}) {
        if (const QPixmap pixmap = builtInPicture(picture); !pixmap.isNull())
            icon.addPixmap(pixmap);
    }
    return icon;
}

namespace {

class StyleWithoutImageReaders : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    QIcon standardIcon(StandardPixmap icon, const QStyleOption *option, const QWidget *widget) const override
    {
        if (icon == SP_ToolBarHorizontalExtensionButton || icon == SP_ToolBarVerticalExtensionButton)
            return QIcon(baseStyle()->standardPixmap(icon, option, widget));
        return QProxyStyle::standardIcon(icon, option, widget);
    }
};

} // namespace

void useStyleWithoutImageReaders()
{
    QApplication::setStyle(new StyleWithoutImageReaders);
}

} // namespace mirolan::gui
