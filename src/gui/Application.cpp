#include "gui/Application.h"

#include "gui/Unit1.h"
#include "gui/Unit3.h"
#include "io/Translation.h"

#include <QApplication>
#include <QIcon>

using namespace Qt::Literals::StringLiterals;

namespace mirolan::gui {

void setUpApplication(QApplication &application)
{
    // The name only: a display name set as well would make Qt append
    // " — Mirolan v1.0" to the caption of every window and dialog, the About
    // box's and the saved file's name among them.
    QApplication::setApplicationName(TForm1::applicationTitle());
    QApplication::setApplicationVersion(QStringLiteral(MIROLAN_VERSION));
    QApplication::setWindowIcon(QIcon(u":/icons/Mirolan.svg"_s));
    io::useRussian(application);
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
