/*
 * Turns text, engine errors and file failures into one message, kept also as UTF-8 for what().
 */
#include "gui/Error.h"

#include "engine/Messages.h"

#include <QDir>

namespace mirolan {

// mMessage must stay declared before mUtf8, which converts the moved-in text.
Error::Error(QString message) : mMessage(std::move(message)), mUtf8(mMessage.toUtf8()) {}

Error::Error(const engine::Error &error) : Error(QString::fromStdString(error.message())) {}

Error Error::aboutFile(const QString &action, const QString &path, const QString &reason)
{
    // One arg() call for all three leaves a "%2" inside a path literal.
    return Error(QStringLiteral("%1 %2: %3").arg(action, shownName(path), reason));
}

QString Error::shownName(const QString &path)
{
    // Named so the bytes outlive the view taken below.
    const QByteArray utf8 = QDir::toNativeSeparators(path).toUtf8();
    return QString::fromStdString(
        engine::displayPath(std::string_view(utf8.constData(), size_t(utf8.size()))));
}

} // namespace mirolan
