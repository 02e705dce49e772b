#include "gui/Application.h"

#include "gui/Pictures.h"
#include "gui/Translation.h"
#include "gui/Unit1.h"
#include "gui/Unit3.h"

#include <QApplication>
#include <QIcon>

using namespace Qt::Literals::StringLiterals;

namespace mirolan::gui {

namespace {

// The icon from the pictures rendered at build time, one a size: drawn from
// the SVG, it would load the SVG library and its plugins as the editor starts.
QIcon windowIcon()
{
    QIcon icon;
    for (const int size : {MIROLAN_WINDOW_ICON_SIZES})
        icon.addPixmap(builtInPicture(u":/icons/window/%1"_s.arg(size)));
    return icon;
}

} // namespace

void setUpApplication(QApplication &application)
{
    // The name only: a display name set as well would make Qt append
    // " — Mirolan v1.0" to the caption of every window and dialog, the About
    // box's and the saved file's name among them.
    QApplication::setApplicationName(TForm1::applicationTitle());
    QApplication::setApplicationVersion(QStringLiteral(MIROLAN_VERSION));
    useStyleWithoutImageReaders();
    QApplication::setWindowIcon(windowIcon());
    useRussian(application);
}

std::unique_ptr<TForm1> makeForms()
{
    auto form = std::make_unique<TForm1>();
    auto *about = new TForm3(form.get());
    about->setObjectName(u"Form3"_s);
    form->setAboutBox(about);
    return form;
}

} // namespace mirolan::gui
