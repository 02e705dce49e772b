/*
 * Sets the default locale first, then installs Qt's own translation if it loads; without it the
 * locale still applies.
 */
#include "gui/Translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

using namespace Qt::Literals::StringLiterals;

namespace mirolan::gui {

void useRussian(QCoreApplication &application)
{
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    QLocale::setDefault(russian);

    // The application is its parent and deletes it, since installing a translator does not pass on
    // ownership.
    auto *qtWords = new QTranslator(&application);
    if (qtWords->load(russian, u"qtbase"_s, u"_"_s, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qtWords);
    else
        delete qtWords;  // nothing to translate with: Qt's words stay English
}

} // namespace mirolan::gui
