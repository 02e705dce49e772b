/*
 * Holds each message twice, as a QString and as the UTF-8 bytes that what() points into.
 */
#include "core/Error.h"

#include <QDir>

namespace mirolan {

Error::Error(QString message) : mMessage(std::move(message)), mUtf8(mMessage.toUtf8()) {}

Error Error::aboutFile(const QString &action, const QString &path, const QString &reason)
{
    // The multi-argument arg() substitutes in one pass, so a "%1" inside a path stays literal.
    return Error(QStringLiteral("%1 %2: %3").arg(action, QDir::toNativeSeparators(path), reason));
}

} // namespace mirolan
