#include "gui/Pictures.h"

#include "engine/Error.h"
#include "engine/Image.h"
#include "io/Png.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QProxyStyle>

#include <span>

using namespace Qt::Literals::StringLiterals;

namespace mirolan::gui {

QPixmap builtInPicture(const QString &resource)
{
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    try {
        const engine::Image picture = io::decodePngWithAlpha(
            {reinterpret_cast<const std::uint8_t *>(bytes.constData()), std::size_t(bytes.size())},
            resource.toStdString());
        QImage image(picture.width(), picture.height(), QImage::Format_ARGB32);
        for (int y = 0; y < picture.height(); ++y)
            std::copy_n(picture.row(y), picture.width(), reinterpret_cast<engine::Rgb *>(image.scanLine(y)));
        return QPixmap::fromImage(image);
    } catch (const engine::Error &) {
        return {};
    }
}

QIcon builtInIcon(const QString &resource)
{
    QIcon icon;
    QString twin = resource;
    twin.insert(twin.lastIndexOf(u'.'), u"@2x"_s);
    for (const QString &name : {resource, twin}) {
        if (const QPixmap pixmap = builtInPicture(name); !pixmap.isNull())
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
